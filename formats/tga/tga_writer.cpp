// WriteTga: bottom-up 24-bit true colour, raw or run-length coded row by row, then the version 2
// extension area and footer.

#include "formats/core/row_bits.h"
#include "formats/core/two_colour.h"
#include "formats/core/write_check_stream.h"
#include "formats/tga/tga.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kMax16 = 65535;
// A packet's 7-bit count field holds 1 to 128 pixels.
constexpr int kPacket = 128;

bool SamePixel(const uint8_t* a, const uint8_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// Run-length codes one row of 24-bit pixels into out (room for width × 3 + width / 128 + 1
// bytes) and returns the bytes produced. Packets never cross rows.
size_t EncodeRow(const uint8_t* row, int width, uint8_t* out)
{
    size_t n = 0;
    int x = 0;
    while (x < width) {
        int run = 1;
        while (x + run < width && run < kPacket && SamePixel(row + 3 * x, row + 3 * (x + run))) ++run;
        if (run > 1) {
            // The high bit marks a repeat packet and the low bits hold the count minus one; a run
            // of 128 gives 0xFF.
            out[n++] = uint8_t(0x80 | (run - 1));
            std::memcpy(out + n, row + 3 * x, 3);
            n += 3;
            x += run;
            continue;
        }
        // Literal pixels up to the next pair of equal ones.
        int count = 1;
        // Literals stop before a pair of equal pixels so that the pair can start a run. For a row
        // A B C C, A and B go out as a literal and C C as a run of 2.
        while (x + count < width && count < kPacket &&
               !(x + count + 1 < width && SamePixel(row + 3 * (x + count), row + 3 * (x + count + 1))))
            ++count;
        out[n++] = uint8_t(count - 1);
        std::memcpy(out + n, row + 3 * x, size_t(3 * count));
        n += size_t(3 * count);
        x += count;
    }
    return n;
}

}  // namespace

void WriteTga(const TWriteArgs& args)
{
    const TIEBitmap& bitmap = args.Bitmap;
    TIOParamsVals& params = args.Params;
    TProgressRec& progress = args.Progress;
    const int width = bitmap.Width(), height = bitmap.Height();
    // The header stores width, height and origin in 16 bits.
    if (bitmap.Empty() || width > kMax16 || height > kMax16) {
        progress.Abort();
        return;
    }
    TWriteCheckStream stream(args.Stream);
    const int64_t start = stream.Position();
    TIEBitmap copy;
    // copy is declared first because source may refer to it, so it must live as long as source
    // does.
    const TIEBitmap& source = IEWorkingCopy(bitmap, ipf24RGB, copy);
    const bool runLength = params.TgaCompressed;
    const size_t idLength = std::min<size_t>(params.TgaDescriptor.size(), 255);

    uint8_t h[18] = {};
    h[0] = uint8_t(idLength);
    // Types 10 and 2 are true colour, run-length coded and raw; with h[17] left zero the image has
    // no alpha bits and a bottom-left origin.
    h[2] = runLength ? 10 : 2;
    IEPutLE16(h + 8, uint32_t(std::clamp(params.TgaXPos, 0, kMax16)));
    IEPutLE16(h + 10, uint32_t(std::clamp(params.TgaYPos, 0, kMax16)));
    IEPutLE16(h + 12, uint32_t(width));
    IEPutLE16(h + 14, uint32_t(height));
    h[16] = 24;
    stream.Write(h, 18);
    stream.Write(params.TgaDescriptor.data(), int64_t(idLength));

    // In the worst case every pixel is literal: 3 bytes each plus one header per 128 pixels, which
    // is never more than width / 128 + 1 headers.
    std::vector<uint8_t> coded(size_t(3 * width + width / kPacket + 1));
    const double factor = 100.0 / height;
    for (int r = 0; r < height; ++r) {
        if (progress.OnProgress) progress.Report(int(std::trunc(r * factor)));
        if (progress.Aborted()) return;
        // Rows are written from the bottom so they match the bottom-left origin in the header.
        const uint8_t* row = source.ScanLine(height - 1 - r);
        if (runLength) stream.Write(coded.data(), int64_t(EncodeRow(row, width, coded.data())));
        else stream.Write(row, int64_t(3) * width);
    }

    uint8_t area[kTgaExtensionSize];
    EncodeTgaExtension(params, area);
    // The footer offset counts from this image's start, which is also how the reader measures it.
    const int64_t areaOffset = stream.Position() - start;
    stream.Write(area, kTgaExtensionSize);
    uint8_t footer[kTgaFooterSize] = {};
    IEPutLE32(footer, uint32_t(areaOffset));
    std::memcpy(footer + 8, kTgaSignature, 18);
    stream.Write(footer, kTgaFooterSize);
    // Write failures are collected by TWriteCheckStream and tested once here at the end.
    if (stream.Failed()) progress.Abort();
}
