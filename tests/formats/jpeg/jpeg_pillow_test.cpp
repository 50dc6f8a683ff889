// The JPEG error cases of an independent imaging library's test images (peer suite), loaded as
// the JPEG load procedure does and compared with what djpeg makes of them.
#include "formats/imageio/jpeg_metadata.h"
#include "formats/jpeg/jpeg.h"
#include "tests/support/peer_tools.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace test_support;

namespace {

std::string PillowJpeg(const std::string& name) { return PeerSuite("pillow-images/jpeg-wrapper/" + name); }

struct TPillowJpeg {
    const char* File;
    int Junk;  // bytes put in front of the file
    uint8_t ColorSpace;
    int Samples;
    int Width, Height;
    int Dpi;
    size_t Markers;  // APPn and COM kept, the leading JFIF header left out
    bool Progressive;
    bool Warned;
    int Tolerance;  // djpeg rounds CMYK to the nearest, we truncate
};

// No JFIF density but an EXIF block: 72 dpi from EXIF. JFIF 1 × 1 without EXIF: no
// resolution, so the default.
const TPillowJpeg IEPillowJpegs[] = {
    {"hopper_16bit_qtables.jpg", 0, 2, 3, 128, 128, IEDefaultDpi, 0, false, false, 0},
    {"hopper_gray.jpg", 0, 1, 1, 128, 128, 96, 1, false, false, 0},
    {"hopper_gray.jpg", 99, 1, 1, 128, 128, 96, 1, false, false, 0},
    {"junk_jpeg_header.jpg", 0, 2, 3, 1024, 768, IEDefaultDpi, 1, false, true, 0},
    {"pil_sample_cmyk.jpg", 0, 4, 4, 100, 100, 72, 4, false, false, 1},
    {"pil_sample_rgb.jpg", 0, 2, 3, 100, 100, 72, 5, false, false, 0},
    {"truncated_app14.jpg", 0, 2, 3, 100, 100, 72, 5, false, true, 0},
    // Cut short: the library ends the scan itself and the rest stays as decoded so far.
    {"truncated_jpeg.jpg", 0, 2, 3, 100, 100, IEDefaultDpi, 0, true, true, 0},
};

}  // namespace

TEST(PillowJpegPeer, LoadsLikeDjpeg)
{
    REQUIRE_PEER_FILE(PillowJpeg(""));
    REQUIRE_TOOLS("djpeg");
    TTempDir dir;
    for (const TPillowJpeg& c : IEPillowJpegs) {
        SCOPED_TRACE(testing::Message() << c.File << " after " << c.Junk << " bytes");
        const std::string reference = dir / "reference.ppm";
        // djpeg exits with 2 after warnings, 1 after an error.
        ASSERT_TRUE(RunTool("(djpeg -pnm '" + PillowJpeg(c.File) + "' > " + reference + "; test $? -ne 1)"));
        std::vector<uint8_t> bytes(size_t(c.Junk), 0x00);
        const std::vector<uint8_t> file = ReadFile(PillowJpeg(c.File));
        bytes.insert(bytes.end(), file.begin(), file.end());

        TMemoryStream stream(bytes.data(), bytes.size());
        TIEBitmap bitmap;
        TIOParamsVals params;
        params.DpiX = params.DpiY = 600;  // left from an earlier load
        TTestProgress progress;
        testing::internal::CaptureStderr();
        ReadJpeg({stream, bitmap, params, progress.Rec});
        DecodeJpegMetadata(params);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_FALSE(progress.Aborting);

        EXPECT_EQ(params.JpegColorSpace, c.ColorSpace);
        EXPECT_EQ(params.SamplesPerPixel, c.Samples);
        EXPECT_EQ(params.BitsPerSample, 8);
        EXPECT_EQ(params.Width, c.Width);
        EXPECT_EQ(params.Height, c.Height);
        EXPECT_EQ(params.DpiX, c.Dpi);
        EXPECT_EQ(params.DpiY, c.Dpi);
        EXPECT_EQ(params.JpegMarkers.size(), c.Markers);
        EXPECT_EQ(params.JpegProgressive, c.Progressive);
        EXPECT_EQ(params.JpegWarningCount > 0, c.Warned);
        EXPECT_TRUE(ImagesMatch(ToRgb(bitmap), ParsePpm(ReadFile(reference)), c.Tolerance));
    }
}

TEST(PillowJpegPeer, CutFilesAbortOrPad)
{
    REQUIRE_PEER_FILE(PillowJpeg(""));
    // Cut inside each marker segment of a file with many of them, and inside the scan.
    const std::vector<uint8_t> file = ReadFile(PillowJpeg("pil_sample_cmyk.jpg"));
    for (size_t size : {size_t(2), size_t(1000), size_t(12000), size_t(18680), size_t(18830), size_t(19100),
                        file.size() - 100}) {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> cut(file.begin(), file.begin() + std::min(size, file.size()));
        TMemoryStream stream(cut.data(), cut.size());
        TIEBitmap bitmap;
        TIOParamsVals params;
        TTestProgress progress;
        testing::internal::CaptureStderr();
        ReadJpeg({stream, bitmap, params, progress.Rec});
        DecodeJpegMetadata(params);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // Cut before the scan: nothing to show. Cut inside it: the whole picture, the loss a warning.
        if (size < 19058) {
            EXPECT_TRUE(progress.Aborting);
        } else {
            EXPECT_FALSE(progress.Aborting);
            EXPECT_EQ(bitmap.Height(), 100);
            EXPECT_GT(params.JpegWarningCount, 0);
        }
    }
}
