#pragma once
// How a batch conversion names its outputs, shared by the conversion page and numerak-convert.
// Qt-free.

#include <cstddef>
#include <string>
#include <vector>

// The output of source in folder: the source's name up to and including its first dot, then
// extension (given with or without its dot). scan.page1.tif with "gif" gives folder/scan.gif.
std::string BatchTarget(const std::string& folder, const std::string& source, std::string extension);

// Outputs that several sources would share: for each target, the index of the earlier target it
// repeats (the first one keeps the output), or NoClash.
inline constexpr std::size_t NoClash = static_cast<std::size_t>(-1);
std::vector<std::size_t> BatchClashes(const std::vector<std::string>& targets);
