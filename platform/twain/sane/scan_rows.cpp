/*
 * Checks the frame layout a SANE backend reports and turns its raw rows into 8-bit RGB, 8-bit grey
 * or packed 1-bit rows. CheckFrame must accept a frame before the converters see it, as they index
 * their buffers from PixelsPerLine, Depth and Format without checks of their own. ConvertPlaneRow
 * fills one channel of a shared RGB row per single-colour frame.
 */
#include "platform/twain/sane/scan_rows.h"

#include <cstring>

namespace {

int Channels(const TSaneParameters& p) { return p.Format == TSaneFrame::Rgb ? 3 : 1; }

std::size_t RawBytesNeeded(const TSaneParameters& p)
{
    // Rounds bits up to whole bytes: 10 pixels of 1-bit grey need (10 + 7) / 8 = 2 bytes; 100 RGB
    // pixels at 16 bits need 4800 bits, 600 bytes.
    return (std::size_t(p.PixelsPerLine) * Channels(p) * p.Depth + 7) / 8;
}

// Sample i of a raw row, scaled to 8 bits.
inline std::uint8_t Sample8(const std::uint8_t* raw, std::size_t i, int depth)
{
    switch (depth) {
    case 16: {
        std::uint16_t v;
        std::memcpy(&v, raw + 2 * i, 2);  // SANE sends 16-bit samples in host order
        // Only the high byte survives, so 0xABCD becomes 0xAB.
        return std::uint8_t(v >> 8);
    }
    case 8: return raw[i];
    // At depth 1, bit i is read from the high bit down: sample 10 is bit 5 of byte 1.
    default: return (raw[i >> 3] >> (7 - (i & 7))) & 1 ? 255 : 0;
    }
}

} // namespace

std::string CheckFrame(const TSaneParameters& p)
{
    if (p.Format == TSaneFrame::Other) return "the scanner sends a kind of image the program cannot read";
    if (p.Depth != 1 && p.Depth != 8 && p.Depth != 16)
        return "the scanner reports an unusable sample depth (" + std::to_string(p.Depth) + ")";
    if (p.PixelsPerLine <= 0 || p.PixelsPerLine > MaxFramePixelsPerLine)
        return "the scanner reports an unusable line width (" + std::to_string(p.PixelsPerLine) + " pixels)";
    // -1 marks a scan of unknown length and passes; 0 and other negatives do not.
    if (p.Lines == 0 || p.Lines < -1 || p.Lines > MaxFrameLines)
        return "the scanner reports an unusable number of lines (" + std::to_string(p.Lines) + ")";
    const std::size_t need = RawBytesNeeded(p);
    // Some padding at the end of a line is normal; a line many times its content is not.
    if (p.BytesPerLine <= 0 || std::size_t(p.BytesPerLine) < need || std::size_t(p.BytesPerLine) > 2 * need + 4096)
        return "the scanner reports an unusable line length (" + std::to_string(p.BytesPerLine) + " bytes)";
    return {};
}

bool IsPlaneFrame(const TSaneParameters& p)
{
    return p.Format == TSaneFrame::Red || p.Format == TSaneFrame::Green || p.Format == TSaneFrame::Blue;
}

TPixelKind KindOf(const TSaneParameters& p)
{
    if (p.Format == TSaneFrame::Gray) return p.Depth == 1 ? TPixelKind::BlackWhite : TPixelKind::Gray;
    return TPixelKind::Rgb;
}

int BitsPerPixel(TPixelKind kind)
{
    return kind == TPixelKind::BlackWhite ? 1 : kind == TPixelKind::Gray ? 8 : 24;
}

std::size_t RowBytes(TPixelKind kind, int width)
{
    return (std::size_t(width) * BitsPerPixel(kind) + 7) / 8;
}

void FillWhite(const TSaneParameters& p, std::uint8_t* raw, std::size_t bytes)
{
    // White is 0 for 1-bit grey, where SANE's 1 means black, and all ones elsewhere, which Sample8
    // turns into 255.
    std::memset(raw, p.Format == TSaneFrame::Gray && p.Depth == 1 ? 0x00 : 0xFF, bytes);
}

void ConvertRow(const TSaneParameters& p, const std::uint8_t* raw, std::uint8_t* out, bool blackIsZero)
{
    const std::size_t width = std::size_t(p.PixelsPerLine);
    if (p.Format == TSaneFrame::Gray && p.Depth == 1) {
        const std::size_t bytes = (width + 7) / 8;
        for (std::size_t i = 0; i < bytes; ++i) out[i] = blackIsZero ? std::uint8_t(~raw[i]) : raw[i];
        // Clears the padding bits past the last pixel: for width 10 the last byte keeps only its
        // top two bits (0xC0).
        if (width % 8) out[bytes - 1] &= std::uint8_t(0xFF << (8 - width % 8));
        return;
    }
    const std::size_t samples = width * Channels(p);
    if (p.Depth == 8) {
        std::memcpy(out, raw, samples);
        return;
    }
    for (std::size_t i = 0; i < samples; ++i) out[i] = Sample8(raw, i, p.Depth);
}

void ConvertPlaneRow(const TSaneParameters& p, const std::uint8_t* raw, std::uint8_t* rgb)
{
    // Any format but Red or Green lands in the blue channel. The other two channels are left
    // untouched, so the three frames fill one row between them.
    const int channel = p.Format == TSaneFrame::Red ? 0 : p.Format == TSaneFrame::Green ? 1 : 2;
    for (std::size_t i = 0; i < std::size_t(p.PixelsPerLine); ++i) rgb[3 * i + channel] = Sample8(raw, i, p.Depth);
}
