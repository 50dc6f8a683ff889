// Our PNG files pass pngcheck, ImageMagick sees the pixels our reader gets back.
#include "formats/png/png.h"
#include "formats/png/png_io.h"
#include "tests/support/peer_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace test_support;

namespace {

// The mask is optional: with nullptr the writer gets no mask. A writer abort is recorded as a
// non-fatal failure, and the bytes written so far are still returned.
std::vector<uint8_t> Write(TIEBitmap& bitmap, TIOParamsVals& params, const TIEBitmap* mask = nullptr)
{
    TMemoryStream stream;
    TTestProgress progress;
    WritePng({stream, bitmap, params, progress.Rec, mask});
    EXPECT_FALSE(progress.Aborting);
    return stream.Bytes();
}

// Returns true unless the reader set Aborting. The reader's mask, if it makes one, ends up in
// mask.
bool Read(const std::vector<uint8_t>& bytes, TIEBitmap& bitmap, TIOParamsVals& params,
          std::unique_ptr<TIEBitmap>& mask)
{
    TMemoryStream stream(bytes.data(), bytes.size());
    TTestProgress progress;
    ReadPng({stream, bitmap, params, progress.Rec, /*paramsOnly=*/false, 0, &mask});
    return !progress.Aborting;
}

// Payload of the first chunk of a type, or nothing.
std::vector<uint8_t> Chunk(const std::vector<uint8_t>& png, const char* type)
{
    // The scan starts at 8 to skip the PNG signature. Each chunk is a 4-byte big-endian length, a
    // 4-byte type, the payload and a 4-byte CRC, so the next chunk starts 12 + length bytes on.
    // The loop stops once fewer than 12 bytes are left.
    for (size_t pos = 8; pos + 12 <= png.size();) {
        // For example, the bytes 00 00 00 0D give 13, the payload length of IHDR.
        const size_t length = size_t(png[pos]) << 24 | size_t(png[pos + 1]) << 16 | size_t(png[pos + 2]) << 8 | png[pos + 3];
        if (std::memcmp(&png[pos + 4], type, 4) == 0)
            return std::vector<uint8_t>(png.begin() + pos + 8, png.begin() + pos + 8 + length);
        pos += 12 + length;
    }
    return {};
}

// The mask is a checkerboard of 8×8 squares: 0 where x/8 + y/8 is even, 255 where it is odd. So
// (0,0) is 0 and (8,0) is 255.
void MakeMask(TIEBitmap& mask, int width, int height)
{
    mask.Allocate(width, height, ipf8Gray);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            mask.ScanLine(y)[x] = (x / 8 + y / 8) % 2 ? 255 : 0;
}

}  // namespace

TEST(PngWrite, EveryOutputPassesPeerChecks)
{
    REQUIRE_TOOLS("pngcheck", "convert");
    // The colour-type text is looked for in pngcheck's verbose output. Lossless cases must give
    // back the source rows byte for byte.
    struct TCase {
        const char* Name;
        int Bits, Samples;
        bool Interlaced, WithMask;
        uint8_t Filter;
        int Level;
        const char* ColourType;  // as pngcheck names it
        bool Lossless;
    } cases[] = {
        {"rgb", 8, 3, false, false, 0, 5, "RGB", true},
        {"rgb interlaced paeth", 8, 3, true, false, 2, 9, "RGB", true},
        {"rgba sub", 8, 3, false, true, 1, 1, "RGB+alpha", true},
        {"rgba interlaced", 8, 3, true, true, 5, 0, "RGB+alpha", true},
        {"palette 8", 8, 1, false, false, 0, 5, "palette", false},
        {"palette 4 interlaced", 4, 1, true, false, 0, 5, "palette", false},
        {"palette 2", 2, 1, false, false, 0, 5, "palette", false},
        {"palette with mask", 8, 1, false, true, 0, 5, "palette", false},
        {"one bit", 1, 1, false, false, 0, 5, "grayscale", false},
        {"one bit interlaced", 1, 3, true, false, 0, 5, "grayscale", false},
    };
    TTempDir dir;
    TIEBitmap picture, mask;
    // Neither 61 nor 37 is a multiple of 8. Packed rows at 1, 2 and 4 bits therefore end partway
    // through a byte, and the interlace passes differ in size.
    MakeTestPicture(picture, 61, 37, 5);
    MakeMask(mask, 61, 37);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TIOParamsVals params;
        params.BitsPerSample = c.Bits;
        params.SamplesPerPixel = c.Samples;
        params.PngInterlaced = c.Interlaced;
        params.PngFilter = c.Filter;
        params.PngCompression = c.Level;
        // pngcheck reports these as 11811 and 2835 pixels per metre (300 / 0.0254 and 72 / 0.0254
        // = 2834.6, rounded).
        params.DpiX = 300;
        params.DpiY = 72;
        const std::vector<uint8_t> bytes = Write(picture, params, c.WithMask ? &mask : nullptr);
        const std::string path = dir / "ours.png";
        WriteFile(path, bytes);
        const std::string check = RunOutput("pngcheck -v " + path + " 2>&1");
        EXPECT_NE(check.find("No errors detected"), std::string::npos) << check;
        EXPECT_NE(check.find(c.ColourType), std::string::npos) << check;
        EXPECT_NE(check.find("11811x2835 pixels/meter"), std::string::npos) << check;

        TIEBitmap back;
        TIOParamsVals readParams;
        std::unique_ptr<TIEBitmap> backMask;
        ASSERT_TRUE(Read(bytes, back, readParams, backMask));
        EXPECT_EQ(readParams.PngInterlaced, c.Interlaced);
        EXPECT_EQ(readParams.DpiX, 300);
        EXPECT_EQ(readParams.DpiY, 72);
        // Palette and 1-bit results are brought to 24-bit RGB so they can be compared with
        // ImageMagick's PPM.
        back.ConvertTo(ipf24RGB);
        // -alpha off drops the alpha channel, so this compares colours only; the mask is checked
        // against the source mask below.
        ASSERT_TRUE(RunTool("convert " + path + " -alpha off -depth 8 ppm:" + dir / "ours.ppm"));
        EXPECT_TRUE(ImagesMatch(ToRgb(back), ParsePpm(ReadFile(dir / "ours.ppm"))));
        if (c.Lossless) {
            // The raw rows are compared as Width × 3 bytes, which relies on the test picture being
            // 24-bit.
            for (int y = 0; y < picture.Height(); ++y)
                ASSERT_EQ(0, std::memcmp(back.ScanLine(y), picture.ScanLine(y), size_t(picture.Width()) * 3));
        }
        if (c.WithMask) {
            for (int y = 0; y < mask.Height(); ++y)
                ASSERT_EQ(0, std::memcmp(backMask->ScanLine(y), mask.ScanLine(y), size_t(mask.Width())));
        }
    }
}

TEST(PngWrite, PaletteOfAColourImage)
{
    // 150 colours: the palette holds them exactly, in the order first met, and black after them.
    auto colour = [](int i) { return CreateRGB(uint8_t(i * 7), uint8_t(i * 13), uint8_t(i * 29)); };
    TIEBitmap picture;
    Fill24(picture, 64, 64, [&](int x, int y) { return colour((x * 3 + y * 5) % 150); });
    // The colours are collected in raster order, each one on first sight. This is the order the
    // palette is expected to follow.
    std::vector<TRGB> firstMet;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (const TRGB c = colour((x * 3 + y * 5) % 150); std::find(firstMet.begin(), firstMet.end(), c) == firstMet.end())
                firstMet.push_back(c);
    // This checks that all 150 indices give distinct colours, so the palette must hold exactly 150
    // used entries.
    ASSERT_EQ(firstMet.size(), 150u);
    TIOParamsVals params;
    params.SamplesPerPixel = 1;
    params.BitsPerSample = 8;
    const std::vector<uint8_t> bytes = Write(picture, params);
    const std::vector<uint8_t> plte = Chunk(bytes, "PLTE");
    // The PLTE chunk always has 256 entries of 3 bytes (768) here, even though only 150 are used;
    // entries 150 to 255 are expected to be black.
    ASSERT_EQ(plte.size(), 256u * 3);
    TIEBitmap back;
    TIOParamsVals readParams;
    std::unique_ptr<TIEBitmap> mask;
    ASSERT_TRUE(Read(bytes, back, readParams, mask));
    EXPECT_EQ(readParams.ColorMapCount, 256);
    for (size_t i = 0; i < 256; ++i)
        EXPECT_EQ(CreateRGB(plte[3 * i], plte[3 * i + 1], plte[3 * i + 2]), i < 150 ? firstMet[i] : CreateRGB(0, 0, 0))
            << "entry " << i;
    EXPECT_TRUE(ImagesMatch(ToRgb(back), ToRgb(picture)));
}

TEST(PngWrite, GreyImagesBecomeGreyFiles)
{
    TIEBitmap grey;
    grey.Allocate(32, 4, ipf24RGB);
    // The loop runs over bytes, so pixel x/3 gets the value (x/3)*8 in all three channels, giving
    // a grey ramp from 0 to 248.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 32 * 3; ++x)
            grey.ScanLine(y)[x] = uint8_t((x / 3) * 8);
    for (int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        TIOParamsVals params;
        params.SamplesPerPixel = 1;
        params.BitsPerSample = bits;
        const std::vector<uint8_t> bytes = Write(grey, params);
        // The IHDR payload is width (4 bytes), height (4), bit depth at offset 8 and colour type
        // at offset 9, 13 bytes in all.
        const std::vector<uint8_t> header = Chunk(bytes, "IHDR");
        ASSERT_EQ(header.size(), 13u);
        EXPECT_EQ(header[8], bits);
        EXPECT_EQ(header[9], 0);  // grey
        TIEBitmap back;
        TIOParamsVals readParams;
        std::unique_ptr<TIEBitmap> mask;
        ASSERT_TRUE(Read(bytes, back, readParams, mask));
        // Byte 3 × 31 is the first channel of pixel 31, which is 31 × 8 = 248. At both depths it
        // must read back as 248.
        EXPECT_EQ(back.ScanLine(2)[3 * 31], 248);
    }
}

TEST(PngWrite, Failures)
{
    TIEBitmap picture;
    MakeTestPicture(picture, 200, 200);
    TIOParamsVals params;
    // With compression level 0 the 200×200 picture (120000 bytes of samples) cannot fit in the
    // 500-byte stream, so the short write must set Aborting.
    params.PngCompression = 0;
    TLimitedStream stream(500);
    TTestProgress progress;
    WritePng({stream, picture, params, progress.Rec});
    EXPECT_TRUE(progress.Aborting);

    TIEBitmap empty;
    TMemoryStream out;
    TTestProgress emptyProgress;
    // An empty bitmap makes the writer abort before writing any byte.
    WritePng({out, empty, params, emptyProgress.Rec});
    EXPECT_TRUE(emptyProgress.Aborting);
    EXPECT_EQ(out.Size(), 0);

    // Wider than libpng accepts: the library's error comes out as the writer's exception.
    TIEBitmap wide;
    // The width is one pixel past libpng's default limit of 1000000.
    wide.Allocate(1000001, 1, ipf24RGB);
    wide.Fill(0);
    TMemoryStream wideOut;
    TTestProgress wideProgress;
    // Reaching the line after WritePng is itself a failure; only the EInvalidGraphic exception
    // with the writer's message passes.
    try {
        WritePng({wideOut, wide, params, wideProgress.Rec});
        ADD_FAILURE() << "no exception";
    } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), "Error on creating PNG");
    }
}
