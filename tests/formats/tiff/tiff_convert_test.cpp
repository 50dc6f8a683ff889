// numerak-convert with TIFF files: a Group 4 scan saved again stays Group 4, and an LZW request
// writes a real LZW file, both checked with libtiff's tools.
#include "tests/support/peer_tools.h"

#include <gtest/gtest.h>

using namespace test_support;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(TiffConvert, FileWritesTheCompressionItWasAskedFor)
{
    REQUIRE_TOOLS("tiffcp", "tiffinfo", "convert");
    TTempDir dir;
    const std::string scan = dir / "scan.tif", colour = dir / "colour.bmp", text = dir / "text.bmp";
    ASSERT_TRUE(RunTool("convert -size 203x61 xc:white -fill black -font DejaVu-Sans -pointsize 20 "
                        "-draw \"text 5,25 'Group 4 page'\" -draw \"rectangle 150,5 198,56\" -type Bilevel '" + text + "'"));
    ASSERT_TRUE(RunTool("convert '" + text + "' -type Bilevel -compress Group4 '" + scan + "'"));
    WritePpm(dir / "colour.ppm", Pattern(45, 23));
    ASSERT_TRUE(RunTool("convert '" + dir / "colour.ppm" + "' -type TrueColor '" + colour + "'"));

    struct TCase {
        const char* Name;
        std::string Input, Sets;
        std::vector<std::string> Expected;  // texts tiffinfo must print
    } cases[] = {
        // Reading left the compression and the sample fields as the scan had them.
        {"group 4 stays group 4", scan, "", {"CCITT Group 4", "Bits/Sample: 1"}},
        {"lzw colour", colour, "--set TiffCompression=5", {"LZW", "Bits/Sample: 8", "Samples/Pixel: 3"}},
        {"lzw bilevel", text, "--set TiffCompression=5 --set BitsPerSample=1 --set SamplesPerPixel=1",
         {"LZW", "Bits/Sample: 1"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string ours = dir / "ours.tif", plain = dir / "plain.tif";
        ASSERT_TRUE(RunConvert(c.Sets + " '" + c.Input + "' '" + ours + "'"));
        const std::string info = RunOutput("tiffinfo -D '" + ours + "' 2>&1");
        for (const std::string& e : c.Expected) EXPECT_TRUE(Has(info, e)) << e << " not in:\n" << info;
        EXPECT_FALSE(Has(info, "rror")) << info;
        // libtiff's own decompression gives back the pixels of the input.
        ASSERT_TRUE(RunTool("tiffcp -c none '" + ours + "' '" + plain + "'"));
        const TRgbImage expected = PeerDecode(dir, c.Input);
        ASSERT_TRUE(expected.Valid());
        EXPECT_TRUE(ImagesMatch(PeerDecode(dir, plain), expected));
    }
}

}  // namespace
