// Targa reader and writer, cross-checked with ImageMagick and netpbm. ImageMagick keeps a
// bottom-up file's rows as stored and only records the orientation, so its pixels are taken
// with -auto-orient; netpbm applies the orientation itself.

#include "formats/tga/tga.h"
#include "tests/support/peer_tools.h"

#include <gtest/gtest.h>

using namespace test_support;

namespace {

// Checks the Targa reader and writer against ImageMagick and netpbm and against hand-built
// headers. The fixture reads through ReadTga, passing the stream size and a mask slot that
// receives any alpha channel. It writes through WriteTga into memory and judges success by
// progress.Aborting. MagickDecode converts a file to 8-bit PPM with the orientation applied and
// alpha dropped, for comparison with our decoded pixels. File assembles an 18-byte header and
// raster so that single fields can then be patched to build damaged files.
struct TTgaFixture : ::testing::Test {
    void SetUp() override { params.SetDefaultParams(); }
    bool Read(const std::vector<uint8_t>& bytes, bool paramsOnly = false)
    {
        TMemoryStream stream = StreamOf(bytes);
        progress.Aborting = false;
        // The mask is cleared before each read, so a mask left by an earlier file cannot satisfy a
        // later check.
        mask.reset();
        ReadTga({stream, bitmap, params, progress, paramsOnly, stream.Size(), &mask});
        return !progress.Aborting;
    }
    std::vector<uint8_t> Write(const TIEBitmap& source)
    {
        TMemoryStream out;
        progress.Aborting = false;
        WriteTga({out, source, params, progress});
        return std::vector<uint8_t>(out.Memory(), out.Memory() + out.Size());
    }
    TRgbImage MagickDecode(const std::string& file)
    {
        const std::string out = dir / "magick.ppm";
        // On tool failure this returns an empty image, so the comparison fails instead of reading
        // a missing file.
        if (!RunTool("convert '" + file + "' -auto-orient -depth 8 -alpha off ppm:'" + out + "'")) return {};
        return ParsePpm(test_support::ReadFile(out));
    }
    TIOParamsVals params;
    TIEBitmap bitmap;
    std::unique_ptr<TIEBitmap> mask;
    TTestProgress progress;
    TTempDir dir;
};

void FillPattern(TIEBitmap& bitmap, const TRgbImage& pattern)
{
    Fill24(bitmap, pattern.width, pattern.height, [&](int x, int y) {
        const uint8_t* p = &pattern.rgb[size_t(3 * (y * pattern.width + x))];
        return CreateRGB(p[0], p[1], p[2]);
    });
}

// An 18-byte header followed by the given pixel bytes.
std::vector<uint8_t> File(int type, int width, int height, int depth, int descriptor, std::vector<uint8_t> pixels)
{
    // Standard TGA layout: byte 2 is the image type, bytes 12 and 14 the low bytes of width and
    // height, byte 16 the pixel depth and byte 17 the descriptor. The high bytes are zero, so
    // sizes stay below 256.
    std::vector<uint8_t> f = {0, 0, uint8_t(type), 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              uint8_t(width), 0, uint8_t(height), 0, uint8_t(depth), uint8_t(descriptor)};
    f.resize(f.size() + pixels.size());
    // The raster is copied into the bytes just added after the header.
    std::copy(pixels.begin(), pixels.end(), f.end() - std::ptrdiff_t(pixels.size()));
    return f;
}

}  // namespace

TEST_F(TTgaFixture, MagickFilesDecodeLikeThePeers)
{
    REQUIRE_TOOLS("convert", "tgatoppm");
    WritePpm(dir / "src.ppm", Pattern(37, 11));
    // 5-bit channels: the peers widen them to 8 bits with different rounding, and netpbm does
    // not read 16-bit files at all.
    struct TCase { const char* name; const char* options; bool grey; int tolerance = 0; bool netpbm = true; };
    const TCase cases[] = {
        {"24.tga", "-compress None", false},
        {"24rle.tga", "-compress RLE", false},
        {"32.tga", "-alpha set -channel A -fx 0.5 +channel", false},
        {"grey.tga", "-type Grayscale", true},
        {"greyrle.tga", "-type Grayscale -compress RLE", true},
        {"mapped.tga", "-colors 40 -type Palette", false},
        {"mappedrle.tga", "-colors 40 -type Palette -compress RLE", false},
        {"topdown.tga", "-orient TopLeft", false},
        {"16.tga", "-depth 5 -define tga:bits-per-pixel=16", false, 1, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(RunTool("convert " + dir / "src.ppm" + " " + c.options + " " + dir / c.name));
        ASSERT_TRUE(Read(test_support::ReadFile(dir / c.name)));
        // Only the two greyscale files should set TgaGrayLevel.
        EXPECT_EQ(params.TgaGrayLevel, c.grey);
        EXPECT_TRUE(ImagesMatch(ToRgb(bitmap), MagickDecode(dir / c.name), c.tolerance));
        if (!c.netpbm) continue;
        ASSERT_TRUE(RunTool("tgatoppm " + dir / c.name + " > " + dir / "net.ppm"));
        EXPECT_TRUE(ImagesMatch(ToRgb(bitmap), ParsePpm(test_support::ReadFile(dir / "net.ppm"))));
    }
    // The alpha of the 32-bit file becomes the mask.
    ASSERT_TRUE(Read(test_support::ReadFile(dir / "32.tga")));
    ASSERT_TRUE(mask);
    // The 32-bit file was made with alpha 0.5, so the mask at (5, 3) should be about 128.
    EXPECT_NEAR(mask->ScanLine(3)[5], 128, 1);
}

TEST_F(TTgaFixture, PeersReadWhatWeWrite)
{
    REQUIRE_TOOLS("convert", "tgatoppm");
    const TRgbImage pattern = Pattern(37, 11);
    TIEBitmap picture, flat;
    FillPattern(picture, pattern);
    // Long runs of one colour, runs longer than a packet and single pixels between them.
    Fill24(flat, 300, 5, [](int x, int y) { return x < 200 ? CreateRGB(10, 20, 30) : CreateRGB(uint8_t(x), uint8_t(y), 0); });
    struct TCase { const char* name; TIEBitmap* bitmap; bool compressed; };
    for (const TCase& c : {TCase{"raw", &picture, false}, {"rle", &picture, true}, {"flat rle", &flat, true}}) {
        SCOPED_TRACE(c.name);
        params.TgaCompressed = c.compressed;
        const std::vector<uint8_t> bytes = Write(*c.bitmap);
        ASSERT_FALSE(progress.Aborting);
        // Byte 2 is the type: 2 for uncompressed true colour, 10 for run-length.
        EXPECT_EQ(bytes[2], c.compressed ? 10 : 2);
        WriteFile(dir / "ours.tga", bytes);
        EXPECT_TRUE(ImagesMatch(MagickDecode(dir / "ours.tga"), ToRgb(*c.bitmap)));
        ASSERT_TRUE(RunTool("tgatoppm " + dir / "ours.tga" + " > " + dir / "net.ppm"));
        EXPECT_TRUE(ImagesMatch(ParsePpm(test_support::ReadFile(dir / "net.ppm")), ToRgb(*c.bitmap)));
        ASSERT_TRUE(Read(bytes));
        EXPECT_EQ(ToRgb(bitmap), ToRgb(*c.bitmap));
    }
    params.TgaCompressed = false;
    const size_t raw = Write(flat).size();
    params.TgaCompressed = true;
    // The raw flat raster alone is 300 * 5 * 3 = 4500 bytes. Run-length output must be at least
    // 2500 bytes smaller.
    EXPECT_LT(Write(flat).size() + 2500, raw);
}

TEST_F(TTgaFixture, RecordFieldsSurviveTheExtensionArea)
{
    params.TgaDescriptor = "scan 12";
    params.TgaAuthor = "Ada";
    params.TgaImageName = "invoices";
    params.TgaDate = 46000.5;  // 2025-12-09 12:00
    params.TgaGamma = 1.8;
    params.TgaAspectRatio = 1.25;
    params.TgaXPos = 7;
    params.TgaBackground = CreateRGB(1, 2, 3);
    TIEBitmap picture;
    FillPattern(picture, Pattern(4, 3));
    const std::vector<uint8_t> bytes = Write(picture);
    ASSERT_FALSE(progress.Aborting);
    // Defaults are restored before reading, so every checked value must come from the file.
    // paramsOnly leaves the bitmap empty.
    params.SetDefaultParams();
    ASSERT_TRUE(Read(bytes, /*paramsOnly=*/true));
    EXPECT_EQ(params.TgaDescriptor, "scan 12");
    EXPECT_EQ(params.TgaAuthor, "Ada");
    EXPECT_EQ(params.TgaImageName, "invoices");
    EXPECT_DOUBLE_EQ(params.TgaDate, 46000.5);
    EXPECT_DOUBLE_EQ(params.TgaGamma, 1.8);
    EXPECT_DOUBLE_EQ(params.TgaAspectRatio, 1.25);
    EXPECT_EQ(params.TgaXPos, 7);
    EXPECT_EQ(params.TgaBackground.r, 1);
    EXPECT_EQ(params.TgaBackground.b, 3);
    EXPECT_EQ(params.Width, 4);
    EXPECT_TRUE(bitmap.Empty());
}

TEST_F(TTgaFixture, HostileHeadersAbortAndDamagedDataKeepsWhatItHas)
{
    const std::vector<uint8_t> red = {0, 0, 255};
    struct TCase { const char* name; std::vector<uint8_t> bytes; };
    std::vector<uint8_t> mappedNoMap = File(1, 1, 1, 8, 0, {0});
    std::vector<uint8_t> mapTooShort = File(1, 1, 1, 8, 0, {0});
    mapTooShort[1] = 1, mapTooShort[5] = 200, mapTooShort[7] = 24;  // 600 bytes of map promised
    std::vector<uint8_t> idTooLong = File(2, 1, 1, 24, 0, red);
    // An ID length of 200 points past the 21 bytes of this file.
    idTooLong[0] = 200;
    const TCase hostile[] = {
        {"short header", {0, 0, 2, 0, 0}},
        {"unknown type", File(4, 1, 1, 24, 0, red)},
        {"zero width", File(2, 0, 1, 24, 0, red)},
        {"odd depth", File(2, 1, 1, 13, 0, red)},
        {"mapped without map", mappedNoMap},
        {"map beyond the end", mapTooShort},
        {"id beyond the end", idTooLong},
    };
    for (const TCase& c : hostile) {
        SCOPED_TRACE(c.name);
        // The 2 × 2 bitmap is reallocated each time, so an unchanged width shows the aborted read
        // left it alone.
        bitmap.Allocate(2, 2, ipf24RGB);
        EXPECT_FALSE(Read(c.bytes));
        EXPECT_EQ(bitmap.Width(), 2);
    }
    // Too large for the pixel limit: refused before allocating.
    params.MaxImageBytes = 1000;
    // 200 * 200 * 3 = 120000 bytes is over the 1000-byte limit.
    EXPECT_FALSE(Read(File(2, 200, 200, 24, 0, red)));
    params.SetDefaultParams();

    // A run-length file cut in its second row: the first row is there, the rest black; a run
    // longer than the image is cut.
    ASSERT_TRUE(Read(File(10, 2, 2, 24, 0x20, {0x81, 0, 0, 255, 0x01, 0, 255, 0})));
    EXPECT_EQ(ToRgb(bitmap).rgb, (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0}));
    // 0xFF is a run of 128 pixels, cut to the image's two.
    ASSERT_TRUE(Read(File(10, 2, 1, 24, 0, {0xFF, 9, 9, 9})));
    EXPECT_EQ(ToRgb(bitmap).rgb, (std::vector<uint8_t>(6, 9)));
    // A map length without a colour map is ignored.
    std::vector<uint8_t> lengthOnly = File(2, 1, 1, 24, 0, {1, 2, 3});
    // Byte 6 is the high byte of the map length, but map type 0 means no map; the pixel stored as
    // 1, 2, 3 reads as 3, 2, 1.
    lengthOnly[6] = 0x7F;
    ASSERT_TRUE(Read(lengthOnly));
    EXPECT_EQ(ToRgb(bitmap).rgb, (std::vector<uint8_t>{3, 2, 1}));
    // Right-to-left rows and a colour-map index outside the map (black).
    std::vector<uint8_t> mapped = File(1, 2, 1, 8, 0x10, {});
    // Map type 1, first entry number 5, one 24-bit entry holding green. Pixel 5 maps to green and
    // 9 is outside the map. Descriptor 0x10 reverses each row, so the result is black, then green.
    mapped[1] = 1, mapped[3] = 5, mapped[5] = 1, mapped[7] = 24;  // one entry, numbered 5
    mapped.insert(mapped.end(), {0, 255, 0, 5, 9});
    ASSERT_TRUE(Read(mapped));
    EXPECT_EQ(ToRgb(bitmap).rgb, (std::vector<uint8_t>{0, 0, 0, 0, 255, 0}));
}

TEST_F(TTgaFixture, WriterRefusesWhatTheHeaderCannotHoldAndReportsShortWrites)
{
    TIEBitmap wide;
    wide.Allocate(70000, 1, ipf24RGB);
    TMemoryStream out;
    WriteTga({out, wide, params, progress});
    // 70000 does not fit the 16-bit width field, so the writer aborts before writing any byte.
    EXPECT_TRUE(progress.Aborting);
    EXPECT_EQ(out.Size(), 0);
    TIEBitmap picture;
    FillPattern(picture, Pattern(20, 20));
    progress.Aborting = false;
    TLimitedStream full(100);
    WriteTga({full, picture, params, progress});
    // The 20 × 20 raster alone is 1200 bytes, so the stream built with 100 cannot take the whole
    // file.
    EXPECT_TRUE(progress.Aborting);
}
