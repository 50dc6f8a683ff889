/*
 * Builds BMP streams with the fixture's MakeBmp, decodes them through Decode, and checks the
 * resulting bitmap and TIOParamsVals. The cases cover the header sizes and the version each one
 * reports, palette lengths, 1-bit palettes, row order, resolution, 16- and 32-bit bit fields, RLE8
 * and RLE4 clipping, and pixel offsets that point into the palette. The rejection cases expect
 * Decode to return the abort flag and leave a bitmap allocated beforehand untouched. A separate
 * test reads parameters only and aborts from the progress callback.
 */
#include "bmp_fixture.h"

TEST(BmpReadTest, HeaderFormsSetVersionAndPaletteAfterHeader)
{
    // A 1 × 1 8-bit image of palette entry 1, under every header size.
    struct Case { uint32_t headerSize; uint8_t version; };
    // Header size selects the version reported: 12 gives 2, 40 gives 1, 64 gives 3, and 108 or 124
    // give 0.
    for (Case c : {Case{12, 2}, Case{40, 1}, Case{64, 3}, Case{108, 0}, Case{124, 0}}) {
        TBmpSpec s;
        s.HeaderSize = c.headerSize;
        s.Width = s.Height = 1;
        s.BitCount = 8;
        s.Palette.assign(256, kBlack);
        s.Palette[1] = CreateRGB(10, 20, 30);
        // A single 8-bit pixel is padded to a 4-byte row.
        s.Pixels = {1, 0, 0, 0};
        TIEBitmap b;
        TIOParamsVals p;
        ASSERT_FALSE(Decode(MakeBmp(s), b, p)) << c.headerSize;
        EXPECT_EQ(p.BmpVersion, c.version) << c.headerSize;
        EXPECT_EQ(p.ColorMapCount, 256);
        // The bitmap holds the palette colour itself, while the parameters still describe 8-bit,
        // single-sample data.
        EXPECT_EQ(Pixel(b, 0, 0), CreateRGB(10, 20, 30)) << c.headerSize;
        EXPECT_EQ(p.BitsPerSample, 8);
        EXPECT_EQ(p.SamplesPerPixel, 1);
    }
}

TEST(BmpReadTest, ColoursUsedAboveTheLimitMeansAFullPalette)
{
    // Both 0 and 300, which is more than 2^8, must give the full 256-entry palette.
    for (uint32_t used : {0u, 300u}) {
        TBmpSpec s;
        s.Width = s.Height = 1;
        s.BitCount = 8;
        s.ColorsUsed = used;
        s.Palette.assign(256, kBlack);
        s.Palette[255] = kRed;
        s.Pixels = {255, 0, 0, 0};
        TIEBitmap b;
        TIOParamsVals p;
        ASSERT_FALSE(Decode(MakeBmp(s), b, p));
        EXPECT_EQ(p.ColorMapCount, 256) << used;
        EXPECT_EQ(Pixel(b, 0, 0), kRed) << used;
    }
}

TEST(BmpReadTest, OneBitPalettes)
{
    // Row 0b1010_0000: with (white, black) a set bit is black in the file.
    struct Case { TRGB entry0, entry1; bool firstWhite; };
    for (Case c : {Case{kBlack, kWhite, true}, Case{kWhite, kBlack, false}, Case{kRed, CreateRGB(0, 0, 255), true}}) {
        TBmpSpec s;
        s.Width = 4;
        s.Height = 1;
        s.BitCount = 1;
        s.Palette = {c.entry0, c.entry1};
        // 0xA0 sets the bits of pixels 0 and 2. With (black, white), pixel 0 uses entry 1 and
        // comes out white; with (white, black), it comes out black.
        s.Pixels = {0xA0, 0, 0, 0};
        TIEBitmap b;
        TIOParamsVals p;
        ASSERT_FALSE(Decode(MakeBmp(s), b, p));
        // Even the red and blue pair loads as 1-bit, with the set bit (the blue entry) expected as
        // the white value.
        ASSERT_EQ(b.PixelFormat(), ipf1Bit);
        EXPECT_EQ(IEGetBit(b.ScanLine(0), 0), c.firstWhite);
        EXPECT_EQ(IEGetBit(b.ScanLine(0), 1), !c.firstWhite);
    }
}

TEST(BmpReadTest, RowsBottomUpAndTopDown)
{
    for (int32_t height : {2, -2}) {
        TBmpSpec s;
        s.Width = 1;
        s.Height = height;
        s.Pixels = {1, 2, 3, 0, 4, 5, 6, 0};  // file row 0, then file row 1
        TIEBitmap b;
        TIOParamsVals p;
        ASSERT_FALSE(Decode(MakeBmp(s), b, p));
        const TRGB first = TRGB{1, 2, 3};
        // A positive height stores rows bottom-up, so file row 0 lands at y = 1. A negative height
        // is top-down and puts it at y = 0.
        EXPECT_EQ(Pixel(b, 0, height > 0 ? 1 : 0), first) << height;
        // The reported height is positive either way.
        EXPECT_EQ(p.Height, 2);
    }
}

TEST(BmpReadTest, ResolutionFromPixelsPerMetre)
{
    struct Case { int32_t ppm; int dpi; };
    // 11811 × 0.0254 ≈ 299.99 gives 300, and 3780 × 0.0254 ≈ 96.01 gives 96. Zero and negative
    // values fall back to the default resolution.
    for (Case c : {Case{11811, 300}, Case{0, IEDefaultDpi}, Case{3780, 96}, Case{-5, IEDefaultDpi}}) {
        TBmpSpec s;
        s.Width = s.Height = 1;
        s.Ppm = c.ppm;
        s.Pixels = {0, 0, 0, 0};
        TIEBitmap b;
        TIOParamsVals p;
        ASSERT_FALSE(Decode(MakeBmp(s), b, p));
        EXPECT_EQ(p.DpiX, c.dpi) << c.ppm;
        EXPECT_EQ(p.DpiY, c.dpi) << c.ppm;
    }
}

TEST(BmpReadTest, SixteenBitFields)
{
    // 5-6-5: pure red, green and blue fill the top bits of each byte.
    for (uint32_t headerSize : {40u, 124u}) {
        TBmpSpec s;
        s.HeaderSize = headerSize;
        s.Width = 3;
        s.Height = 1;
        s.BitCount = 16;
        s.Compression = 3;
        s.Masks = {0xF800, 0x07E0, 0x001F};
        // Little-endian words 0xF800, 0x07E0 and 0x001F, plus 2 bytes padding the 6-byte row to 8.
        s.Pixels = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0, 0};
        TIEBitmap b;
        TIOParamsVals p;
        ASSERT_FALSE(Decode(MakeBmp(s), b, p)) << headerSize;
        EXPECT_EQ(Pixel(b, 0, 0), CreateRGB(0xF8, 0, 0)) << headerSize;
        // The 6-bit green field fills the top six bits, giving 0xFC, where the 5-bit fields give
        // 0xF8.
        EXPECT_EQ(Pixel(b, 1, 0), CreateRGB(0, 0xFC, 0)) << headerSize;
        EXPECT_EQ(Pixel(b, 2, 0), CreateRGB(0, 0, 0xF8)) << headerSize;
        EXPECT_EQ(p.BitsPerSample, 5);
    }
    // 32 bits: the masks give the channel order, also with a palette after them; an 11-bit
    // field keeps its top 8 bits.
    struct Case32 { std::vector<uint32_t> masks; uint32_t pixel; TRGB color; };
    // Masks 0xFF, 0xFF00 and 0xFF0000 read 0x00332211 as red 0x11, green 0x22 and blue 0x33. The
    // second mask set gets the same colour from the top three bytes of 0x112233FF.
    for (const Case32& c : {Case32{{0x000000FF, 0x0000FF00, 0x00FF0000}, 0x00332211, CreateRGB(0x11, 0x22, 0x33)},
                            Case32{{0xFF000000, 0x00FF0000, 0x0000FF00}, 0x112233FF, CreateRGB(0x11, 0x22, 0x33)},
                            Case32{{0xFFE00000, 0x001FFC00, 0x000003FF}, 0xFFFFFFFF, kWhite}}) {
        TBmpSpec s;
        s.Width = s.Height = 1;
        s.BitCount = 32;
        s.Compression = 3;
        // A two-entry palette after the masks must not be taken for pixel data or change the
        // colours.
        s.ColorsUsed = 2;
        s.Palette = {kRed, kRed};
        s.Masks = c.masks;
        s.Pixels.resize(4);
        IEPutLE32(s.Pixels.data(), c.pixel);
        TIEBitmap b;
        TIOParamsVals p;
        ASSERT_FALSE(Decode(MakeBmp(s), b, p));
        EXPECT_EQ(Pixel(b, 0, 0), c.color) << std::hex << c.masks[0];
    }
    // Without bit fields: 5-5-5.
    TBmpSpec s;
    s.Width = 1;
    s.Height = 1;
    s.BitCount = 16;
    // 0x7FFF sets every 5-bit field, so each channel reads 0xF8.
    s.Pixels = {0xFF, 0x7F, 0, 0};
    TIEBitmap b;
    TIOParamsVals p;
    ASSERT_FALSE(Decode(MakeBmp(s), b, p));
    EXPECT_EQ(Pixel(b, 0, 0), CreateRGB(0xF8, 0xF8, 0xF8));
}

TEST(BmpReadTest, RunLengthDecodingStaysInsideBitmapAndPalette)
{
    // 3 × 2 RLE8 with a run past the row end, a delta beyond the top, an index past a
    // two-entry palette and an absolute run with its pad byte.
    TBmpSpec s;
    s.Width = 3;
    s.Height = 2;
    s.BitCount = 8;
    s.Compression = 1;
    s.ColorsUsed = 2;
    s.Palette = {kRed, kWhite};
    s.Pixels = {10, 1,          // 10 white pixels into a 3-wide row
                0, 0,           // end of line
                0, 3, 0, 9, 1, 0,  // absolute: red, index 9 (none: black), white, pad
                0, 2, 0, 200,   // delta far above the top
                5, 1, 0, 1};
    TIEBitmap b;
    TIOParamsVals p;
    ASSERT_FALSE(Decode(MakeBmp(s), b, p));
    EXPECT_EQ(p.BmpCompression, 1);
    // The 10-pixel run is clipped at the 3-wide bottom row, whose last pixel is still white.
    EXPECT_EQ(Pixel(b, 2, 1), kWhite);
    EXPECT_EQ(Pixel(b, 0, 0), kRed);
    EXPECT_EQ(Pixel(b, 1, 0), kBlack);
    // The later delta leaves the bitmap, so the closing run of 5 never overwrites the top row
    // written by the absolute run.
    EXPECT_EQ(Pixel(b, 2, 0), kWhite);

    // RLE4: a run alternates nibbles, starting with the high one.
    s.BitCount = 4;
    s.Compression = 2;
    s.Palette = {kBlack, kRed, kWhite};
    s.ColorsUsed = 3;
    // Three pixels of 0x12 on the bottom row use indices 1, 2 and 1; then an end of line and an
    // end of bitmap follow.
    s.Pixels = {3, 0x12, 0, 0, 0, 1};
    ASSERT_FALSE(Decode(MakeBmp(s), b, p));
    EXPECT_EQ(Pixel(b, 0, 1), kRed);
    EXPECT_EQ(Pixel(b, 1, 1), kWhite);
    EXPECT_EQ(Pixel(b, 2, 1), kRed);
    EXPECT_EQ(Pixel(b, 0, 0), kBlack);  // never reached
}

TEST(BmpReadTest, RejectedInput)
{
    TBmpSpec good;
    good.Width = good.Height = 1;
    good.Pixels = {0, 0, 0, 0};
    struct Case { const char* what; std::vector<uint8_t> bytes; };
    std::vector<Case> cases;
    std::vector<uint8_t> noSignature = MakeBmp(good);
    noSignature[0] = 'X';
    cases.push_back({"signature", noSignature});
    TBmpSpec huge = good;
    // 2^20 × 2^20 pixels is more than the reader accepts.
    huge.Width = 1 << 20;
    huge.Height = 1 << 20;
    cases.push_back({"pixel limit", MakeBmp(huge)});
    TBmpSpec truncated = good;
    truncated.Width = 100;
    truncated.Height = 100;
    // Declares 100 × 100 but holds only 4 pixel bytes.
    cases.push_back({"truncated rows", MakeBmp(truncated)});
    TBmpSpec twoBit = good;
    twoBit.BitCount = 2;
    cases.push_back({"bit count", MakeBmp(twoBit)});
    TBmpSpec rle1 = good;
    rle1.BitCount = 1;
    rle1.Compression = 1;
    // Compression 1 is RLE8, which a 1-bit image cannot use.
    cases.push_back({"1-bit RLE", MakeBmp(rle1)});
    TBmpSpec zero = good;
    zero.Width = 0;
    cases.push_back({"zero width", MakeBmp(zero)});
    cases.push_back({"short", {'B', 'M', 1}});
    TBmpSpec jpeg = good;
    jpeg.Compression = 4;
    jpeg.Pixels = {0xFF, 0xD8, 0xFF, 0xE0};
    cases.push_back({"embedded JPEG", MakeBmp(jpeg)});
    TBmpSpec emptyRle = good;
    emptyRle.BitCount = 8;
    emptyRle.Compression = 1;
    emptyRle.Palette.assign(256, kWhite);
    emptyRle.Pixels.clear();
    cases.push_back({"run-length image without data", MakeBmp(emptyRle)});
    for (const Case& c : cases) {
        // Rejected before anything is allocated: the image already there is kept.
        TIEBitmap b;
        b.Allocate(5, 3, ipf24RGB);
        TIOParamsVals p;
        p.Width = 77;
        p.SetColorMap(std::vector<TRGB>(3, kRed).data(), 3);
        // Decode returns the abort flag, so true means the input was refused.
        EXPECT_TRUE(Decode(c.bytes, b, p)) << c.what;
        EXPECT_EQ(b.Width(), 5) << c.what;
        EXPECT_EQ(b.Height(), 3) << c.what;
        // Only the signature case requires the parameters to be left as they were.
        if (std::string(c.what) == "signature") {
            EXPECT_EQ(p.Width, 77) << "parameters must stay untouched";
            EXPECT_EQ(p.ColorMapCount, 3) << "parameters must stay untouched";
        }
    }
}

TEST(BmpReadTest, ParamsOnlyLeavesBitmapAndProgressStops)
{
    TBmpSpec s;
    s.Width = 1;
    s.Height = 4;
    s.Pixels.assign(16, 0);
    const std::vector<uint8_t> bytes = MakeBmp(s);
    TMemoryStream stream(bytes.data(), bytes.size());
    TIEBitmap b;
    TIOParamsVals p;
    TTestProgress progress;
    ReadBmp({stream, b, p, progress, /*paramsOnly=*/true});
    // A parameters-only read leaves the bitmap empty but still reports the height.
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(p.Height, 4);

    std::vector<int> reports;
    progress.Rec.OnProgress = [&](void*, int percent) {
        reports.push_back(percent);
        // Aborts from the progress callback once reading reaches 50 %.
        if (percent >= 50) progress.Aborting = true;
    };
    // The earlier read moved the stream, so it must be rewound.
    stream.SetPosition(0);
    ReadBmp({stream, b, p, progress});
    // With four rows the reports step by 25, and the abort at 50 stops reading before a 75 report.
    EXPECT_EQ(reports, (std::vector<int>{0, 25, 50}));
}

TEST(BmpReadTest, PixelOffsetIntoThePaletteIsTakenAsAbsent)
{
    // A declared two-entry palette, and an offset pointing at its start.
    TBmpSpec s;
    s.Width = s.Height = 1;
    s.BitCount = 8;
    s.ColorsUsed = 2;
    s.Palette = {kBlack, kRed};
    s.Pixels = {1, 0, 0, 0};
    std::vector<uint8_t> bytes = MakeBmp(s);
    // Byte 10 of the file header holds the pixel offset. Pointing it at the palette's start must
    // be ignored, so pixel index 1 is still read after the palette and gives red.
    IEPutLE32(bytes.data() + 10, 14 + 40);
    TIEBitmap b;
    TIOParamsVals p;
    ASSERT_FALSE(Decode(bytes, b, p));
    EXPECT_EQ(Pixel(b, 0, 0), kRed);

    // An OS/2 palette is always 2^bits entries long, but files may hold fewer: there the offset counts.
    s.HeaderSize = 12;
    s.Palette = {kBlack, kRed};
    bytes = MakeBmp(s);
    // The offset now points past the two stored 3-byte entries.
    IEPutLE32(bytes.data() + 10, 14 + 12 + 6);
    bytes.resize(14 + 12 + 6 + 4);
    bytes.insert(bytes.end(), 3 * 256, 0);  // room for the full palette the reader takes
    // The full palette read from the header's end overlaps the pixel bytes and the appended zeros.
    // Pixels still come from the patched offset, so index 1 selects the stored red entry.
    bytes[14 + 12 + 6] = 1;
    ASSERT_FALSE(Decode(bytes, b, p));
    EXPECT_EQ(Pixel(b, 0, 0), kRed);
}
