// What we write: every compression passes tiffinfo and decodes in libtiff (through
// ImageMagick) to the pixels we wrote; the entries follow the normalising rules.
#include "tiff_test_util.h"

#include "formats/core/lzw_slots.h"
#include "formats/tiff/tiff.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// A text-like bilevel page: strokes of several widths, a frame and isolated dots.
void MakeTextPage(TIEBitmap& bitmap, int w, int h) {
    bitmap.Allocate(w, h, ipf1Bit);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            // Rows with y / 9 % 3 == 1 (9-17, 36-44, ...) hold strokes whose share of each 23-step
            // cycle grows from 5 to 11 in 40-pixel steps of x; the two left columns and the last
            // row make the frame, and (x*x + y*5) % 97 == 0 scatters single dots.
            bool black = (y / 9 % 3 == 1 && (x * 7 + y * 3) % 23 < 5 + (x / 40) % 7) || x < 2 || y == h - 1 ||
                         ((x * x + y * 5) % 97 == 0);
            // Bits run from the high bit: x = 10 is byte 1, mask 0x20; black clears its bit and
            // white sets it, so every bit is written whatever Allocate left.
            if (black) row[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
            else row[x >> 3] |= uint8_t(0x80 >> (x & 7));
        }
    }
}

void MakeColourImage(TIEBitmap& bitmap, int w, int h, bool grey) {
    bitmap.Allocate(w, h, ipf24RGB);
    for (int y = 0; y < h; ++y) {
        TRGB* row = reinterpret_cast<TRGB*>(bitmap.ScanLine(y));
        for (int x = 0; x < w; ++x) {
            // Red ramps 0 to 255 across the width and green down the height, so w and h must
            // exceed 1; blue wraps past 255 at x + y = 86, 171, ..., which makes the hard edges.
            // With w = 75, x = 74 gives 74 * 255 / 74 = 255.
            uint8_t r = uint8_t(x * 255 / (w - 1)), g = uint8_t(y * 255 / (h - 1)), b = uint8_t((x + y) * 3);
            row[x] = grey ? CreateRGB(r, r, r) : CreateRGB(r, g, b);
        }
    }
}

void MakeFewColours(TIEBitmap& bitmap, int w, int h) {
    Fill24(bitmap, w, h, [](int x, int y) {
        // Blocks 5 wide and 3 tall cycle through 13 indices, one colour each; i = 12 gives (228,
        // 123, 144).
        const int i = (x / 5 + y / 3) % 13;
        return CreateRGB(uint8_t(i * 19), uint8_t(255 - i * 11), uint8_t(i * i));
    });
}

struct TWriteCase {
    const char* Name;
    int Compression, Bits, Samples, Photometric;
    bool Bilevel, Grey;
    int Tolerance;         // of our reading of the file against the image we wrote; -1: not compared
    int PeerTolerance;     // of the peer's reading against ours
    uint16_t ExpectedTag;  // compression tag written
    bool FewColours = false;  // a source with 13 colours, which a palette holds exactly
};

// Compression uses the parameter's numbering and ExpectedTag the TIFF value written: 8 becomes
// 32773, 2 and 3 both become 3, and a CCITT request on 24-bit colour is expected to fall back to
// 1.
constexpr TWriteCase kWriteCases[] = {
    {"bilevel_none", 0, 1, 1, 2, true, false, 0, 0, 1},
    {"bilevel_huffman", 1, 1, 1, 2, true, false, 0, 0, 2},
    {"bilevel_g3_1d", 2, 1, 1, 2, true, false, 0, 0, 3},
    {"bilevel_g3_2d", 3, 1, 1, 2, true, false, 0, 0, 3},
    {"bilevel_g4", 4, 1, 1, 2, true, false, 0, 0, 4},
    {"bilevel_lzw", 5, 1, 1, 2, true, false, 0, 0, 5},
    {"bilevel_packbits", 8, 1, 1, 2, true, false, 0, 0, 32773},
    {"rgb_none", 0, 8, 3, 2, false, false, 0, 0, 1},
    {"rgb_lzw", 5, 8, 3, 2, false, false, 0, 0, 5},
    {"rgb_packbits", 8, 8, 3, 2, false, false, 0, 0, 32773},
    {"rgb_jpeg", 7, 8, 3, 2, false, false, -1, 6, 7},  // hard blue edges: chroma subsampling blurs them
    {"grey_jpeg", 7, 8, 3, 2, false, true, 24, 6, 7},
    {"rgb_ccitt_request", 4, 8, 3, 2, false, false, 0, 0, 1},
    {"cmyk_lzw", 5, 8, 4, 5, false, false, 2, 1, 5},
    {"lab", 0, 8, 3, 7, false, false, 20, 12, 1},
    {"grey8", 0, 8, 1, 1, false, true, 1, 0, 1},
    {"grey4_lzw", 5, 4, 1, 1, false, true, 25, 0, 5},
    {"grey16_packbits", 8, 16, 1, 1, false, true, 1, 0, 32773},
    {"palette8_lzw", 5, 8, 1, 2, false, false, 0, 0, 5, true},
    {"palette4", 0, 4, 1, 2, false, false, 0, 0, 1, true},
};

TEST(TiffWriter, EveryCompressionReadsBackInLibtiff) {
    REQUIRE_TOOLS("tiffinfo", "convert");
    IEGlobalLzwSlots().TiffCompressor = TiffLzwEncode;
    TTempDir dir;
    for (const TWriteCase& c : kWriteCases) {
        SCOPED_TRACE(c.Name);
        TIEBitmap image;
        // 1001 = 125 * 8 + 1, so each bilevel row ends in a byte holding a single pixel.
        if (c.Bilevel) MakeTextPage(image, 1001, 67);
        else if (c.FewColours) MakeFewColours(image, 75, 33);
        else MakeColourImage(image, 75, 33, c.Grey);
        TIOParamsVals params;
        params.TiffCompression = uint8_t(c.Compression);
        params.BitsPerSample = c.Bits;
        params.SamplesPerPixel = c.Samples;
        params.TiffPhotometric = uint8_t(c.Photometric);
        params.DpiX = params.DpiY = 300;
        std::vector<uint8_t> bytes = WriteTiffBytes(image, params);
        ASSERT_FALSE(bytes.empty());
        const std::string file = dir / (std::string(c.Name) + ".tif");
        WriteFile(file, bytes);
        // 2>&1 brings tiffinfo's messages into the output and the echo appends its exit code, so
        // one captured string serves the three checks below.
        std::string info = RunOutput("tiffinfo -D '" + file + "' 2>&1; echo status=$?");
        EXPECT_NE(info.find("status=0"), std::string::npos) << info;
        // rror matches both Error and error.
        EXPECT_EQ(info.find("rror"), std::string::npos) << info;
        EXPECT_EQ(info.find("Warning"), std::string::npos) << info;  // e.g. tags out of order
        // grep -c counts matching lines, so this demands exactly one Compression entry carrying
        // the expected value.
        EXPECT_EQ(RunOutput("tiffdump '" + file + "' | grep -c 'Compression (259) SHORT (3) 1<" +
                            std::to_string(c.ExpectedTag) + ">'"), "1\n");

        TRgbImage peer = PeerDecode(dir, file);
        TIEBitmap back;
        TIOParamsVals readParams;
        EXPECT_FALSE(ReadTiffBytes(bytes, back, readParams).Aborted);
        EXPECT_TRUE(ImagesMatch(peer, ToRgb(back), c.PeerTolerance));
        // A Tolerance of -1 skips only this check; the peer comparison above still runs.
        if (c.Tolerance >= 0) {
            EXPECT_TRUE(ImagesMatch(ToRgb(back), ToRgb(image), c.Tolerance));
        }
    }
    // Clears the global encoder slot so later tests start without it.
    IEGlobalLzwSlots().TiffCompressor = nullptr;
}
}  // namespace
