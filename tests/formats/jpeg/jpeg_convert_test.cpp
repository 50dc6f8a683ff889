// Every JPEG option of the parameter record, set on numerak-convert's command line, shows in
// the file it writes or in the image it reads, as libjpeg's own tools and ImageMagick see it.
#include "tests/support/peer_tools.h"

#include <gtest/gtest.h>

#include <functional>

using namespace test_support;

namespace {

// SetUp needs cjpeg, djpeg and identify, then writes a 160x120 test picture as the PPM source that
// every case converts.
class JpegConvertOptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TOOLS("cjpeg", "djpeg", "identify");
        TIEBitmap picture;
        MakeTestPicture(picture, 160, 120, 3);
        Source = Dir / "source.ppm";
        WritePpm(Source, ToRgb(picture));
    }
    // The pixels djpeg decodes from a file.
    TRgbImage Decoded(const std::string& jpeg, const std::string& flags = "")
    {
        // flags passes decoder options such as -scale or -dct to djpeg.
        const std::string ppm = Dir / "decoded.ppm";
        EXPECT_TRUE(RunTool("djpeg -pnm " + flags + " -outfile " + ppm + " " + jpeg));
        return ParsePpm(ReadFile(ppm));
    }
    std::string Identify(const std::string& format, const std::string& file)
    {
        // identify's error output is discarded, so a failure shows up as an empty or unexpected
        // string.
        return RunOutput("identify -format '" + format + "' " + file + " 2>/dev/null");
    }

    TTempDir Dir;
    std::string Source;
};

// Turns space-separated assignments into repeated --set options; for example, "DpiX=150 DpiY=200"
// gives " --set DpiX=150 --set DpiY=200".
std::string Sets(const std::string& assignments)
{
    std::string out;
    size_t start = 0;
    while (start < assignments.size()) {
        size_t end = assignments.find(' ', start);
        if (end == std::string::npos) end = assignments.size();
        out += " --set " + assignments.substr(start, end - start);
        start = end + 1;
    }
    return out;
}

}  // namespace

TEST_F(JpegConvertOptions, WritingOptionsReachTheFile)
{
    // The default conversion gives the reference pixels and size that the cases compare against.
    const std::string plain = Dir / "plain.jpg";
    ASSERT_TRUE(RunConvert(Source + " " + plain));
    const TRgbImage plainPixels = Decoded(plain);
    const auto plainSize = ReadFile(plain).size();

    struct TCase {
        const char* Sets;
        // cjpeg's flags for the same coding, over "-quality 80 -dct int"; empty when cjpeg
        // cannot make it from a PPM.
        const char* CjpegFlags;
        // When set, the decoded pixels must differ from those of the default conversion.
        bool ChangesPixels;
        std::function<void(const std::string& file)> Check;
    } cases[] = {
        {"JpegQuality=30", "-quality 30", true, [&](auto& f) { EXPECT_EQ(Identify("%Q", f), "30"); }},
        {"JpegQuality=95", "-quality 95", true, [&](auto& f) { EXPECT_EQ(Identify("%Q", f), "95"); }},
        {"JpegDctMethod=1", "-dct fast", true, nullptr},
        {"JpegDctMethod=2", "-dct float", false, nullptr},  // as close to the accurate one as rounding allows
        {"JpegOptimalHuffman=1", "-optimize", false, [&](auto& f) { EXPECT_LT(ReadFile(f).size(), plainSize); }},
        {"JpegSmooth=60", "-smooth 60", true, nullptr},
        {"JpegProgressive=1", "-progressive", false, [&](auto& f) { EXPECT_EQ(Identify("%[interlace]", f), "JPEG"); }},
        {"JpegColorSpace=1", "-grayscale", true, [&](auto& f) { EXPECT_EQ(Identify("%[colorspace]", f), "Gray"); }},
        {"JpegColorSpace=0", "-rgb", true, [&](auto& f) { EXPECT_EQ(InfoField(f, "JpegColorSpace"), "JpegColorSpace=0"); }},
        {"JpegColorSpace=3", "", true, [&](auto& f) {
             EXPECT_EQ(Identify("%[colorspace]", f), "CMYK");
             EXPECT_EQ(InfoField(f, "JpegColorSpace"), "JpegColorSpace=3");
         }},
        {"JpegColorSpace=4", "", true, [&](auto& f) {
             EXPECT_EQ(Identify("%[colorspace]", f), "CMYK");
             EXPECT_EQ(InfoField(f, "JpegColorSpace"), "JpegColorSpace=4");
         }},
        {"DpiX=150 DpiY=200", "", false, [&](auto& f) { EXPECT_EQ(Identify("%x %y %U", f), "150 200 PixelsPerInch"); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Sets);
        const std::string ours = Dir / "ours.jpg";
        ASSERT_TRUE(RunConvert(Sets(c.Sets) + " " + Source + " " + ours));
        const TRgbImage pixels = Decoded(ours);
        ASSERT_TRUE(pixels.Valid());
        // Cases with empty cjpeg flags are checked only through ChangesPixels and their Check.
        if (*c.CjpegFlags) {
            const std::string peer = Dir / "peer.jpg";
            // Both the default conversion and this cjpeg call start from quality 80 with the
            // integer DCT, so identical decoded pixels mean the option was coded the same way.
            ASSERT_TRUE(RunTool(std::string("cjpeg -quality 80 -dct int ") + c.CjpegFlags + " -outfile " + peer + " " + Source));
            EXPECT_EQ(pixels, Decoded(peer)) << "cjpeg " << c.CjpegFlags << " codes it otherwise";
        }
        if (c.ChangesPixels) {
            EXPECT_NE(pixels, plainPixels);
        }
        if (c.Check)
            c.Check(ours);
    }
}

TEST_F(JpegConvertOptions, ReadingOptionsChooseTheDecoding)
{
    const std::string jpeg = Dir / "source.jpg";
    ASSERT_TRUE(RunTool("cjpeg -outfile " + jpeg + " " + Source));
    struct TCase {
        const char* Sets;
        const char* DjpegFlags;
        int Width, Height;
    } cases[] = {
        {"JpegScale=1", "", 160, 120},
        {"JpegScale=2", "-scale 1/2", 80, 60},
        {"JpegScale=3", "-scale 1/4", 40, 30},
        {"JpegScale=4", "-scale 1/8", 20, 15},
        {"JpegScale=0 Width=40 Height=30", "-scale 1/4", 40, 30},
        {"JpegScale=0 Width=41 Height=30", "-scale 1/2", 80, 60},
        {"JpegDctMethod=1", "-dct fast", 160, 120},
        {"JpegDctMethod=2", "-dct float", 160, 120},
    };
    // JpegScale 2, 3 and 4 match djpeg's 1/2, 1/4 and 1/8. With JpegScale 0 the size comes from
    // Width and Height: 40x30 fits 1/4 exactly, while 41 columns exceed 1/4's 40, so 1/2 (80x60)
    // is used.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Sets);
        const std::string ours = Dir / "ours.ppm";
        ASSERT_TRUE(RunConvert(Sets(c.Sets) + " " + jpeg + " " + ours));
        const TRgbImage pixels = ParsePpm(ReadFile(ours));
        EXPECT_EQ(pixels.width, c.Width);
        EXPECT_EQ(pixels.height, c.Height);
        // Besides the size, the pixels must equal djpeg's with the matching flags.
        EXPECT_EQ(pixels, Decoded(jpeg, c.DjpegFlags));
    }
}
