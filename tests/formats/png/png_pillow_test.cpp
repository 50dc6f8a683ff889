// The PNG transparency and error cases of an independent imaging library's test images (peer
// suite): pixels as ImageMagick or the suite's reference render show them, the mask, the fields.
#include "formats/png/png.h"
#include "tests/formats/png/png_mask_check.h"
#include "tests/support/peer_tools.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace test_support;
using namespace png_mask_check;

namespace {

std::string Pillow(const std::string& relative) { return PeerSuite("pillow-images/" + relative); }

// What the reader printed on stderr beside what it read.
struct TPngRead : TRead {
    std::string Stderr;
};

void ReadBytes(const std::vector<uint8_t>& bytes, TPngRead& r)
{
    TMemoryStream stream(bytes.data(), bytes.size());
    testing::internal::CaptureStderr();
    ReadPng({stream, r.Bitmap, r.Params, r.Progress, /*paramsOnly=*/false, 0, &r.Mask});
    r.Stderr = testing::internal::GetCapturedStderr();
}

struct TPillowPng {
    const char* File;
    const char* Reference;  // render of the same picture; nullptr: the file itself through ImageMagick
    int Tolerance;          // 16-bit samples: we keep the high byte, ImageMagick rounds
    int Bits, Samples;
    TImagePixelFormat Format;
    bool AlphaMask;  // else uniformly opaque
};

// Only palette images of 2 to 8 bits (and grey below 8 bits) turn tRNS into the mask; the
// 1-bit, 8-bit and 16-bit grey and the RGB tRNS files stay opaque.
const TPillowPng IEPillowPngs[] = {
    {"png-wrapper/1_trns.png", nullptr, 0, 1, 1, ipf1Bit, false},
    {"png-wrapper/l_trns.png", nullptr, 0, 8, 1, ipf24RGB, false},
    {"png-wrapper/i_trns.png", nullptr, 1, 16, 1, ipf24RGB, false},
    {"png-wrapper/rgb_trns.png", nullptr, 0, 8, 3, ipf24RGB, false},
    {"png-wrapper/p_trns_single.png", nullptr, 0, 8, 1, ipf24RGB, true},
    {"png-wrapper/padded_idat.png", "reference/bw_gradient.png", 0, 8, 1, ipf24RGB, false},
    // Damage after the last row: the image is complete.
    {"png-wrapper/hopper_idat_after_image_end.png", "reference/hopper.png", 0, 8, 3, ipf24RGB, false},
    {"png-wrapper/truncated_end_chunk.png", "reference/hopper.png", 0, 8, 3, ipf24RGB, false},
};

struct TPillowBadPng {
    const char* File;
    bool RestoreFirstByte;  // stored without its first byte, 0x89
};

const TPillowBadPng IEPillowBadPngs[] = {
    {"png-wrapper/broken.png", false},
    {"png-wrapper/broken_data_stream.png", false},
    {"png-wrapper/truncated_image.png", false},
    {"png-wrapper/pngtest_bad.png.bin", true},
};

}  // namespace

TEST(PillowPngPeer, GoodFilesMatchThePeer)
{
    REQUIRE_PEER_FILE(Pillow("png-wrapper"));
    REQUIRE_TOOLS("convert");
    TTempDir dir;
    for (const TPillowPng& c : IEPillowPngs) {
        SCOPED_TRACE(c.File);
        TPngRead r;
        ReadBytes(ReadFile(Pillow(c.File)), r);
        EXPECT_EQ(r.Stderr, "");
        ASSERT_TRUE(r.Ok());
        EXPECT_EQ(r.Params.BitsPerSample, c.Bits);
        EXPECT_EQ(r.Params.SamplesPerPixel, c.Samples);
        EXPECT_EQ(r.Bitmap.PixelFormat(), c.Format);
        ASSERT_TRUE(r.Mask);
        if (c.AlphaMask) {
            EXPECT_FALSE(Opaque(*r.Mask));
            EXPECT_TRUE(MaskMatches(*r.Mask, Pillow(c.File), dir));
        } else {
            EXPECT_TRUE(Opaque(*r.Mask));
        }
        const std::string reference = Pillow(c.Reference ? c.Reference : c.File);
        EXPECT_TRUE(ImagesMatch(ToRgb(r.Bitmap), PeerDecode(dir, reference), c.Tolerance));
    }
}

TEST(PillowPngPeer, OneBitPaletteWithTransparentEntryReadsByIndex)
{
    REQUIRE_PEER_FILE(Pillow("png-wrapper"));
    // One orange entry, fully transparent; data after IEND.
    TPngRead r;
    ReadBytes(ReadFile(Pillow("png-wrapper/tRNS_null_1x1.png")), r);
    EXPECT_EQ(r.Stderr, "");
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.Bitmap.PixelFormat(), ipf1Bit);
    EXPECT_EQ(r.Bitmap.ScanLine(0)[0] & 0x80, 0);  // index 0
    ASSERT_EQ(r.Params.ColorMapCount, 1);
    EXPECT_EQ(r.Params.ColorMap[0], CreateRGB(0xFF, 0x4D, 0x00));
    EXPECT_TRUE(Opaque(*r.Mask));
}

TEST(PillowPngPeer, BrokenFilesAbortQuietly)
{
    REQUIRE_PEER_FILE(Pillow("png-wrapper"));
    for (const TPillowBadPng& c : IEPillowBadPngs) {
        SCOPED_TRACE(c.File);
        std::vector<uint8_t> bytes = c.RestoreFirstByte ? std::vector<uint8_t>{0x89} : std::vector<uint8_t>{};
        const std::vector<uint8_t> file = ReadFile(Pillow(c.File));
        bytes.insert(bytes.end(), file.begin(), file.end());
        TPngRead r;
        ReadBytes(bytes, r);
        EXPECT_FALSE(r.Ok());
        EXPECT_EQ(r.Stderr, "");
        // What is left is the header's picture as far as it got, or nothing.
        if (!r.Bitmap.Empty()) {
            EXPECT_EQ(r.Bitmap.Width(), r.Params.Width);
            EXPECT_EQ(r.Bitmap.Height(), r.Params.Height);
        }
    }
}
