#pragma once
// TWAIN product names for SANE devices: vendor and model, cut to the 33 bytes the identity's
// field holds (never inside a UTF-8 character) and made unique with a " (n)" ending, so that
// sources can be told apart and found again by name.

#include "platform/twain/sane/sane_device.h"

#include <string>
#include <vector>

inline constexpr std::size_t ProductNameBytes = 33;

// Cuts text to at most bytes bytes, on a UTF-8 character boundary.
std::string CutUtf8(const std::string& text, std::size_t bytes);

// One name per device, in the same order.
std::vector<std::string> ProductNames(const std::vector<TSaneDeviceInfo>& devices);
