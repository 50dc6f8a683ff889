#pragma once
// Device options without a TWAIN capability, as name=value pairs separated by semicolons
// (the form of NUMERAK_SANE_OPTIONS): "test-picture=Color pattern;hand-scanner=yes".

#include <string>
#include <utility>
#include <vector>

using TOptionPairs = std::vector<std::pair<std::string, std::string>>;

inline constexpr const char* SaneOptionsVariable = "NUMERAK_SANE_OPTIONS";

// False with the reason when a part has no '=' or an empty name. Empty parts are skipped;
// spaces around names are dropped, values are kept as they stand.
bool ParseOptionPairs(const std::string& text, TOptionPairs& pairs, std::string& error);
