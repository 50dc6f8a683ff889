/*
 * TBmpSpec lists the header fields and raw pixel bytes of one BMP file, and MakeBmp lays them out
 * as bytes: the 14-byte file header, then the info header, then any masks and palette, then the
 * pixels. Decode and Encode run ReadBmp and WriteBmp over a memory stream with a test progress,
 * and report an abort through the progress's Aborting flag. Pixel and SetPixel view a scan line as
 * a TRGB array, so they suit bitmaps whose rows hold TRGB values. The remaining helpers read
 * little-endian fields back out of a byte vector.
 */
#pragma once
// Builders of small BMP streams and helpers to read pixels back.
#include "formats/bmp/bmp.h"
#include "formats/core/row_bits.h"
#include "tests/support/codec_call.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using test_support::TTestProgress;

// Defaults to a 2 × 2, 24-bit, uncompressed image with a 40-byte header. Pixels starts empty, so
// the caller must supply the padded rows.
struct TBmpSpec {
    uint32_t HeaderSize = 40;
    int32_t Width = 2, Height = 2;
    int BitCount = 24;
    uint32_t Compression = 0;
    uint32_t ColorsUsed = 0;
    // Written as both the horizontal and the vertical resolution.
    int32_t Ppm = 0;
    std::vector<TRGB> Palette;        // written in the header's entry size
    std::vector<uint32_t> Masks;      // before the palette (or inside a long header)
    std::vector<uint8_t> Pixels;      // as stored in the file
};

// Both writers emit the least significant byte first, as BMP fields require.
inline void Put16(std::vector<uint8_t>& v, uint32_t x) { v.push_back(uint8_t(x)); v.push_back(uint8_t(x >> 8)); }
inline void Put32(std::vector<uint8_t>& v, uint32_t x) { for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i))); }

inline std::vector<uint8_t> MakeBmp(const TBmpSpec& s)
{
    std::vector<uint8_t> info;
    Put32(info, s.HeaderSize);
    // A 12-byte header holds only 16-bit width, height, planes and bit count, so none of the later
    // fields are written.
    if (s.HeaderSize == 12) {
        Put16(info, uint32_t(s.Width)); Put16(info, uint32_t(s.Height)); Put16(info, 1); Put16(info, uint32_t(s.BitCount));
    } else {
        Put32(info, uint32_t(s.Width)); Put32(info, uint32_t(s.Height)); Put16(info, 1); Put16(info, uint32_t(s.BitCount));
        // The image size field is Pixels.size() as given, so truncated or empty pixel data is
        // declared as such.
        Put32(info, s.Compression); Put32(info, uint32_t(s.Pixels.size())); Put32(info, uint32_t(s.Ppm));
        Put32(info, uint32_t(s.Ppm)); Put32(info, s.ColorsUsed); Put32(info, 0);
        // For long headers other than 64 bytes, the masks sit right after the first 40 bytes and
        // the resize pads the rest. For example, 124 bytes hold 40 + 12 mask bytes, then 72 zeros.
        if (s.HeaderSize > 40 && !s.Masks.empty() && s.HeaderSize != 64)
            for (uint32_t m : s.Masks) Put32(info, m);
        info.resize(s.HeaderSize, 0);
    }
    // With a 40- or 64-byte header, the masks follow the header, ahead of the palette.
    if (s.HeaderSize <= 40 || s.HeaderSize == 64)
        for (uint32_t m : s.Masks) Put32(info, m);
    for (const TRGB& c : s.Palette) {
        info.insert(info.end(), {c.b, c.g, c.r});
        // Palette entries are 3 bytes under a 12-byte header and 4 bytes otherwise.
        if (s.HeaderSize != 12) info.push_back(0);
    }
    std::vector<uint8_t> file = {'B', 'M'};
    // For the default header with one 4-byte row, the file size is 14 + 40 + 4 = 58 bytes.
    Put32(file, uint32_t(14 + info.size() + s.Pixels.size()));
    Put32(file, 0);
    // The pixel offset points just past the palette, so pixels always follow it directly unless a
    // test patches this field.
    Put32(file, uint32_t(14 + info.size()));
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), s.Pixels.begin(), s.Pixels.end());
    return file;
}

// Reads bytes; returns Aborting.
inline bool Decode(const std::vector<uint8_t>& bytes, TIEBitmap& bitmap, TIOParamsVals& params)
{
    TMemoryStream s(bytes.data(), bytes.size());
    test_support::TTestProgress progress;
    // The stream size is passed as the last argument.
    ReadBmp({s, bitmap, params, progress, /*paramsOnly=*/false, int64_t(bytes.size())});
    return progress.Aborting;
}

// Writes bitmap; returns the bytes (empty when the writer gave up).
inline std::vector<uint8_t> Encode(TIEBitmap& bitmap, TIOParamsVals& params)
{
    TMemoryStream s;
    test_support::TTestProgress progress;
    WriteBmp({s, bitmap, params, progress});
    // An aborted write yields an empty vector, whatever was already in the stream.
    return progress.Aborting ? std::vector<uint8_t>() : s.Bytes();
}

inline TRGB Pixel(const TIEBitmap& b, int x, int y) { return reinterpret_cast<const TRGB*>(b.ScanLine(y))[x]; }
inline void SetPixel(TIEBitmap& b, int x, int y, TRGB c) { reinterpret_cast<TRGB*>(b.ScanLine(y))[x] = c; }
inline uint32_t LE32(const std::vector<uint8_t>& v, size_t at) { return IEGetLE32(v.data() + at); }
inline uint16_t LE16(const std::vector<uint8_t>& v, size_t at) { return IEGetLE16(v.data() + at); }

constexpr TRGB kBlack = CreateRGB(0, 0, 0), kWhite = CreateRGB(255, 255, 255);
constexpr TRGB kRed = CreateRGB(255, 0, 0);
