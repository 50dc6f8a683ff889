// ReadPcx: one image of 1 to 8 bits in one plane, 1 bit in four planes, or three planes.

#include "formats/core/checked_size.h"
#include "formats/core/row_bits.h"
#include "formats/pcx/pcx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Turns count packed red, green, blue triples into colours; the caller must supply 3 × count
// bytes.
std::vector<TRGB> RgbEntries(const uint8_t* rgb, int count) {
    std::vector<TRGB> colours(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) colours[size_t(i)] = CreateRGB(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    return colours;
}

// The 24-bit bitmap stores blue first.
inline void PutRGB(uint8_t* p, const TRGB& c) {
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
}

}  // namespace

void ReadPcx(const TReadArgs& args) {
    TStream& stream = args.Stream;
    TIEBitmap& bitmap = args.Bitmap;
    TIOParamsVals& params = args.Params;
    TProgressRec& progress = args.Progress;
    const bool paramsOnly = args.ParamsOnly;
    // The trailing palette sits just before the end of the data; an unknown size means the
    // data runs to the end of the stream, as for the other readers.
    const int64_t dataEnd = stream.Position() + (args.StreamSize > 0 ? args.StreamSize : stream.Remaining());
    uint8_t header[128];
    // The header must have manufacturer byte 10, at most 8 bits per plane, and encoding 0 (raw) or
    // 1 (run-length).
    if (!stream.ReadBuffer(header, 128) || header[0] != 10 || header[3] > 8 || header[2] > 1) {
        progress.Abort();
        return;
    }
    const int bits = header[3], planes = header[65], bytesPerLine = IEGetLE16(header + 66);
    // The window is inclusive, so Xmin 0 and Xmax 639 give 640. A window whose minimum is above
    // its maximum gives a non-positive size and is refused.
    const int width = int(IEGetLE16(header + 8)) - IEGetLE16(header + 4) + 1;
    const int height = int(IEGetLE16(header + 10)) - IEGetLE16(header + 6) + 1;
    if (width <= 0 || height <= 0) {
        progress.Abort();
        return;
    }
    params.DpiX = IEGetLE16(header + 12);
    params.DpiY = IEGetLE16(header + 14);
    // A zero in either axis replaces both values with the default.
    if (params.DpiX == 0 || params.DpiY == 0) params.DpiX = params.DpiY = IEDefaultDpi;

    uint8_t trailing[768] = {};
    // Only a single plane of more than four bits reads the trailing palette. The position is then
    // restored to the image data; when the data is shorter than 768 bytes, the palette stays
    // zeroed.
    if (planes == 1 && bits > 4) {
        const int64_t dataStart = stream.Position();
        if (dataEnd - 768 >= dataStart) {
            stream.SetPosition(dataEnd - 768);
            stream.Read(trailing, 768);
        }
        stream.SetPosition(dataStart);
    }
    // The header's 16-entry palette is always built; the trailing one is built from zeros unless
    // it was read.
    const std::vector<TRGB> headerColours = RgbEntries(header + 16, 16);
    const std::vector<TRGB> trailingColours = RgbEntries(trailing, 256);

    params.BitsPerSample = bits;
    params.SamplesPerPixel = planes;
    params.Width = width;
    params.Height = height;
    params.PcxVersion = header[1];
    params.FreeColorMap();
    // One bit in four planes makes a 16-colour index, so the record reports it as one 4-bit
    // sample.
    const bool sixteenPlanar = bits == 1 && planes == 4;
    if (bits == 8) {
        params.SetColorMap(trailingColours.data(), 256);
    } else if (sixteenPlanar) {
        params.SetColorMap(headerColours.data(), 16);
        params.BitsPerSample = 4;
        params.SamplesPerPixel = 1;
    } else if (bits < 8 && bits > 0) {
        // 2 bits give 4 header colours and 4 bits give 16; wider values are capped at the header's
        // 16 entries.
        params.SetColorMap(headerColours.data(), std::min(16, 1 << bits));
    }
    if (paramsOnly) return;

    // Only one-bit, single-plane images stay packed; all other layouts are expanded to 24-bit
    // colour.
    const TImagePixelFormat format = bits == 1 && planes == 1 ? ipf1Bit : ipf24RGB;
    if (!IEImageBytes(width, height, int(IEBitsPerPixel[format]), params.MaxImageBytes)) {
        progress.Abort();
        return;
    }
    // The rest of the stream is read in one go; a negative remaining or read count leaves an empty
    // buffer.
    std::vector<uint8_t> data(size_t(std::max<int64_t>(stream.Remaining(), 0)));
    data.resize(size_t(std::max<int64_t>(stream.Read(data.data(), int64_t(data.size())), 0)));

    bitmap.Allocate(width, height, format);
    // Cleared first, so rows that are never decoded stay black.
    bitmap.Fill(0);
    TPcxLineDecoder decoder(data.data(), data.size(), header[2] == 1);
    // Room for the width even when the header's bytes per line is too small for it.
    const size_t lineSize = size_t(std::max(2 * bytesPerLine + 8, width + 8));
    std::vector<uint8_t> lines[4];
    for (auto& line : lines) line.assign(lineSize, 0);
    const double factor = 100.0 / height;
    TRGB low[16];
    for (int i = 0; i < 16; ++i) low[i] = headerColours[size_t(i)];
    // Once the data runs out, the line buffers must not carry the last row on: the bytes of the
    // cut row that were not provided read as 0, and the rows after it stay black.
    bool ended = false;
    // Each plane line consumes exactly bytesPerLine bytes, padding included, so the next line
    // starts in step.
    const auto decode = [&](int p) {
        uint8_t* line = lines[p].data();
        const int got = decoder.DecodePcxLine(line, bytesPerLine);
        if (got < bytesPerLine) {
            std::memset(line + got, 0, size_t(bytesPerLine - got));
            ended = true;
        }
    };

    for (int y = 0; y < height; ++y) {
        // Progress is y × 100 / height, truncated, and is reported before the abort check. An
        // abort keeps the rows decoded so far.
        if (progress.OnProgress) progress.Report(int(std::trunc(y * factor)));
        if (progress.Aborted()) return;
        uint8_t* row = bitmap.ScanLine(y);
        if (planes == 1 && bits == 8) {
            decode(0);
            for (int x = 0; x < width; ++x) PutRGB(row + 3 * x, trailingColours[lines[0][size_t(x)]]);
        } else if (planes == 1 && (bits == 2 || bits == 4)) {
            decode(0);
            // The leftmost pixel sits in the high bits: with 4 bits, x = 3 has shift 0 and takes
            // the low nibble of byte 1.
            const int perByte = 8 / bits, mask = (1 << bits) - 1;
            for (int x = 0; x < width; ++x) {
                const int shift = 8 - bits * (x % perByte + 1);
                PutRGB(row + 3 * x, low[(lines[0][size_t(x / perByte)] >> shift) & mask]);
            }
        } else if (planes == 1 && bits == 1) {
            decode(0);
            // The bitmap is 1-bit here, so the packed line is copied as it stands, (width + 7) / 8
            // bytes.
            std::memcpy(row, lines[0].data(), size_t((width + 7) / 8));
        } else if (planes == 3) {
            // A row holds its three plane lines in turn, and each pixel takes the byte at x from
            // each of them.
            for (int p = 0; p < 3; ++p) decode(p);
            for (int x = 0; x < width; ++x)
                PutRGB(row + 3 * x, CreateRGB(lines[0][size_t(x)], lines[1][size_t(x)], lines[2][size_t(x)]));
        } else if (sixteenPlanar) {
            for (int p = 0; p < 4; ++p) decode(p);
            for (int x = 0; x < width; ++x) {
                int index = 0;
                // Plane p gives bit p of the index: bits 1, 0, 1, 0 from planes 0 to 3 give 5.
                for (int p = 0; p < 4; ++p) index |= IEGetBit(lines[p].data(), x) << p;
                PutRGB(row + 3 * x, low[index]);
            }
        }
        if (ended) return;
    }
}
