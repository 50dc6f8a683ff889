#pragma once
// Rows as a SANE backend sends them, turned into rows as a TWAIN application takes them:
// RGB (red first) 8 bits a sample, 8-bit grey, or 1-bit black and white packed from the high
// bit. 16-bit samples keep their high byte; 1-bit colour samples become 0 or 255.
//
// Nothing here trusts the backend: CheckFrame rejects every reported layout that would make a
// row conversion read or write outside its buffers, before anything is allocated.

#include "platform/twain/sane/sane_device.h"

#include <cstddef>
#include <cstdint>
#include <string>

enum class TPixelKind { BlackWhite, Gray, Rgb };

// Limits on what a backend may report; beyond them the frame is refused.
constexpr int MaxFramePixelsPerLine = 1 << 18;
constexpr int MaxFrameLines = 1 << 20;

// Empty when the parameters describe a frame the bridge can read, else why not.
std::string CheckFrame(const TSaneParameters& p);

// Single-channel frames of a three-pass device: Red, Green or Blue.
bool IsPlaneFrame(const TSaneParameters& p);

TPixelKind KindOf(const TSaneParameters& p);
int BitsPerPixel(TPixelKind kind);
// Bytes of one converted row, without padding.
std::size_t RowBytes(TPixelKind kind, int width);

// Fills a raw SANE row with white, for a row the backend left short.
void FillWhite(const TSaneParameters& p, std::uint8_t* raw, std::size_t bytes);

// Converts one raw row (BytesPerLine bytes) of a grey or RGB frame. blackIsZero chooses the
// convention of 1-bit rows (SANE's own is 1 = black).
void ConvertRow(const TSaneParameters& p, const std::uint8_t* raw, std::uint8_t* out, bool blackIsZero);

// Writes one raw row of a Red, Green or Blue frame into its channel of an RGB row.
void ConvertPlaneRow(const TSaneParameters& p, const std::uint8_t* raw, std::uint8_t* rgb);
