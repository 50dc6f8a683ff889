/*
 * Tests TIOParamsVals: its defaults, SetDefaultParams with and without an owner that reports image
 * size and view resolution, and the copy of the program-wide LZW slots at construction. It also
 * covers ResetInfo, Assign against AssignCompression, and IEPixelsPerMetre. TFakeOwner's two flags
 * decide whether it has an answer to give.
 */
#include "formats/core/io_params.h"

#include <gtest/gtest.h>

namespace {

// Reports a 640 × 480 image only when HasImage is set, and a 96 × 72 view resolution only when
// HasView is set. The return value tells the caller whether the outputs were filled.
struct TFakeOwner : TIOParamsOwner {
    bool HasImage = false, HasView = false;
    bool ImageSize(int& w, int& h) const override
    {
        if (HasImage) { w = 640; h = 480; }
        return HasImage;
    }
    bool ViewResolution(int& x, int& y) const override
    {
        if (HasView) { x = 96; y = 72; }
        return HasView;
    }
};

// Does nothing; only its address is compared.
void FakeGifDecoder(TStream&, int, int, uint8_t*, bool) {}

}  // namespace

TEST(ParamsTest, DefaultsOfANewRecord)
{
    TIOParamsVals p;
    EXPECT_EQ(p.BitsPerSample, 8);
    EXPECT_EQ(p.SamplesPerPixel, 3);
    EXPECT_EQ(p.GifVersion, "GIF89a");
    EXPECT_EQ(p.JpegQuality, 80);
    EXPECT_EQ(p.BmpVersion, 1);
    EXPECT_EQ(p.IcoBackground, CreateRGB(255, 255, 255));
    EXPECT_EQ(p.IcoSizes[0], std::make_pair(64, 64));
    EXPECT_EQ(p.IcoSizes[1], std::make_pair(0, 0));
    EXPECT_EQ(p.IcoBitCounts[0], 8);
    EXPECT_EQ(p.IcoBitCounts[1], 0);
    EXPECT_GT(p.TgaDate, 45000.0);  // a date after 2023
}

TEST(ParamsTest, SetDefaultParamsTakesSizeAndResolutionOnlyFromOwner)
{
    TFakeOwner owner;
    TIOParamsVals p(&owner);
    p.Width = 11; p.Height = 12; p.DpiX = 13; p.DpiY = 14;
    p.JpegQuality = 5;
    p.FileName = "x.bmp";
    p.SetColorMap(std::vector<TRGB>(4).data(), 4);
    // With the owner reporting nothing, size and resolution keep their values, while encoding
    // settings, file name and colour map return to their defaults.
    p.SetDefaultParams();
    EXPECT_EQ(p.Width, 11);
    EXPECT_EQ(p.DpiY, 14);
    EXPECT_EQ(p.JpegQuality, 80);
    EXPECT_TRUE(p.FileName.empty());
    EXPECT_EQ(p.ColorMapCount, 0);

    owner.HasImage = true;
    // The owner's image size now replaces Width and Height, but DpiX stays until the owner also
    // reports a view resolution.
    p.SetDefaultParams();
    EXPECT_EQ(p.Width, 640);
    EXPECT_EQ(p.Height, 480);
    EXPECT_EQ(p.DpiX, 13);
    owner.HasView = true;
    p.SetDefaultParams();
    EXPECT_EQ(p.DpiX, 96);
    EXPECT_EQ(p.DpiY, 72);
}

TEST(ParamsTest, DefaultsCopyTheProgramWideLzwSlotsOfThatMoment)
{
    TIOParamsVals before;
    // Each record copies the global slots when it is constructed, so the record made earlier keeps
    // the null decompressor.
    IEGlobalLzwSlots().GifDecompressor = FakeGifDecoder;
    TIOParamsVals after;
    // Restored so that later tests see the default slots.
    IEGlobalLzwSlots().GifDecompressor = nullptr;
    EXPECT_EQ(before.GifLzwDecompressor, nullptr);
    EXPECT_EQ(after.GifLzwDecompressor, FakeGifDecoder);
}

TEST(ParamsTest, ResetInfoClearsReadInformationOnly)
{
    TIOParamsVals p;
    p.IptcInfo.push_back({2, 5, "t"});
    p.JpegMarkers.push_back({0xFE, {1}});
    p.Exif.HasExif = true;
    p.GifComments = {"c"};
    p.TiffPageName = "p";
    p.TgaAuthor = "a";
    p.PxmComments = {"x"};
    p.TiffCompression = 5;
    p.JpegQuality = 40;
    // Clears what a read filled in (IPTC, markers, Exif, comments, page name, author), while
    // encoding settings stay.
    p.ResetInfo();
    EXPECT_TRUE(p.IptcInfo.empty());
    EXPECT_TRUE(p.JpegMarkers.empty());
    EXPECT_FALSE(p.Exif.HasExif);
    EXPECT_TRUE(p.GifComments.empty());
    EXPECT_TRUE(p.TiffPageName.empty());
    EXPECT_TRUE(p.TgaAuthor.empty());
    EXPECT_TRUE(p.PxmComments.empty());
    EXPECT_EQ(p.TiffCompression, 5);
    EXPECT_EQ(p.JpegQuality, 40);
}

TEST(ParamsTest, AssignCopiesEverythingAssignCompressionOnlyEncoding)
{
    TIOParamsVals source;
    source.Width = 99;
    source.FileName = "a.tif";
    source.TiffCompression = 5;
    source.JpegProgressive = true;
    source.BmpCompression = 1;
    source.PngCompression = 9;
    source.GifInterlaced = true;
    source.TiffPageName = "page";
    source.SetColorMap(std::vector<TRGB>(3, CreateRGB(1, 2, 3)).data(), 3);

    TIOParamsVals full;
    // Assign copies everything, including file name, colour map and page name.
    full.Assign(source);
    EXPECT_EQ(full.Width, 99);
    EXPECT_EQ(full.FileName, "a.tif");
    EXPECT_EQ(full.ColorMapCount, 3);
    EXPECT_EQ(full.ColorMap[2], CreateRGB(1, 2, 3));
    EXPECT_EQ(full.TiffPageName, "page");

    TIOParamsVals encoding;
    // Copies only the compression and encoding options. Size, file name, page name and colour map
    // stay at their defaults.
    encoding.AssignCompression(source);
    EXPECT_EQ(encoding.TiffCompression, 5);
    EXPECT_TRUE(encoding.JpegProgressive);
    EXPECT_EQ(encoding.BmpCompression, 1);
    EXPECT_EQ(encoding.PngCompression, 9);
    EXPECT_TRUE(encoding.GifInterlaced);
    EXPECT_EQ(encoding.Width, 0);
    EXPECT_TRUE(encoding.FileName.empty());
    EXPECT_TRUE(encoding.TiffPageName.empty());
    EXPECT_EQ(encoding.ColorMapCount, 0);
}

// The header fields of BMP and PNG: no resolution gives 0, and a resolution no header can hold
// (a hostile file read back, a typed value) stops at the field's limit instead of overflowing.
TEST(ParamsTest, PixelsPerMetreOfAResolution)
{
    struct TCase { int Dpi; int32_t PixelsPerMetre; };
    // 300 dpi is 300 / 0.0254 ≈ 11811.02 pixels per metre, and dpi of zero or below gives 0.
    // 54546086 dpi is about 2147483700 pixels per metre, just past INT32_MAX, so it stops at
    // INT32_MAX.
    for (const TCase c : {TCase{300, 11811}, {72, 2835}, {0, 0}, {-5, 0}, {INT32_MAX, INT32_MAX}, {54546086, INT32_MAX}})
        EXPECT_EQ(IEPixelsPerMetre(c.Dpi), c.PixelsPerMetre) << c.Dpi;
}
