// Cross-checks with ImageMagick: files it writes decode to its own pixels, and it decodes the
// files we write to ours.
#include "formats/imageio/image_io.h"
#include "tests/support/peer_tools.h"

#include <gtest/gtest.h>

using namespace test_support;

TEST(BmpPeerTest, FilesImageMagickWritesDecodeToTheSamePixels)
{
    REQUIRE_TOOLS("convert");
    TTempDir dir;
    const std::string source = dir / "source.ppm";
    ASSERT_TRUE(RunTool("convert -size 37x23 gradient:red-blue -depth 8 '" + source + "'"));
    struct Case { const char* name; const char* options; int tolerance; };
    // 5-6-5 pixels keep their low bits zero where ImageMagick scales them up.
    const Case cases[] = {
        {"v3-24.bmp", "-type truecolor BMP3:", 0},   {"v5-24.bmp", "-type truecolor BMP:", 0},
        {"os2-24.bmp", "-type truecolor BMP2:", 0},  {"p8.bmp", "-colors 200 -type palette BMP3:", 0},
        {"p4.bmp", "-colors 12 BMP3:", 0},           {"m1.bmp", "-monochrome BMP3:", 0},
        {"os2-p8.bmp", "-colors 100 -type palette BMP2:", 0},
        {"rle8.bmp", "-colors 200 -type palette -compress RLE BMP3:", 0},
        {"r565.bmp", "-define bmp:subtype=RGB565 BMP:", 7}, {"a32.bmp", "-type truecoloralpha BMP:", 0},
        {"v4-p8.bmp", "-colors 50 -type palette -define bmp:format=bmp4 BMP:", 0},
    };
    for (const Case& c : cases) {
        const std::string file = dir / c.name;
        ASSERT_TRUE(RunTool("convert '" + source + "' " + c.options + "'" + file + "'")) << c.name;
        const TRgbImage peer = PeerDecode(dir, file);
        ASSERT_TRUE(peer.Valid()) << c.name;
        TImageIO io;
        io.LoadFromFile(file);
        ASSERT_FALSE(io.Aborting) << c.name;
        EXPECT_EQ(io.Params.FileType, ftBMP);
        EXPECT_TRUE(ImagesMatch(ToRgb(*io.IEBitmap()), peer, c.tolerance)) << c.name;
    }
}

TEST(BmpPeerTest, FilesWeWriteDecodeTheSameInImageMagick)
{
    REQUIRE_TOOLS("convert");
    TTempDir dir;
    // Sources with few enough colours that every depth must keep them exactly: the full picture
    // for 24 bits, 11 colours for the 4- and 8-bit palettes, two colours for 1 bit.
    TIEBitmap full, few, two;
    Fill24(full, 41, 17, [](int x, int y) { return CreateRGB(uint8_t(x * 6), uint8_t(y * 15), uint8_t((x * y) % 256)); });
    Fill24(few, 41, 17, [](int x, int y) {
        const int i = (x / 3 + y * 2) % 11;
        return CreateRGB(uint8_t(i * 23), uint8_t(250 - i * 19), uint8_t(i % 3 * 100));
    });
    const auto red = [](int x, int y) { return (x * x + y) % 5 < 2; };
    Fill24(two, 41, 17, [&](int x, int y) { return red(x, y) ? CreateRGB(200, 30, 40) : CreateRGB(20, 40, 160); });
    // We load a two-colour file as black and white, the darker colour (the blue, brightness 45
    // against 67) black.
    TIEBitmap twoLoaded;
    Fill24(twoLoaded, 41, 17, [&](int x, int y) { return red(x, y) ? CreateRGB(255, 255, 255) : CreateRGB(0, 0, 0); });
    struct Case { const char* name; int bits, samples; uint8_t version, compression; const TIEBitmap *source, *loaded; };
    const Case cases[] = {
        {"w24.bmp", 8, 3, 1, 0, &full, &full},   {"w24-os2.bmp", 8, 3, 2, 0, &full, &full},
        {"w24-v64.bmp", 8, 3, 3, 0, &full, &full}, {"w8.bmp", 8, 1, 1, 0, &few, &few},
        {"w8-rle.bmp", 8, 1, 1, 1, &few, &few},  {"w4.bmp", 4, 1, 1, 0, &few, &few},
        {"w4-rle.bmp", 4, 1, 1, 1, &few, &few},  {"w1.bmp", 1, 1, 1, 0, &two, &twoLoaded},
        {"w8-os2.bmp", 8, 1, 2, 1, &few, &few},
    };
    for (const Case& c : cases) {
        TImageIO io;
        io.IEBitmap()->Assign(*c.source);
        io.Params.BitsPerSample = c.bits;
        io.Params.SamplesPerPixel = c.samples;
        io.Params.BmpVersion = c.version;
        io.Params.BmpCompression = c.compression;
        const std::string file = dir / c.name;
        io.SaveToFile(file);
        ASSERT_FALSE(io.Aborting) << c.name;
        EXPECT_TRUE(ImagesMatch(PeerDecode(dir, file), ToRgb(*c.source))) << c.name;
        TImageIO reader;
        reader.LoadFromFile(file);
        ASSERT_FALSE(reader.Aborting) << c.name;
        reader.IEBitmap()->ConvertTo(ipf24RGB);
        EXPECT_TRUE(ImagesMatch(ToRgb(*reader.IEBitmap()), ToRgb(*c.loaded))) << c.name;
    }
}
