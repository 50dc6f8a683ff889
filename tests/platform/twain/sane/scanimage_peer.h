#pragma once
// SANE's own front end as the reference: runs scanimage with the same device and settings and
// reads the portable anymap it writes.

#include <cstdint>
#include <string>
#include <vector>

struct TPeerScan {
    char Kind = 0;  // '4' bitmap (1 = black), '5' greymap, '6' pixmap
    int Width = 0, Height = 0, MaxVal = 0;
    std::vector<std::uint8_t> Data;  // as in the file: rows of packed bits, or samples
};

// Pixels as red, green, blue bytes, rows from the top (8-bit files only).
std::vector<std::uint8_t> PeerRgb(const TPeerScan& scan);

// Arguments are passed to scanimage as they stand (quote them for the shell).
TPeerScan Scanimage(const std::string& device, const std::string& arguments);
