// Every PNG option of the parameter record, set on numerak-convert's command line, shows in
// the file it writes as pngcheck reads it, and the file decodes to what was written.
#include "tests/support/peer_tools.h"

#include <gtest/gtest.h>

#include <initializer_list>

using namespace test_support;

namespace {

// Each assignment becomes its own " --set NAME=VALUE" flag, so Sets({"A=1", "B=2"}) gives " --set
// A=1 --set B=2". An empty list gives an empty string, which leaves every option at its default.
std::string Sets(std::initializer_list<const char*> assignments)
{
    std::string out;
    for (const char* a : assignments)
        out += std::string(" --set ") + a;
    return out;
}

// Row filters as pngcheck lists them, joined: "1 1 1 ...".

}  // namespace

TEST(PngConvertOptions, EveryOptionReachesTheFile)
{
    // The test is skipped, not failed, when either peer tool is missing.
    REQUIRE_TOOLS("pngcheck", "convert");
    TTempDir dir;
    TIEBitmap picture;
    MakeTestPicture(picture, 48, 8, 5);
    const TRgbImage colours = ToRgb(picture);
    // There are three sources: the test picture as PPM, a grey PGM made from it by ImageMagick,
    // and an RGBA PNG whose alpha comes from the next command.
    const std::string colour = dir / "colour.ppm", grey = dir / "grey.pgm", alpha = dir / "alpha.png";
    WritePpm(colour, colours);
    ASSERT_TRUE(RunTool("convert " + colour + " -colorspace Gray -depth 8 pgm:" + grey));
    // The 48x8 gradient has the picture's size, so CopyOpacity gives every pixel an alpha value,
    // running from opaque at the top to transparent at the bottom.
    ASSERT_TRUE(RunTool("convert " + colour + " \\( -size 48x8 gradient:white-black \\) -alpha off -compose "
                        "CopyOpacity -composite png32:" + alpha));

    // Each case names the option text passed to the converter and the phrases pngcheck must print.
    // As a worked number, 300 and 150 dpi divided by 0.0254 m give 11811.02 and 5905.5 pixels per
    // metre, written as 11811 and 5906.
    struct TCase {
        const char* Name;
        std::string Input, Sets;
        // Texts pngcheck -vv must print.
        std::vector<std::string> Expected;
        // The decoded file shows the source's pixels exactly.
        bool Lossless;
    } cases[] = {
        {"defaults", colour, "", {"24-bit RGB, non-interlaced", "row filters", "pixels/meter"}, true},
        {"interlaced", colour, Sets({"PngInterlaced=1"}), {"24-bit RGB, interlaced", "rows per pass"}, true},
        {"no compression", colour, Sets({"PngCompression=0"}), {"superfast compression"}, true},
        {"level 6", colour, Sets({"PngCompression=6"}), {"default compression"}, true},
        {"level 9", colour, Sets({"PngCompression=9"}), {"maximum compression"}, true},
        {"filter none", colour, Sets({"PngFilter=0"}), {"filters (0 none, 1 sub, 2 up, 3 avg, 4 paeth):\n      0 0 0 0 0 0 0 0 "}, true},
        {"filter sub", colour, Sets({"PngFilter=1"}), {"4 paeth):\n      1 1 1 1 1 1 1 1 "}, true},
        {"filter Paeth", colour, Sets({"PngFilter=2"}), {"4 paeth):\n      4 4 4 4 4 4 4 4 "}, true},
        {"256-colour palette", colour, Sets({"SamplesPerPixel=1", "BitsPerSample=8"}), {"8-bit palette", "256 palette entries"}, false},
        {"16-colour palette", colour, Sets({"SamplesPerPixel=1", "BitsPerSample=4"}), {"4-bit palette", "16 palette entries"}, false},
        {"black and white", colour, Sets({"SamplesPerPixel=1", "BitsPerSample=1"}), {"1-bit grayscale"}, false},
        {"grey", grey, Sets({"SamplesPerPixel=1", "BitsPerSample=8"}), {"8-bit grayscale"}, true},
        {"16-bit grey", grey, Sets({"SamplesPerPixel=1", "BitsPerSample=16"}), {"16-bit grayscale"}, true},
        {"alpha", alpha, "", {"32-bit RGB+alpha"}, true},
        {"alpha in a palette", alpha, Sets({"SamplesPerPixel=1", "BitsPerSample=8"}), {"8-bit palette", "chunk tRNS"}, false},
        {"background", colour, Sets({"PngBackground=#FF8000"}), {"red = 0x00ff, green = 0x0080, blue = 0x0000"}, true},
        {"resolution", colour, Sets({"DpiX=300", "DpiY=150"}), {"11811x5906 pixels/meter"}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string ours = dir / "ours.png";
        // Every case writes the same ours.png and so replaces the previous case's file.
        ASSERT_TRUE(RunConvert(c.Sets + " " + c.Input + " " + ours));
        // Both v's are needed, because only -vv lists the filter of each row and the palette and
        // background details.
        const std::string report = RunOutput("pngcheck -vv " + ours);
        EXPECT_NE(report.find("No errors detected"), std::string::npos) << report;
        for (const std::string& text : c.Expected)
            EXPECT_NE(report.find(text), std::string::npos) << "no \"" << text << "\" in\n" << report;
        // Both files are decoded by the peer, not by our reader. Palette and 1-bit cases drop
        // colours, so they are left out.
        if (c.Lossless) {
            EXPECT_TRUE(ImagesMatch(PeerDecode(dir, ours), PeerDecode(dir, c.Input)));
        }
    }
}
