// Our JPEG files: djpeg decodes them, our reader gets back what we wrote, options take effect.
#include "formats/jpeg/jpeg.h"
#include "tests/support/peer_tools.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace test_support;

namespace {

// Unlike the metadata test's helper, no IPTC folding happens before the write. An abort fails the
// test.
std::vector<uint8_t> Write(TIEBitmap& bitmap, TIOParamsVals& params)
{
    TMemoryStream stream;
    TTestProgress progress;
    WriteJpeg({stream, bitmap, params, progress.Rec});
    EXPECT_FALSE(progress.Aborting);
    return stream.Bytes();
}

// tables is an optional second stream carrying the quantization and Huffman tables of an
// abbreviated image. rawColor asks for the components as stored, without conversion to RGB.
bool Read(const std::vector<uint8_t>& bytes, TIEBitmap& bitmap, TIOParamsVals& params, bool rawColor = false,
          TStream* tables = nullptr)
{
    TMemoryStream stream(bytes.data(), bytes.size());
    TTestProgress progress;
    ReadJpeg({stream, bitmap, params, progress.Rec}, tables, rawColor);
    return !progress.Aborting;
}

// Mean absolute difference of two 24-bit bitmaps of one size.
double MeanDifference(const TIEBitmap& a, const TIEBitmap& b)
{
    // Width × 3 bytes are read per row, so both bitmaps must be 24-bit and the same size. The
    // result is 0 when they are identical and at most 255. The double sum does not overflow on
    // large pictures.
    double sum = 0;
    for (int y = 0; y < a.Height(); ++y) {
        for (int i = 0; i < a.Width() * 3; ++i)
            sum += std::abs(a.ScanLine(y)[i] - b.ScanLine(y)[i]);
    }
    return sum / (double(a.Width()) * a.Height() * 3);
}

void Fill(TIEBitmap& bitmap, int width, int height, TRGB colour)
{
    // The bitmap is allocated as 24-bit, so each row can be addressed as an array of TRGB.
    bitmap.Allocate(width, height, ipf24RGB);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            reinterpret_cast<TRGB*>(bitmap.ScanLine(y))[x] = colour;
    }
}

}  // namespace

TEST(JpegWrite, OptionsReachTheFileAndDjpegDecodesIt)
{
    REQUIRE_TOOLS("djpeg");
    // MaxMean bounds the mean per-byte error against the original. Grey allows 60 because the
    // colour is dropped.
    struct TCase {
        const char* Name;
        uint8_t ColorSpace;
        bool Progressive, Optimal;
        uint8_t Dct;
        int Smooth, Quality;
        int Samples;
        double MaxMean;
    } cases[] = {
        {"default", 2, false, false, 0, 0, 80, 3, 6},
        {"progressive optimal", 2, true, true, 0, 0, 90, 3, 6},
        {"fast dct smoothed", 2, false, false, 1, 30, 80, 3, 8},
        {"float dct", 2, false, false, 2, 0, 100, 3, 5},
        {"rgb", 0, false, false, 0, 0, 90, 3, 5},
        {"grey", 1, false, false, 0, 0, 90, 1, 60},
        {"cmyk", 3, false, false, 0, 0, 95, 4, 5},
        {"ycck", 4, false, false, 0, 0, 95, 4, 5},
    };
    TTempDir dir;
    TIEBitmap picture;
    MakeTestPicture(picture, 120, 70, 3);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TIOParamsVals params;
        params.JpegColorSpace = c.ColorSpace;
        params.JpegProgressive = c.Progressive;
        params.JpegOptimalHuffman = c.Optimal;
        params.JpegDctMethod = c.Dct;
        params.JpegSmooth = c.Smooth;
        params.JpegQuality = c.Quality;
        // Different X and Y values show that the two densities come back unswapped.
        params.DpiX = 300;
        params.DpiY = 150;
        const std::vector<uint8_t> bytes = Write(picture, params);
        const std::string path = dir / "ours.jpg";
        WriteFile(path, bytes);
        // djpeg must decode every variant, the CMYK and YCCK files included.
        ASSERT_TRUE(RunTool("djpeg -pnm -outfile " + dir / "ours.pnm" + " " + path));

        TIEBitmap back;
        TIOParamsVals readParams;
        ASSERT_TRUE(Read(bytes, back, readParams));
        EXPECT_EQ(readParams.JpegColorSpace, c.ColorSpace);
        EXPECT_EQ(readParams.SamplesPerPixel, c.Samples);
        EXPECT_EQ(readParams.JpegProgressive, c.Progressive);
        if (c.ColorSpace == 1 || c.ColorSpace == 2) {  // the only spaces with a JFIF header
            EXPECT_EQ(readParams.DpiX, 300);
            EXPECT_EQ(readParams.DpiY, 150);
        }
        // Four-sample files allow a difference of 1, as in the read test.
        EXPECT_TRUE(ImagesMatch(ToRgb(back), ParsePpm(ReadFile(dir / "ours.pnm")), c.Samples == 4 ? 1 : 0));
        EXPECT_LT(MeanDifference(back, picture), c.MaxMean);
    }
}

TEST(JpegWrite, CmykKeepsColours)
{
    const TRGB colours[] = {CreateRGB(200, 30, 60), CreateRGB(0, 0, 0), CreateRGB(255, 255, 255),
                            CreateRGB(10, 120, 250)};
    // Spaces 3 and 4 are the cmyk and ycck cases of the options test. Each flat colour is written
    // at quality 100 and must come back within 3 per channel.
    for (uint8_t space : {uint8_t(3), uint8_t(4)}) {
        for (TRGB colour : colours) {
            SCOPED_TRACE(testing::Message() << int(space) << ": " << int(colour.r) << "," << int(colour.g) << ","
                                            << int(colour.b));
            TIEBitmap bitmap;
            Fill(bitmap, 16, 16, colour);
            TIOParamsVals params;
            params.JpegColorSpace = space;
            params.JpegQuality = 100;
            TIEBitmap back;
            TIOParamsVals readParams;
            ASSERT_TRUE(Read(Write(bitmap, params), back, readParams));
            // Pixel (8,8) lies inside a 16 × 16 flat area, away from the block edges.
            const TRGB got = reinterpret_cast<const TRGB*>(back.ScanLine(8))[8];
            EXPECT_NEAR(got.r, colour.r, 3);
            EXPECT_NEAR(got.g, colour.g, 3);
            EXPECT_NEAR(got.b, colour.b, 3);
        }
    }
}

TEST(JpegWrite, OneBitImagesAndScreenResolution)
{
    TIEBitmap bitmap;
    // Rows 0 to 4 get all zero bits and rows 5 to 9 all one bits.
    bitmap.Allocate(40, 10, ipf1Bit);
    for (int y = 0; y < 10; ++y)
        std::fill_n(bitmap.ScanLine(y), bitmap.RowLen(), y < 5 ? 0x00 : 0xFF);
    TIOParamsVals params;
    params.JpegQuality = 100;
    TIEBitmap back;
    TIOParamsVals readParams;
    ASSERT_TRUE(Read(Write(bitmap, params), back, readParams));
    EXPECT_EQ(bitmap.PixelFormat(), ipf1Bit);  // the caller's bitmap is left alone
    // Byte 3 stays near 0 in the top half and near 255 in the bottom half, so both levels survive
    // the conversion.
    EXPECT_LT(back.ScanLine(1)[3], 8);
    EXPECT_GT(back.ScanLine(8)[3], 247);
    // No DPI was set before writing, and IEDefaultDpi comes back.
    EXPECT_EQ(readParams.DpiX, IEDefaultDpi);
}

TEST(JpegWrite, Failures)
{
    TIOParamsVals params;
    {
        TIEBitmap empty;
        TMemoryStream stream;
        TTestProgress progress;
        // An empty bitmap aborts before a single byte is written.
        WriteJpeg({stream, empty, params, progress.Rec});
        EXPECT_TRUE(progress.Aborting);
        EXPECT_EQ(stream.Size(), 0);
    }
    TIEBitmap picture;
    MakeTestPicture(picture, 300, 300);
    {
        // The stream is built with 1000, far less than a 300 × 300 image needs, and the write must
        // end in an abort.
        TLimitedStream stream(1000);
        TTestProgress progress;
        WriteJpeg({stream, picture, params, progress.Rec});
        EXPECT_TRUE(progress.Aborting);
    }
    {
        // A marker the format cannot hold is the library's error, raised to the caller.
        params.JpegMarkers = {TJpegMarker{0xFE, std::vector<uint8_t>(70000, 'x')}};
        // 70000 bytes exceed the 65533 a segment can carry, since its 16-bit length field counts
        // itself. Aborting is set as well as the exception being thrown.
        TMemoryStream stream;
        TTestProgress progress;
        EXPECT_THROW(WriteJpeg({stream, picture, params, progress.Rec}), EIEJpegException);
        EXPECT_TRUE(progress.Aborting);
    }
}

TEST(JpegWrite, MarkersAreWrittenBackExceptAdobe)
{
    TIEBitmap picture;
    MakeTestPicture(picture, 32, 32);
    TIOParamsVals params;
    // The list includes an Adobe APP14 and a JFXX APP0 alongside EXIF, Photoshop and a comment.
    const std::vector<TJpegMarker> markers = {
        {0xE1, {'E', 'x', 'i', 'f', 0, 0, 1, 2}},
        {0xEE, {'A', 'd', 'o', 'b', 'e', 0, 1, 0, 0, 0, 0, 1}},
        {0xED, {'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p'}},
        {0xFE, {'h', 'e', 'l', 'l', 'o'}},
        {0xE0, {'J', 'F', 'X', 'X', 0, 0x13}},
    };
    params.JpegMarkers = markers;
    const std::vector<uint8_t> bytes = Write(picture, params);
    TIEBitmap back;
    TIOParamsVals readParams;
    ASSERT_TRUE(Read(bytes, back, readParams));
    std::vector<TJpegMarker> expected = markers;
    // Only the Adobe APP14 (index 1) is dropped. Every other marker, the JFXX APP0 included, comes
    // back in the order given.
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(readParams.JpegMarkers, expected);

    // Read again and save again: still the same list, the JFIF header the library's own.
    TIOParamsVals again;
    // The result is read into back again, replacing the bitmap that was just written from.
    ASSERT_TRUE(Read(Write(back, readParams), back, again));
    EXPECT_EQ(again.JpegMarkers, expected);

    REQUIRE_TOOLS("rdjpgcom");
    TTempDir dir;
    WriteFile(dir / "m.jpg", bytes);
    // rdjpgcom lists the text of the COM marker.
    EXPECT_EQ(RunOutput("rdjpgcom " + dir / "m.jpg"), "hello\n");
}

TEST(JpegTables, AbbreviatedStreamWithSeparateTables)
{
    TIEBitmap picture;
    MakeTestPicture(picture, 64, 48);
    TIOParamsVals params;
    const std::vector<uint8_t> full = Write(picture, params);
    // Split the file as JPEG-in-TIFF stores it: tables (DQT, DHT) apart, the image without them.
    std::vector<uint8_t> tables = {0xFF, 0xD8}, image = {0xFF, 0xD8};
    size_t pos = 2;
    // This walks the segments after SOI up to the scan header (FF DA). Each length counts its own
    // two bytes, so a segment spans 2 + length.
    while (pos + 4 <= full.size() && full[pos] == 0xFF && full[pos + 1] != 0xDA) {
        const size_t length = size_t(full[pos + 2]) << 8 | full[pos + 3];
        // DQT (DB) and DHT (C4) go to tables; every other segment goes to image.
        auto& target = full[pos + 1] == 0xDB || full[pos + 1] == 0xC4 ? tables : image;
        target.insert(target.end(), full.begin() + pos, full.begin() + pos + 2 + length);
        pos += 2 + length;
    }
    // The scan and everything after it, EOI included, go to the image.
    image.insert(image.end(), full.begin() + pos, full.end());
    // The tables stream ends up as its own SOI-to-EOI datastream holding only tables.
    tables.insert(tables.end(), {0xFF, 0xD9});

    TIEBitmap expected, got;
    TIOParamsVals p1, p2, p3;
    ASSERT_TRUE(Read(full, expected, p1));
    // Without the tables the image cannot be decoded, and the read aborts.
    EXPECT_FALSE(Read(image, got, p2));
    TMemoryStream tableStream(tables.data(), tables.size());
    ASSERT_TRUE(Read(image, got, p3, /*rawColor=*/false, &tableStream));
    // With the same tables the pixels are identical, so the mean difference is exactly 0.
    EXPECT_EQ(MeanDifference(expected, got), 0.0);
}

TEST(JpegRawColor, ComponentsComeAsStored)
{
    TIEBitmap red;
    Fill(red, 16, 16, CreateRGB(255, 0, 0));
    TIOParamsVals params;
    params.JpegQuality = 100;
    const std::vector<uint8_t> bytes = Write(red, params);
    TIEBitmap raw;
    TIOParamsVals readParams;
    // With rawColor, the YCbCr-to-RGB conversion is skipped.
    ASSERT_TRUE(Read(bytes, raw, readParams, /*rawColor=*/true));
    // Pure red is Y 76, Cb 85, Cr 255, stored in the bitmap's three bytes in that order.
    const uint8_t* pixel = raw.ScanLine(8) + 8 * 3;
    EXPECT_NEAR(pixel[0], 76, 2);
    EXPECT_NEAR(pixel[1], 85, 2);
    EXPECT_NEAR(pixel[2], 255, 2);
}
