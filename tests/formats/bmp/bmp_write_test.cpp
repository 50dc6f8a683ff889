/*
 * Tests the BMP writer through the fixture's Encode and Decode helpers: the RLE4 and RLE8 row
 * encoders against hand-worked byte sequences, the header fields of each BmpVersion, palettes
 * built from the image's own colours, 1-bit sources, a stream that stops accepting bytes, and grey
 * images. Encode fills the params it is given, so tests read the chosen palette from p.ColorMap
 * after the call. They then decode the bytes to check the round trip.
 */
#include "formats/bmp/bmp_rle.h"

#include "bmp_fixture.h"

namespace {

// A w × h colour image whose pixel (x, y) is colors[(x + y) % colors.size()].
void Pattern(TIEBitmap& b, int w, int h, const std::vector<TRGB>& colors)
{
    b.Allocate(w, h, ipf24RGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) SetPixel(b, x, y, colors[size_t(x + y) % colors.size()]);
}

// Encodes one row; nibbles selects the 4-bit encoder. The buffer of ten bytes per pixel plus two
// is a generous bound, cut afterwards to the byte count the encoder returns.
std::vector<uint8_t> Rle(bool nibbles, const std::vector<uint8_t>& p)
{
    std::vector<uint8_t> out(p.size() * 10 + 2);
    out.resize(size_t(nibbles ? EncodeRle4Row(p.data(), int(p.size()), out.data())
                              : EncodeRle8Row(p.data(), int(p.size()), out.data())));
    return out;
}

}  // namespace

TEST(BmpWriteTest, RowEncoders)
{
    struct Case { bool nibbles; std::vector<uint8_t> in, out; };
    // Worked rows. Five nibbles use absolute mode 00 05, packed AB CD E0, one zero pad to an even
    // length, then 00 00 to end the line. The pair 7, 8 becomes two one-pixel runs at 8 bits but a
    // single two-pixel run alternating 7 and 8 at 4 bits. Three different pixels use absolute mode
    // plus a pad. The row 5, 5, 5, 1 becomes a run of three and a run of one.
    const std::vector<Case> cases = {
        {true, {0xA, 0xB, 0xC, 0xD, 0xE}, {0x00, 0x05, 0xAB, 0xCD, 0xE0, 0x00, 0x00, 0x00}},
        {false, {7}, {0x01, 7, 0, 0}},
        {false, {7, 8}, {0x01, 7, 0x01, 8, 0, 0}},
        {true, {7, 8}, {0x02, 0x78, 0, 0}},
        {false, {1, 2, 3}, {0x00, 3, 1, 2, 3, 0, 0, 0}},
        {false, {5, 5, 5, 1}, {3, 5, 0x01, 1, 0, 0}},
        {true, {3, 3}, {2, 0x33, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(Rle(c.nibbles, c.in), c.out);
    // 300 equal pixels: a run of 255 and one of 45.
    EXPECT_EQ(Rle(false, std::vector<uint8_t>(300, 4)), (std::vector<uint8_t>{255, 4, 45, 4, 0, 0}));
    // Long literal stretches split at 255.
    std::vector<uint8_t> alternating(300);
    for (size_t i = 0; i < alternating.size(); ++i) alternating[i] = uint8_t(1 + i % 2);
    const std::vector<uint8_t> encoded = Rle(false, alternating);
    // The stretch is flushed once it exceeds 255: 255 literals, then the 256th alone, then 44.
    ASSERT_EQ(encoded.size(), 2 + 255 + 1 + 2 + 2 + 44 + 2u);
    // The literal count of the first absolute stretch.
    EXPECT_EQ(encoded[1], 255);
    // Bytes 0-1 are the header, 2-256 the literals and 257 the pad, so byte 258 is the run count
    // of the lone 256th pixel.
    EXPECT_EQ(encoded[258], 1);
    // Byte 259 is that run's index, 260 the escape, and 261 the count of the last stretch.
    EXPECT_EQ(encoded[261], 44);
}

TEST(BmpWriteTest, HeadersOfTheThreeForms)
{
    TIEBitmap b;
    Pattern(b, 3, 2, {kRed, kWhite, CreateRGB(1, 2, 3)});
    struct Case { uint8_t version; uint32_t headerSize; };
    // BmpVersion 0 and 1 give the 40-byte header, 2 the 12-byte OS/2 header, and 3 a 64-byte
    // header.
    for (Case c : {Case{0, 40}, Case{1, 40}, Case{2, 12}, Case{3, 64}}) {
        TIOParamsVals p;
        p.BmpVersion = c.version;
        p.DpiX = 300;
        p.DpiY = 72;
        const std::vector<uint8_t> f = Encode(b, p);
        ASSERT_FALSE(f.empty());
        // Offset 2 is the file size and 14 the info header size. Offset 10 is the pixel offset,
        // which equals 14 plus the header because 24-bit output has no palette.
        EXPECT_EQ(LE32(f, 2), f.size());
        EXPECT_EQ(LE32(f, 14), c.headerSize);
        EXPECT_EQ(LE32(f, 10), 14 + c.headerSize);
        // The 12-byte header holds 16-bit width, height and planes, so its bit count sits at 24,
        // and none of the later fields exist. This form is not decoded back here.
        if (c.headerSize == 12) {
            EXPECT_EQ(LE16(f, 24), 24);
            continue;
        }
        EXPECT_EQ(LE16(f, 28), 24);
        EXPECT_EQ(LE32(f, 34), f.size() - 14 - c.headerSize);  // image size
        // 300 dpi and 72 dpi in pixels per metre: dpi / 0.0254, rounded.
        EXPECT_EQ(LE32(f, 38), 11811u);
        EXPECT_EQ(LE32(f, 42), 2835u);
        EXPECT_EQ(LE32(f, 46), 0u);         // colours used
        EXPECT_EQ(LE32(f, 50), 16777216u);  // important colours
        TIEBitmap back;
        TIOParamsVals q;
        ASSERT_FALSE(Decode(f, back, q));
        EXPECT_EQ(Pixel(back, 2, 1), Pixel(b, 2, 1));
        // The resolution survives the round trip through pixels per metre.
        EXPECT_EQ(q.DpiX, 300);
    }
}

TEST(BmpWriteTest, PaletteOutputRoundTripsWithFirstMetColours)
{
    const std::vector<TRGB> colors = {kRed, kWhite, CreateRGB(0, 128, 0), CreateRGB(9, 9, 200), kBlack};
    TIEBitmap b;
    // A width of 301 makes 8-bit rows longer than one 255-pixel run and leaves 3 bytes of padding
    // per 8-bit row.
    Pattern(b, 301, 3, colors);
    struct Case { int bits; uint8_t compression; uint8_t version; uint32_t fileCompression; };
    // fileCompression is the value expected at offset 30: 0 for plain rows, 2 for 4-bit RLE, 1 for
    // 8-bit RLE. The OS/2 case asks for compression but is written plain.
    for (Case c : {Case{4, 0, 1, 0}, Case{4, 1, 1, 2}, Case{8, 0, 1, 0}, Case{8, 1, 1, 1}, Case{8, 1, 2, 0}}) {
        TIOParamsVals p;
        p.BitsPerSample = c.bits;
        p.SamplesPerPixel = 1;
        p.BmpCompression = c.compression;
        p.BmpVersion = c.version;
        const std::vector<uint8_t> f = Encode(b, p);
        ASSERT_FALSE(f.empty());
        // The palette is padded to the full 2^bits entries.
        ASSERT_EQ(p.ColorMapCount, 1 << c.bits);
        // Entries come in first-met order. With (x + y) % 5, the top row meets the colours in list
        // order.
        for (size_t i = 0; i < colors.size(); ++i) EXPECT_EQ(p.ColorMap[i], colors[i]);
        // Entries past the image's colours are black.
        EXPECT_EQ(p.ColorMap[5], kBlack);
        if (c.version == 2) {
            // OS/2 files never run-length code; 3-byte entries, no end-of-bitmap escape.
            EXPECT_EQ(LE32(f, 10), 14 + 12 + 3u * 256);
            // 301 8-bit pixels pad to 304 bytes per row, and there are three rows.
            EXPECT_EQ(f.size(), 14 + 12 + 3u * 256 + 3 * 304);
        } else {
            EXPECT_EQ(LE32(f, 30), c.fileCompression);
            if (c.compression) {
                // Run-length data ends with 00 00 (end of line), then 00 01 (end of bitmap).
                EXPECT_EQ(std::vector<uint8_t>(f.end() - 4, f.end()), (std::vector<uint8_t>{0, 0, 0, 1}));
            }
        }
        TIEBitmap back;
        TIOParamsVals q;
        ASSERT_FALSE(Decode(f, back, q));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 301; ++x) ASSERT_EQ(Pixel(back, x, y), Pixel(b, x, y)) << c.bits << " " << x << "," << y;
    }
}

TEST(BmpWriteTest, TwoColourImagesKeepTheirColoursDarkerFirst)
{
    // Brightness 3 and 2.5, which rounds to 2: the second is the darker one.
    const TRGB three = CreateRGB(0, 4, 2), twoAndAHalf = CreateRGB(4, 2, 3);
    struct Case { TRGB first, second; TRGB entry0; uint8_t topRow; };
    // Top rows alternate first, second, first, second, first. With red as entry 0, red first gives
    // bits 0,1,0,1,0 = 0x50; white first gives 1,0,1,0,1 = 0xA8. f.size() - 4 is the start of the
    // last file row, because 5 bits pad to 4 bytes.
    for (const Case& c : {Case{kRed, kWhite, kRed, 0x50}, Case{kWhite, kRed, kRed, 0xA8},
                          Case{three, twoAndAHalf, twoAndAHalf, 0xA8}}) {
        TIEBitmap b;
        Pattern(b, 5, 2, {c.first, c.second});
        TIOParamsVals p;
        p.BitsPerSample = 1;
        const std::vector<uint8_t> f = Encode(b, p);
        ASSERT_EQ(p.ColorMapCount, 2);
        EXPECT_EQ(p.ColorMap[0], c.entry0);
        EXPECT_EQ(p.ColorMap[1], c.entry0 == c.first ? c.second : c.first);
        EXPECT_EQ(b.PixelFormat(), ipf24RGB) << "the caller's image must stay as it was";
        // Top row (last in the file): pixels of entry 0 are 0 bits.
        EXPECT_EQ(f[f.size() - 4], c.topRow);
    }
}

TEST(BmpWriteTest, OneBitSources)
{
    TIEBitmap bits;
    bits.Allocate(8, 1, ipf1Bit);
    bits.ScanLine(0)[0] = 0xC3;
    TIOParamsVals p;
    p.BitsPerSample = 1;
    std::vector<uint8_t> f = Encode(bits, p);
    // A 1-bit source is written with a black, white table and its bits unchanged.
    EXPECT_EQ(p.ColorMap, (std::vector<TRGB>{kBlack, kWhite}));
    // LE32(f, 10) is the pixel offset, so this reads the first pixel byte.
    EXPECT_EQ(f[LE32(f, 10)], 0xC3);

    // Many colours: thresholded copy, black and white table.
    TIEBitmap many;
    Pattern(many, 4, 1, {kBlack, CreateRGB(40, 40, 40), CreateRGB(200, 200, 200), kWhite});
    f = Encode(many, p);
    EXPECT_EQ(p.ColorMap, (std::vector<TRGB>{kBlack, kWhite}));
    // 0x30 sets bits for pixels 2 and 3 only: grey 40 falls to black, while grey 200 and white go
    // to white.
    EXPECT_EQ(f[LE32(f, 10)], 0x30);
    EXPECT_EQ(many.PixelFormat(), ipf24RGB);

    // A 1-bit image written as 24 bits.
    TIOParamsVals rgb;
    // Default params (8 bits, 3 samples) write 24-bit pixels.
    f = Encode(bits, rgb);
    EXPECT_EQ(LE16(f, 28), 24);
    TIEBitmap back;
    // rgb is reused as the decode's output params.
    ASSERT_FALSE(Decode(f, back, rgb));
    // 0xC3 has pixel 0 set, so white, and pixel 2 clear, so black.
    EXPECT_EQ(Pixel(back, 0, 0), kWhite);
    EXPECT_EQ(Pixel(back, 2, 0), kBlack);
}

TEST(BmpWriteTest, ShortWriteKeepsPlaceholderHeaders)
{
    // A stream that accepts only its first 100 bytes.
    struct TShortStream : TMemoryStream {
        int64_t Write(const void* b, int64_t n) override
        {
            // Room left before byte 100. Writes past it are cut short and return fewer bytes than
            // asked.
            const int64_t room = std::max<int64_t>(0, 100 - Position());
            return TMemoryStream::Write(b, std::min(n, room));
        }
    } s;
    TIEBitmap b;
    // 50 × 50 pixels at 24 bits is far more than 100 bytes, so the pixel writes come up short.
    Pattern(b, 50, 50, {kRed, kWhite, kBlack});
    TIOParamsVals p;
    TTestProgress progress;
    WriteBmp({s, b, p, progress});
    // A short write must be reported through the progress record.
    EXPECT_TRUE(progress.Aborting);
    // The file size and bit count are still zero: the header written first is not filled in once
    // writing has failed.
    EXPECT_EQ(LE32(s.Bytes(), 2), 0u);
    EXPECT_EQ(LE16(s.Bytes(), 28), 0u);
}

TEST(BmpWriteTest, GreyImageGetsTheGreyRampAsPalette)
{
    // 256 greys in reverse, so that index = grey value is not the same as first-met order.
    TIEBitmap b;
    b.Allocate(256, 1, ipf24RGB);
    for (int x = 0; x < 256; ++x) SetPixel(b, x, 0, CreateRGB(uint8_t(255 - x), uint8_t(255 - x), uint8_t(255 - x)));
    TIOParamsVals p;
    p.BitsPerSample = 8;
    p.SamplesPerPixel = 1;
    const std::vector<uint8_t> f = Encode(b, p);
    ASSERT_EQ(LE16(f, 28), 8);
    for (int i = 0; i < 256; ++i) {
        // Palette entries are 4 bytes (blue, green, red, reserved) after 54 bytes of headers.
        // Entry i must be grey i, so its blue and red bytes both equal i.
        ASSERT_EQ(f[54 + 4 * size_t(i)], i) << i;
        ASSERT_EQ(f[54 + 4 * size_t(i) + 2], i) << i;
    }
    const size_t pixels = LE32(f, 10);
    // Each pixel's index is its grey value, not its first-met position: x = 0 holds grey 255.
    for (int x = 0; x < 256; ++x) ASSERT_EQ(f[pixels + size_t(x)], 255 - x) << x;
}
