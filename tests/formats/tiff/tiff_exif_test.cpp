// EXIF blocks as cameras write them: a TIFF structure whose first directory holds metadata only
// and whose second carries the thumbnail as an embedded JPEG stream.
#include "tiff_test_util.h"

#include "formats/core/row_bits.h"
#include "formats/imageio/jpeg_metadata.h"
#include "formats/jpeg/jpeg.h"
#include "formats/tiff/tiff_tags.h"

#include <gtest/gtest.h>

namespace {
// Encodes a w by h gradient with our own JPEG writer and returns the bytes. Red rises 12 per
// column and green 16 per row, so a pixel can be predicted: column 15, row 10 gives red 180 and
// green 160.
std::vector<uint8_t> ThumbnailJpeg(int w, int h) {
    TIEBitmap picture;
    picture.Allocate(w, h, ipf24RGB);
    for (int y = 0; y < h; ++y) {
        TRGB* row = reinterpret_cast<TRGB*>(picture.ScanLine(y));
        for (int x = 0; x < w; ++x) row[x] = CreateRGB(uint8_t(x * 12), uint8_t(y * 16), 128);
    }
    TMemoryStream stream;
    TIOParamsVals params;
    TTestProgress progress;
    WriteJpeg({stream, picture, params, progress});
    return std::vector<uint8_t>(stream.Memory(), stream.Memory() + stream.Size());
}

// "Exif\0\0", then IFD0 (resolution and a make, no image) and IFD1 (old-style JPEG thumbnail
// without a size of its own).
std::vector<uint8_t> CameraExifBlock(const std::vector<uint8_t>& jpeg) {
    std::vector<uint8_t> b = {'E', 'x', 'i', 'f', 0, 0};
    // Little-endian TIFF header with IFD0 at offset 8; every offset below counts from here, not
    // from the six-byte prefix in b.
    std::vector<uint8_t> t = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto u16 = [&](uint32_t v) { uint8_t x[2]; IEPutLE16(x, v); t.insert(t.end(), x, x + 2); };
    auto u32 = [&](uint32_t v) { uint8_t x[4]; IEPutLE32(x, v); t.insert(t.end(), x, x + 4); };
    auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        u16(tag); u16(type); u32(count); u32(value);
    };
    // 8 header bytes, a 2-byte count, 3 entries of 12 bytes and a 4-byte next offset put IFD1 at
    // 50; the same again puts the data area at 92.
    const uint32_t ifd1 = 8 + 2 + 3 * 12 + 4;
    const uint32_t data = ifd1 + 2 + 3 * 12 + 4;
    u16(3);
    entry(ttMake, tyAscii, 6, data);
    entry(ttXResolution, tyRational, 1, data + 6);
    entry(ttResolutionUnit, tyShort, 1, 2);
    u32(ifd1);
    u16(3);
    entry(ttCompression, tyShort, 1, 6);
    // Make takes 6 bytes at 92 and the rational 8 at 98, so the stream begins at 106, data + 14.
    entry(ttJpegInterchangeFormat, tyLong, 1, data + 14);
    // Gives the full stream length even when the test later cuts the block short, so the cut case
    // claims bytes that are not there.
    entry(ttJpegInterchangeFormatLength, tyLong, 1, uint32_t(jpeg.size()));
    u32(0);
    // Length 6 keeps the terminating zero, matching the Make entry's count.
    for (char c : std::string("Canon", 6)) t.push_back(uint8_t(c));
    u32(180); u32(1);
    t.insert(t.end(), jpeg.begin(), jpeg.end());
    b.insert(b.end(), t.begin(), t.end());
    return b;
}

TEST(TiffExif, CameraBlockGivesMetadataAndThumbnail) {
    const std::vector<uint8_t> jpeg = ThumbnailJpeg(20, 14);
    struct TCase {
        const char* Name;
        size_t JpegBytes;  // of the thumbnail stream kept in the block
        bool Thumbnail;
    } cases[] = {{"whole", jpeg.size(), true}, {"thumbnail cut short", 40, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> block = CameraExifBlock(jpeg);
        // The stream is last in the block, so shrinking the vector cuts only the thumbnail.
        block.resize(block.size() - jpeg.size() + c.JpegBytes);
        TIOParamsVals params;
        // APP1, the JPEG segment that carries EXIF.
        params.JpegMarkers = {{0xE1, block}};
        DecodeJpegMetadata(params);
        EXPECT_TRUE(params.Exif.HasExif);
        EXPECT_EQ(params.Exif.Strings["ExifMake"], "Canon");
        EXPECT_DOUBLE_EQ(params.Exif.Rationals["ExifXResolution"], 180.0);
        // The IFD0 metadata is checked above in both cases; only the thumbnail may be lost.
        ASSERT_EQ(params.Exif.ExifThumbnail != nullptr, c.Thumbnail);
        if (!c.Thumbnail) continue;
        const TIEBitmap& thumb = *params.Exif.ExifThumbnail;
        ASSERT_EQ(thumb.Width(), 20);
        ASSERT_EQ(thumb.Height(), 14);
        const TRGB px = reinterpret_cast<const TRGB*>(thumb.ScanLine(10))[15];
        EXPECT_NEAR(px.r, 15 * 12, 12);
        EXPECT_NEAR(px.g, 10 * 16, 12);
    }
}

// Outside EXIF blocks a page without a size is still refused.
TEST(TiffExif, SizelessPageIsRefusedInAFile) {
    std::vector<uint8_t> block = CameraExifBlock(ThumbnailJpeg(8, 8));
    // Dropping the six-byte prefix puts the TIFF header at offset 0, so the directory offsets
    // become file offsets.
    std::vector<uint8_t> file(block.begin() + 6, block.end());
    TIEBitmap bitmap;
    TIOParamsVals params;
    EXPECT_TRUE(ReadTiffBytes(file, bitmap, params, true).Aborted);
}
}  // namespace
