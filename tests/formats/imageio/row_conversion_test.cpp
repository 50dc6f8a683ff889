/*
 * Tests IEConvertRows, which converts a file row by row, against loading and saving the whole
 * image with TImageIO. TSources writes each kind of input once per test. LoadAndSave applies the
 * same adjustment that the row conversion receives. Supported pairs must return Done, write
 * exactly the bytes the whole-image path writes, and record the input name in the params. Cases
 * that need the whole image must return NotStreamed, write nothing, and leave the params as they
 * were.
 */
#include "formats/imageio/image_io.h"
#include "formats/imageio/row_conversion.h"
#include "tests/support/peer_tools.h"

#include <gtest/gtest.h>

using namespace test_support;

namespace {

// The record a conversion applies once the header is read, as numerak-convert's --set does.
using TAdjust = std::function<void(TIOParamsVals&)>;

// What loading and saving the whole image writes.
std::vector<uint8_t> LoadAndSave(const std::string& input, const std::string& output, const TAdjust& adjust)
{
    // The adjustment runs before loading so that reading options such as JpegScale reach the
    // reader. It runs again before saving so that writing options override whatever loading put
    // into Params.
    TImageIO io;
    adjust(io.Params);
    io.LoadFromFile(input);
    EXPECT_FALSE(io.Aborting) << input;
    adjust(io.Params);
    io.SaveToFile(output);
    EXPECT_FALSE(io.Aborting) << output;
    return ReadFile(output);
}

// Source files of each kind a row source reads, written once per test.
struct TSources {
    TTempDir Dir;
    std::string Pixmap, Greymap, DeepPixmap, Jpeg, GreyJpeg;
    // Rows enough for the reading thread to go round its batches several times; and the same
    // file cut short, whose missing rows are black.
    std::string LargePixmap, CutPixmap;

    TSources()
    {
        // The grey map keeps the first sample of each RGB triple. The deep map scales each sample
        // to 0..1000 and stores it as two bytes, high byte first; for example, 255 becomes 1000,
        // stored as 0x03 0xE8.
        const TRgbImage pattern = Pattern(37, 23);
        Pixmap = Dir / "colour.ppm";
        WritePpm(Pixmap, pattern);
        std::string grey = "P5\n# grey\n37 23\n255\n", deep = "P6 37 23 1000\n";
        for (size_t i = 0; i < pattern.rgb.size(); ++i) {
            if (i % 3 == 0) grey += char(pattern.rgb[i]);
            const int sample = pattern.rgb[i] * 1000 / 255;
            deep += char(sample >> 8);
            deep += char(sample & 0xFF);
        }
        Greymap = Dir.Write("grey.pgm", grey);
        DeepPixmap = Dir.Write("deep.ppm", deep);
        TImageIO io;
        io.LoadFromFile(Pixmap);
        // A COM marker (0xFE) and 150 dpi are put into the colour JPEG, so the conversions have
        // metadata to carry.
        io.Params.JpegMarkers.push_back({0xFE, {'n', 'o', 't', 'e'}});
        io.Params.DpiX = io.Params.DpiY = 150;
        Jpeg = Dir / "colour.jpg";
        io.SaveToFile(Jpeg);
        io.LoadFromFile(Greymap);
        GreyJpeg = Dir / "grey.jpg";
        // JpegColorSpace 1 writes the grey JPEG as greyscale; the convert test pairs this value
        // with cjpeg's -grayscale.
        io.Params.JpegColorSpace = 1;
        io.SaveToFile(GreyJpeg);
        LargePixmap = Dir / "large.ppm";
        WritePpm(LargePixmap, Pattern(3000, 400));
        std::vector<uint8_t> cut = ReadFile(LargePixmap);
        // The file keeps half its bytes plus 77, so it ends well before its last row.
        cut.resize(cut.size() / 2 + 77);
        CutPixmap = Dir / "cut.ppm";
        WriteFile(CutPixmap, cut);
    }
};

}  // namespace

TEST(RowConversionTest, WritesWhatLoadingAndSavingWrites)
{
    TSources s;
    const TAdjust none = [](TIOParamsVals&) {};
    const TAdjust quality = [](TIOParamsVals& p) { p.JpegQuality = 40; };
    const TAdjust cmyk = [](TIOParamsVals& p) { p.JpegColorSpace = 3; };
    const TAdjust halfSize = [](TIOParamsVals& p) { p.JpegScale = 2; };
    struct Case { std::string input; const char* output; TAdjust adjust; };
    for (const Case& c : {Case{s.Pixmap, "a.jpg", quality}, Case{s.Pixmap, "b.ppm", none},
                          Case{s.Greymap, "c.jpg", none}, Case{s.DeepPixmap, "d.jpg", none},
                          Case{s.DeepPixmap, "e.ppm", none}, Case{s.Jpeg, "f.ppm", none},
                          Case{s.Jpeg, "g.jpg", cmyk}, Case{s.Jpeg, "h.jpg", halfSize},
                          Case{s.GreyJpeg, "i.jpg", none}, Case{s.LargePixmap, "j.jpg", none},
                          Case{s.LargePixmap, "k.ppm", none}, Case{s.CutPixmap, "l.ppm", none}}) {
        // The reference output gets a "whole-" prefix so it does not collide with the
        // row-converted file.
        const std::vector<uint8_t> expected = LoadAndSave(c.input, s.Dir / ("whole-" + std::string(c.output)), c.adjust);
        TIOParamsVals params;
        // The params passed in are adjusted first, as a caller setting them from --set would do.
        c.adjust(params);
        ASSERT_EQ(IEConvertRows(c.input, s.Dir / c.output, params, c.adjust), TRowConversion::Done) << c.output;
        EXPECT_EQ(ReadFile(s.Dir / c.output), expected) << c.input << " -> " << c.output;
        // The conversion records the input name in params.FileName.
        EXPECT_EQ(params.FileName, c.input);
    }
}

// Whatever needs the whole image, or a format without rows, is left to loading and saving, and
// nothing is written meanwhile.
TEST(RowConversionTest, DeclinesWhatNeedsTheWholeImage)
{
    TSources s;
    TImageIO io;
    io.LoadFromFile(s.Pixmap);
    io.Params.JpegProgressive = true;
    const std::string progressive = s.Dir / "progressive.jpg";
    io.SaveToFile(progressive);
    const TAdjust none = [](TIOParamsVals&) {};
    const TAdjust oneSample = [](TIOParamsVals& p) { p.SamplesPerPixel = 1; };
    struct Case { std::string input; const char* output; TAdjust adjust; };
    // The declined cases are: a progressive source, a PPM forced to one sample, a grey JPEG
    // written as PGM, PNG output, a PNG input name, and an http name.
    for (const Case& c : {Case{progressive, "a.ppm", none}, Case{s.Pixmap, "b.ppm", oneSample},
                          Case{s.GreyJpeg, "c.pgm", none}, Case{s.Pixmap, "d.png", none},
                          Case{s.Dir / "a.png", "e.jpg", none}, Case{"http://localhost/a.jpg", "f.ppm", none}}) {
        const size_t files = s.Dir.Count();
        TIOParamsVals params;
        params.JpegQuality = 33;
        EXPECT_EQ(IEConvertRows(c.input, s.Dir / c.output, params, c.adjust), TRowConversion::NotStreamed) << c.output;
        // An unchanged file count shows that no partial output was left behind.
        EXPECT_EQ(s.Dir.Count(), files) << c.output;
        EXPECT_EQ(params.JpegQuality, 33);
        EXPECT_TRUE(params.FileName.empty());
    }
}
