// Decoding JPEG files made by cjpeg and ImageMagick, compared with what djpeg makes of them.
#include "formats/imageio/jpeg_metadata.h"
#include "formats/jpeg/jpeg.h"
#include "formats/jpeg/jpeg_error.h"
#include "tests/support/peer_tools.h"

#include <gtest/gtest.h>
#include <jerror.h>

using namespace test_support;

namespace {

// With paramsOnly, only the header is read: DensityBecomesResolution expects the parameters filled
// and the bitmap empty. The function returns false when the read aborted.
bool ReadFile(const std::string& path, TIEBitmap& bitmap, TIOParamsVals& params, bool paramsOnly = false)
{
    TFileReadStream stream(path);
    TTestProgress progress;
    ReadJpeg({stream, bitmap, params, progress.Rec, paramsOnly});
    return !progress.Aborting;
}

// This is the same read from memory, for files whose bytes the tests change.
bool ReadBytes(const std::vector<uint8_t>& bytes, TIEBitmap& bitmap, TIOParamsVals& params)
{
    TMemoryStream stream(bytes.data(), bytes.size());
    TTestProgress progress;
    ReadJpeg({stream, bitmap, params, progress.Rec});
    return !progress.Aborting;
}

class JpegPeerTest : public ::testing::Test {
protected:
    // The test is skipped without the three tools. At 157 × 93, neither side is a multiple of 8 or
    // 16, so every file has partial edge blocks.
    void SetUp() override
    {
        REQUIRE_TOOLS("cjpeg", "djpeg", "convert");
        TIEBitmap picture;
        MakeTestPicture(picture, 157, 93);
        Source = Dir / "source.ppm";
        WritePpm(Source, ToRgb(picture));
    }
    TTempDir Dir;
    std::string Source;
};

struct TPeerCase {
    const char* Name;
    const char* Command;  // %s: source PPM, %o: output JPEG
    uint8_t ColorSpace;
    int Samples;
    bool Progressive;
    int Tolerance;  // djpeg rounds CMYK to nearest, we truncate
};

// ColorSpace is the JpegColorSpace expected after reading: -rgb gives 0, -grayscale 1, the YCbCr
// defaults 2, and the CMYK file 4.
const TPeerCase IEPeerCases[] = {
    {"baseline", "cjpeg -quality 85 %s > %o", 2, 3, false, 0},
    {"progressive", "cjpeg -progressive %s > %o", 2, 3, true, 0},
    {"optimized", "cjpeg -optimize -sample 1x1 %s > %o", 2, 3, false, 0},
    {"grey", "cjpeg -grayscale %s > %o", 1, 1, false, 0},
    {"restarts", "cjpeg -restart 1 %s > %o", 2, 3, false, 0},
    {"rgb", "cjpeg -rgb %s > %o", 0, 3, false, 0},
    {"magick", "convert %s -quality 70 %o", 2, 3, false, 0},
    {"cmyk", "convert %s -colorspace CMYK %o", 4, 4, false, 1},  // the library stores CMYK as YCCK
};

// Only the first %s and the first %o are replaced, and each command holds exactly one of each. A
// command missing one makes replace throw, since find returns npos.
std::string Expand(std::string command, const std::string& source, const std::string& output)
{
    command.replace(command.find("%s"), 2, source);
    command.replace(command.find("%o"), 2, output);
    return command;
}

}  // namespace

TEST_F(JpegPeerTest, DecodesLikeDjpeg)
{
    for (const TPeerCase& c : IEPeerCases) {
        SCOPED_TRACE(c.Name);
        const std::string jpeg = Dir / (c.Name + std::string(".jpg"));
        const std::string reference = Dir / (c.Name + std::string(".pnm"));
        ASSERT_TRUE(RunTool(Expand(c.Command, Source, jpeg)));
        // djpeg's output is the reference the decode must match within the case's tolerance.
        ASSERT_TRUE(RunTool("djpeg -pnm " + jpeg + " > " + reference));
        TIEBitmap bitmap;
        TIOParamsVals params;
        ASSERT_TRUE(ReadFile(jpeg, bitmap, params));
        EXPECT_EQ(params.JpegColorSpace, c.ColorSpace);
        EXPECT_EQ(params.SamplesPerPixel, c.Samples);
        EXPECT_EQ(params.BitsPerSample, 8);
        EXPECT_EQ(params.JpegProgressive, c.Progressive);
        // A well-formed file must decode without a single warning.
        EXPECT_EQ(params.JpegWarningCount, 0);
        EXPECT_EQ(params.Width, 157);
        EXPECT_EQ(params.Height, 93);
        EXPECT_TRUE(ImagesMatch(ToRgb(bitmap), ParsePpm(ReadFile(reference)), c.Tolerance));
    }
}

TEST_F(JpegPeerTest, FindsTheStartWithinOneHundredBytes)
{
    const std::string jpeg = Dir / "plain.jpg";
    ASSERT_TRUE(RunTool("cjpeg " + Source + " > " + jpeg));
    const std::vector<uint8_t> file = ReadFile(jpeg);
    // 99 bytes of junk is the largest amount still found; at 100 the search gives up.
    for (int junk : {0, 50, 99, 100}) {
        SCOPED_TRACE(junk);
        std::vector<uint8_t> bytes(size_t(junk), 0xFF);  // FF bytes but never FF D8 FF
        bytes.insert(bytes.end(), file.begin(), file.end());
        TMemoryStream stream(bytes.data(), bytes.size());
        // FindJpegStart returns the offset of the start marker, or -1 past the limit, and must
        // leave the stream at 0 so the following read starts from the beginning.
        EXPECT_EQ(FindJpegStart(stream), junk < 100 ? junk : -1);
        EXPECT_EQ(stream.Position(), 0);
        TIEBitmap bitmap;
        TIOParamsVals params;
        // The full read succeeds exactly when the start was found.
        EXPECT_EQ(ReadBytes(bytes, bitmap, params), junk < 100);
    }
}

TEST_F(JpegPeerTest, DensityBecomesResolution)
{
    // 40 pixels per centimetre × 2.54 = 101.6, truncated to 101. Undefined units with density 1
    // carry no resolution, so IEDefaultDpi is used.
    struct TCase {
        const char* Options;
        int Dpi;
    } cases[] = {{"-units PixelsPerInch -density 300", 300},
                 {"-units PixelsPerCentimeter -density 40", 101},
                 {"-units Undefined -density 1", IEDefaultDpi}};  // an aspect ratio only
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Options);
        const std::string jpeg = Dir / "density.jpg";
        ASSERT_TRUE(RunTool("convert " + Source + " " + c.Options + " " + jpeg));
        TIEBitmap bitmap;
        TIOParamsVals params;
        // Only the header is read: the resolution comes from DecodeJpegMetadata and no pixels are
        // decoded.
        ASSERT_TRUE(ReadFile(jpeg, bitmap, params, /*paramsOnly=*/true));
        DecodeJpegMetadata(params);
        EXPECT_EQ(params.DpiX, c.Dpi);
        EXPECT_EQ(params.DpiY, c.Dpi);
        EXPECT_TRUE(bitmap.Empty());
    }
}

TEST_F(JpegPeerTest, AutomaticScaleCoversTheAskedSize)
{
    // Scale 0 picks the largest reduction whose size still covers the asked one. 1600×1200 divided
    // by 8 is 200×150, just enough. 1500 / 8 = 187.5 < 200, so 4 is used, giving 375×300. An asked
    // width of 0 keeps the full size. Scale 2 halves. Scale 4 uses denominator 8 and rounds up:
    // 1601 → 201, 1201 → 151.
    struct TCase {
        int FileWidth, FileHeight;
        uint8_t Scale;
        int AskWidth, AskHeight;
        int Denominator, Width, Height;
    } cases[] = {
        {1600, 1200, 0, 200, 150, 8, 200, 150},
        {1500, 1200, 0, 200, 150, 4, 375, 300},
        {1600, 1200, 0, 0, 150, 1, 1600, 1200},
        {1600, 1200, 2, 0, 0, 2, 800, 600},
        {1601, 1201, 4, 0, 0, 8, 201, 151},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.FileWidth << "x" << c.FileHeight << " scale " << int(c.Scale));
        const std::string jpeg = Dir / "large.jpg";
        ASSERT_TRUE(RunTool("convert -size " + std::to_string(c.FileWidth) + "x" + std::to_string(c.FileHeight) +
                        " gradient:red-blue " + jpeg));
        TIEBitmap bitmap;
        TIOParamsVals params;
        params.JpegScale = c.Scale;
        // Width and Height go in as the asked size and come back replaced by the decoded size.
        params.Width = c.AskWidth;
        params.Height = c.AskHeight;
        ASSERT_TRUE(ReadFile(jpeg, bitmap, params));
        EXPECT_EQ(params.JpegScaleUsed, c.Denominator);
        EXPECT_EQ(params.Width, c.Width);
        EXPECT_EQ(params.Height, c.Height);
        EXPECT_EQ(bitmap.Width(), c.Width);
        EXPECT_EQ(bitmap.Height(), c.Height);
        // The unscaled file size stays available after a reduced decode.
        EXPECT_EQ(params.JpegOriginalWidth, c.FileWidth);
        EXPECT_EQ(params.JpegOriginalHeight, c.FileHeight);
    }
}

TEST_F(JpegPeerTest, DamagedFiles)
{
    const std::string jpeg = Dir / "plain.jpg";
    ASSERT_TRUE(RunTool("cjpeg " + Source + " > " + jpeg));
    const std::vector<uint8_t> file = ReadFile(jpeg);
    // The same bitmap and params are reused by every read below.
    TIEBitmap bitmap;
    TIOParamsVals params;

    // Cut in the middle of the scan: the rest is grey, and the loss is counted as a warning.
    std::vector<uint8_t> truncated(file.begin(), file.begin() + file.size() / 2);
    // Cut at half, the read still succeeds, at full height and with a nonzero warning code.
    EXPECT_TRUE(ReadBytes(truncated, bitmap, params));
    EXPECT_EQ(bitmap.Height(), 93);
    EXPECT_GT(params.JpegWarningCount, 0);
    EXPECT_NE(params.JpegWarningCode, 0);

    // A header cut short, only the start marker, and nothing at all.
    for (size_t size : {size_t(20), size_t(3), size_t(0)}) {
        // 20 bytes ends inside the header, 3 bytes just after the start marker, and 0 is empty;
        // each must abort.
        SCOPED_TRACE(size);
        std::vector<uint8_t> head(file.begin(), file.begin() + size);
        EXPECT_FALSE(ReadBytes(head, bitmap, params));
    }

    // A frame header claiming a picture far beyond the allocation limit.
    std::vector<uint8_t> huge = file;
    // After the FF C0 marker come the length (2 bytes), the precision (1), then the height and
    // width (2 each, big-endian) at i+5 to i+8. Both are set to 65535.
    for (size_t i = 0; i + 8 < huge.size(); ++i) {
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = huge[i + 6] = huge[i + 7] = huge[i + 8] = 0xFF;
            break;
        }
    }
    // A 65535 × 65535 picture must be refused instead of allocated.
    EXPECT_FALSE(ReadBytes(huge, bitmap, params));
}

TEST(JpegErrorText, PlaceholdersAndOutOfTableCodes)
{
    TJpegErrorRecord record;
    bool aborting = false;
    // The text comes from the library's message table, with each format placeholder shown as "?".
    const jpeg_error_mgr* err = JpegInitErrorRecord(record, &aborting);
    EXPECT_EQ(JpegMessageText(*err, 0), "Bogus message code ?");
    EXPECT_EQ(JpegMessageText(*err, JERR_BAD_COMPONENT_ID), "Invalid component ID ? in SOS");
    EXPECT_EQ(JpegMessageText(*err, JERR_NO_SOI), "Not a JPEG file: starts with 0x? 0x?");
    // Codes past last_jpeg_message, or negative ones, give "Corrupted" instead of indexing outside
    // the table.
    EXPECT_EQ(JpegMessageText(*err, err->last_jpeg_message + 1), "Corrupted");
    EXPECT_EQ(JpegMessageText(*err, -5), "Corrupted");
}

TEST(JpegReadErrors, LibraryErrorSetsAbortingWithoutThrowing)
{
    // A start marker followed by a bogus segment.
    const std::vector<uint8_t> bytes = {0xFF, 0xD8, 0xFF, 0x01, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    TIEBitmap bitmap;
    TIOParamsVals params;
    // The library error must come back as a false return, not an exception, with no bitmap
    // allocated.
    EXPECT_FALSE(ReadBytes(bytes, bitmap, params));
    EXPECT_TRUE(bitmap.Empty());
}
