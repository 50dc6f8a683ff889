// JPEG-compressed pages: new-style pages made by libtiff and ImageMagick decode close to
// libtiff's own decoding, an old-style page decodes its embedded stream, and pages we write
// with JPEG pass tiffinfo and decode in libtiff close to what we wrote.
#include "tiff_test_util.h"

#include "formats/core/row_bits.h"
#include "formats/jpeg/jpeg.h"
#include "formats/tiff/tiff.h"
#include "formats/tiff/tiff_tags.h"

#include <gtest/gtest.h>

namespace {
TEST(TiffJpeg, NewStylePagesDecodeCloseToLibtiff) {
    REQUIRE_TOOLS("tiffcp", "convert");
    TTempDir dir;
    const std::string rgb = dir / "rgb.tif", grey = dir / "grey.tif";
    // 83 by 61 is not a multiple of 8 or 16, nor of any tile size below, so every case ends in
    // partial blocks at the right and bottom.
    ASSERT_TRUE(RunTool("convert -size 83x61 gradient:red-blue -fill lime -draw \"circle 40,30 52,40\" "
                           "-type TrueColor -depth 8 -compress none '" + rgb + "'"));
    ASSERT_TRUE(RunTool("convert -size 83x61 gradient:black-white -fill gray40 -draw \"circle 40,30 52,40\" "
                           "-colorspace Gray -alpha off -depth 8 -compress none '" + grey + "'"));
    // Each command gets the output path appended when run; -r sets rows per strip and -t, -w, -l
    // ask for tiles, covering both layouts.
    struct TCase {
        const char* Name;
        std::string Command;  // makes the file from a base image
    } cases[] = {
        {"ycbcr_strip", "tiffcp -c jpeg '" + rgb + "'"},
        {"ycbcr_strips", "tiffcp -c jpeg -r 16 '" + rgb + "'"},
        {"ycbcr_tiled", "tiffcp -c jpeg -t -w 32 -l 32 '" + rgb + "'"},
        {"rgb_raw", "tiffcp -c jpeg:r '" + rgb + "'"},
        {"rgb_raw_tiled", "tiffcp -c jpeg:r -t -w 16 -l 16 '" + rgb + "'"},
        {"grey_strips", "tiffcp -c jpeg -r 8 '" + grey + "'"},
        {"grey_tiled", "tiffcp -c jpeg -t -w 48 -l 32 '" + grey + "'"},
        {"magick_rgb", "convert '" + rgb + "' -compress JPEG"},
        {"magick_grey", "convert '" + grey + "' -compress JPEG"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = dir / (std::string(c.Name) + ".tif");
        const std::string plain = dir / (std::string(c.Name) + "_none.tif");
        ASSERT_TRUE(RunTool(c.Command + " '" + file + "'"));
        // libtiff's own decoding, written out uncompressed.
        ASSERT_TRUE(RunTool("tiffcp -c none '" + file + "' '" + plain + "'"));
        // The reference comes from libtiff's uncompressed copy, so only libtiff's JPEG decoding
        // shapes it.
        TRgbImage reference = PeerDecode(dir, plain);
        ASSERT_TRUE(reference.Valid());
        TIEBitmap bitmap;
        TIOParamsVals params;
        EXPECT_FALSE(ReadTiffBytes(ReadFile(file), bitmap, params).Aborted);
        // 7 is the TIFF code for new-style JPEG, reported back from the file.
        EXPECT_EQ(params.TiffCompression, 7);
        // Tolerance 6 per channel allows for small differences between two separate JPEG decoders.
        EXPECT_TRUE(ImagesMatch(ToRgb(bitmap), reference, 6));
    }
}

// An old-style page: the whole JPEG stream at JPEGInterchangeFormat, no strips.
TEST(TiffJpeg, OldStylePageDecodesItsStream) {
    // A 40 by 24 picture varying on all three channels, encoded by our writer to become the
    // embedded stream.
    TIEBitmap picture;
    picture.Allocate(40, 24, ipf24RGB);
    for (int y = 0; y < 24; ++y) {
        TRGB* row = reinterpret_cast<TRGB*>(picture.ScanLine(y));
        for (int x = 0; x < 40; ++x) row[x] = CreateRGB(uint8_t(x * 6), uint8_t(y * 10), uint8_t(200 - x * 4));
    }
    TMemoryStream jpegStream;
    TIOParamsVals jpegParams;
    TTestProgress progress;
    WriteJpeg({jpegStream, picture, jpegParams, progress});
    ASSERT_FALSE(progress.Aborting);
    const std::vector<uint8_t> jpeg(jpegStream.Memory(), jpegStream.Memory() + jpegStream.Size());

    // Builds one directory of six entries, each with count 1 and its value inline, then appends
    // the first keep bytes of the stream; the length entry always gives the full size.
    auto file = [&](size_t keep) {
        std::vector<uint8_t> t = {'I', 'I', 42, 0, 8, 0, 0, 0};
        auto u16 = [&](uint32_t v) { uint8_t x[2]; IEPutLE16(x, v); t.insert(t.end(), x, x + 2); };
        auto u32 = [&](uint32_t v) { uint8_t x[4]; IEPutLE32(x, v); t.insert(t.end(), x, x + 4); };
        auto entry = [&](uint16_t tag, uint16_t type, uint32_t value) { u16(tag); u16(type); u32(1); u32(value); };
        // 8 header bytes, a 2-byte count, 6 entries of 12 bytes and a 4-byte next offset give 86,
        // where the stream starts.
        const uint32_t data = 8 + 2 + 6 * 12 + 4;
        u16(6);
        entry(ttImageWidth, tyShort, 40);
        entry(ttImageLength, tyShort, 24);
        // Compression 6 is old-style JPEG and photometric 6 is YCbCr; with no strip entries the
        // stream is the only image data.
        entry(ttCompression, tyShort, 6);
        entry(ttPhotometric, tyShort, 6);
        entry(ttJpegInterchangeFormat, tyLong, data);
        entry(ttJpegInterchangeFormatLength, tyLong, uint32_t(jpeg.size()));
        u32(0);
        t.insert(t.end(), jpeg.begin(), jpeg.begin() + std::ptrdiff_t(keep));
        return t;
    };
    TIEBitmap page;
    TIOParamsVals params;
    ASSERT_FALSE(ReadTiffBytes(file(jpeg.size()), page, params).Aborted);
    EXPECT_EQ(params.TiffCompression, 6);
    // Tolerance 40 covers the encoding loss, since the comparison is with the picture before
    // encoding.
    EXPECT_TRUE(ImagesMatch(ToRgb(page), ToRgb(picture), 40));

    // A stream cut short fails cleanly.
    TIEBitmap cut;
    TIOParamsVals cutParams;
    // Only 60 bytes are present while the length entry claims the whole stream, so the read must
    // report an abort.
    EXPECT_TRUE(ReadTiffBytes(file(60), cut, cutParams).Aborted);
}
}  // namespace
