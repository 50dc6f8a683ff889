// Images arriving by memory strips or as a packed DIB, hostile answers of every kind, and the
// squaring of unequal resolutions after a scan.

#include "formats/core/checked_size.h"
#include "scan/twain/twain_transfer.h"
#include "sim_fixture.h"
#include "tests/support/peer_tools.h"
#include "tests/support/temp_dir.h"

#include <functional>

using namespace twain_test;
using namespace test_support;

namespace {

// Each Scan replaces the simulator's whole script with this one source and builds a fresh
// component, so a test may scan several times in a row; io stays a member so the bitmap and Params
// can be checked after ScanToImage returns.
class TransferTest : public TwainSimTest {
protected:
    // onMorePages makes it a feeder batch.
    bool Scan(const TSimSource& source, bool memory = true, std::function<bool()> onMorePages = nullptr)
    {
        TSimScript script;
        script.Sources = {source};
        // The simulator is reset before the new component exists, so the scan meets only this
        // script's source.
        TwainSimReset(script);
        io = Scanner();
        io->ScannerParams().MemoryTransfer = memory;
        io->ScannerParams().OnMorePages = std::move(onMorePages);
        io->ScannerParams().Caps.PixelTypes.SetCurrent(TWPT_RGB);  // as the panel does
        return io->ScanToImage();
    }
    // Only valid after Scan has created io.
    TIEBitmap& Bitmap() { return *io->IEBitmap(); }
    std::unique_ptr<TImageIO> io;
};

// Unlike RgbStrip, this takes raw bytes and an X offset, and defaults to TWRC_XFERDONE so a single
// strip ends the image.
TSimStrip Strip(int bytesPerRow, int columns, int rows, int x, int y, std::vector<uint8_t> data,
                TW_UINT16 rc = TWRC_XFERDONE)
{
    TSimStrip s;
    s.Return = rc;
    s.BytesPerRow = TW_UINT32(bytesPerRow);
    s.Columns = TW_UINT32(columns);
    s.Rows = TW_UINT32(rows);
    s.XOffset = TW_UINT32(x);
    s.YOffset = TW_UINT32(y);
    s.Data = std::move(data);
    return s;
}

// Both scans succeed; the grey one must turn each byte into three equal channels, while 4 bits per
// pixel writes no pixels at all.
TEST_F(TransferTest, GreyArrivesAsEqualChannelsAndFourBitDeliversNothing)
{
    TSimSource grey = StandardSource();
    grey.ImageInfo = ImageInfo(3, 2, 8);
    // The row stride is 4 for 3 columns, so bytes 3 and 7 are padding that must be skipped.
    grey.Strips = {Strip(4, 3, 2, 0, 0, {10, 20, 30, 0, 40, 50, 60, 0})};
    ASSERT_TRUE(Scan(grey));
    ASSERT_EQ(Bitmap().PixelFormat(), ipf24RGB);
    // Row 0 takes 10, 20, 30 and drops the pad byte; row 1 takes 40, 50, 60; each value is
    // repeated in all three channels.
    EXPECT_EQ(ToRgb(Bitmap()).rgb, (std::vector<uint8_t>{10, 10, 10, 20, 20, 20, 30, 30, 30,
                                                         40, 40, 40, 50, 50, 50, 60, 60, 60}));
    EXPECT_EQ(io->Params.BitsPerSample, 8);
    EXPECT_EQ(io->Params.SamplesPerPixel, 1);

    TSimSource nibble = grey;
    nibble.ImageInfo = ImageInfo(3, 2, 4);
    ASSERT_TRUE(Scan(nibble));
    // 18 bytes is 3 columns by 2 rows by 3 channels.
    EXPECT_EQ(ToRgb(Bitmap()).rgb, std::vector<uint8_t>(18, 255)) << "the image stays as allocated";
}

// In the bitmap a set bit is white, so any bit no strip covers stays 1.
TEST_F(TransferTest, OneBitStripsLandAtTheirBitOffset)
{
    TSimSource bw = StandardSource();
    bw.ImageInfo = ImageInfo(12, 2, 1);
    // Left half: row 0 from x 0, row 1 from x 3 (not on a byte boundary).
    bw.Strips = {Strip(2, 6, 1, 0, 0, {0b10100000, 0}, TWRC_SUCCESS), Strip(2, 6, 1, 3, 1, {0b01011000, 0})};
    ASSERT_TRUE(Scan(bw));
    ASSERT_EQ(Bitmap().PixelFormat(), ipf1Bit);
    EXPECT_EQ(Bitmap().ScanLine(0)[0], 0b10100011) << "bits past the strip keep the paper white";
    // Row 1's six bits 010110 start at bit 3: bits 0 to 2 stay 111, then 01011 fill the first byte
    // and the sixth bit, 0, opens the second byte.
    EXPECT_EQ(Bitmap().ScanLine(1)[0], 0b11101011);
    // Second byte: bit 8 is the strip's last bit 0, and bits 9 to 11 stay white, so 0111.
    EXPECT_EQ(Bitmap().ScanLine(1)[1] & 0xf0, 0b01110000);
}

// With TakeSets false the source keeps vanilla, so the strip 11110000 must come out inverted as
// 00001111.
TEST_F(TransferTest, VanillaSourceIsInvertedAfterTheTransfer)
{
    TSimSource bw = StandardSource();
    bw.Capabilities[ICAP_PIXELFLAVOR] = One(TWTY_UINT16, TWPF_VANILLA);
    bw.Capabilities[ICAP_PIXELFLAVOR].TakeSets = false;
    bw.ImageInfo = ImageInfo(8, 1, 1);
    bw.Strips = {Strip(4, 8, 1, 0, 0, {0b11110000, 0, 0, 0})};
    ASSERT_TRUE(Scan(bw));
    EXPECT_EQ(Bitmap().ScanLine(0)[0], 0b00001111);
    // A source that accepts chocolate is left alone.
    bw.Capabilities[ICAP_PIXELFLAVOR].TakeSets = true;
    ASSERT_TRUE(Scan(bw));
    EXPECT_EQ(Bitmap().ScanLine(0)[0], 0b11110000);
    // A DIB says by its colour table which bit is black, whatever the flavour.
    bw.Capabilities[ICAP_PIXELFLAVOR].TakeSets = false;
    bw.Dib = SimPackedDib(8, 1, 1);
    const size_t table = sizeof(TW_BITMAPINFOHEADER);
    // Only blue, green and red of entry 0 are set; entry 1 is left as SimPackedDib made it.
    std::memset(bw.Dib.data() + table, 0xff, 3);  // entry 0 white, entry 1 black
    // table + 8 skips the two 4-byte palette entries to the first pixel row.
    bw.Dib[table + 8] = 0b11110000;
    ASSERT_TRUE(Scan(bw, /*memory=*/false));
    EXPECT_EQ(Bitmap().ScanLine(0)[0], 0b00001111);
}

// PendingAfterEnd keeps one more sheet pending after each one, so only the callback's false ends
// the batch.
TEST_F(TransferTest, EachSheetOfAFeederBatchIsTurnedRoundOnce)
{
    // A vanilla feeder with sheets without end; the batch wants two of them.
    TSimSource bw = StandardSource();
    bw.Capabilities[ICAP_PIXELFLAVOR] = One(TWTY_UINT16, TWPF_VANILLA);
    bw.Capabilities[ICAP_PIXELFLAVOR].TakeSets = false;
    bw.Capabilities[CAP_XFERCOUNT] = One(TWTY_INT16, 1);
    bw.PendingAfterEnd = 1;
    bw.ImageInfo = ImageInfo(8, 1, 1);
    bw.Strips = {Strip(4, 8, 1, 0, 0, {0b11110000, 0, 0, 0})};
    std::vector<int> sheets;
    ASSERT_TRUE(Scan(bw, /*memory=*/true, [&] {
        // The callback sees each sheet after inversion; inverting twice would give back 11110000.
        sheets.push_back(Bitmap().ScanLine(0)[0]);
        return sheets.size() < 2;
    }));
    EXPECT_TRUE(io->ScannerParams().LastOutcome.WholeFeeder);
    EXPECT_EQ(sheets, (std::vector<int>{0b00001111, 0b00001111}));
    EXPECT_EQ(Bitmap().ScanLine(0)[0], 0b00001111) << "the last sheet is left as the batch took it";
    // Ending the batch early resets the sheets still pending.
    EXPECT_TRUE(HasLine(TwainSimLog(), "CONTROL PENDINGXFERS RESET"));
}

// A length of -1 means the height is unknown until the end, when FinalImageInfo gives 4 rows for
// strips of 1, 2 and 1.
TEST_F(TransferTest, UndeterminedLengthIsPlacedOnceTheSizeIsKnown)
{
    TSimSource s = StandardSource();
    s.ImageInfo = ImageInfo(8, -1, 24);
    s.FinalImageInfo = ImageInfo(8, 4, 24);
    s.Strips = {RgbStrip(8, 0, 1), RgbStrip(8, 1, 2), RgbStrip(8, 3, 1, TWRC_XFERDONE)};
    ASSERT_TRUE(Scan(s));
    EXPECT_TRUE(HoldsPicture(Bitmap(), 8, 4));
    EXPECT_EQ(io->Params.Height, 4);
    // A long page in single rows is not cut short by the strip bound.
    s.ImageInfo = ImageInfo(8, -1, 24);
    s.FinalImageInfo = ImageInfo(8, 3000, 24);
    s.Strips.clear();
    // 3000 one-row strips, only the last ending the image.
    for (int y = 0; y < 3000; ++y) s.Strips.push_back(RgbStrip(8, y, 1, y == 2999 ? TWRC_XFERDONE : TWRC_SUCCESS));
    ASSERT_TRUE(Scan(s));
    EXPECT_TRUE(HoldsPicture(Bitmap(), 8, 3000));
    // Never told the final size: no image.
    s.FinalImageInfo.reset();
    // FinalImageInfo is reset, so the source never reports the height and the scan must fail.
    EXPECT_FALSE(Scan(s));
}

// Each sheet must already hold all 4 rows when the callback runs, that is, before its transfer is
// ended.
TEST_F(TransferTest, FeederBatchOfUndeterminedLengthSizesEachSheetBeforeEndingIt)
{
    TSimSource s = StandardSource();
    s.Capabilities[CAP_XFERCOUNT] = One(TWTY_INT16, 1);
    s.PendingAfterEnd = 1;
    s.ImageInfo = ImageInfo(8, -1, 24);
    s.FinalImageInfo = ImageInfo(8, 4, 24);
    s.Strips = {RgbStrip(8, 0, 3), RgbStrip(8, 3, 1, TWRC_XFERDONE)};
    std::vector<bool> sheets;
    ASSERT_TRUE(Scan(s, /*memory=*/true, [&] {
        sheets.push_back(HoldsPicture(Bitmap(), 8, 4));
        return sheets.size() < 2;
    }));
    EXPECT_EQ(sheets, (std::vector<bool>{true, true}));
    EXPECT_TRUE(HoldsPicture(Bitmap(), 8, 4));
    EXPECT_EQ(Bitmap().Height(), 4);
    const auto log = TwainSimLog();
    // One ENDXFER per sheet: two sheets, two lines.
    EXPECT_EQ(CountLines(log, "CONTROL PENDINGXFERS ENDXFER"), 2u);
    EXPECT_TRUE(HasLine(log, "CONTROL PENDINGXFERS RESET"));  // the third sheet is not taken
}

// Each case blocks memory transfer in one way; the source also carries a DIB, so the picture can
// only arrive by native transfer.
TEST_F(TransferTest, NativeTransferWhereMemoryCannotBeUsed)
{
    const struct {
        const char* name;
        void (*change)(TSimSource&);
        bool memory;
    } cases[] = {
        {"memory not offered", [](TSimSource& s) { s.Capabilities[ICAP_XFERMECH] = One(TWTY_UINT16, TWSX_NATIVE); }, true},
        {"memory refused", [](TSimSource& s) { s.Capabilities[ICAP_XFERMECH].SetReturn = TWRC_FAILURE; }, true},
        {"memory not taken", [](TSimSource& s) { s.Capabilities[ICAP_XFERMECH].TakeSets = false; }, true},
        {"pixel type refused", [](TSimSource& s) { s.Capabilities[ICAP_PIXELTYPE].SetReturn = TWRC_FAILURE; }, true},
        {"planar data", [](TSimSource& s) { s.ImageInfo.Planar = 1; }, true},
        {"compressed data", [](TSimSource& s) { s.ImageInfo.Compression = 5; }, true},
        {"pixel type above RGB", [](TSimSource& s) { s.ImageInfo.PixelType = TWPT_CMYK; }, true},
        {"no memory setup", [](TSimSource& s) { s.SetupMemReturn = TWRC_FAILURE; }, true},
        {"native asked for", [](TSimSource&) {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSimSource s = StandardSource();
        // The DIB is installed before change, so cases that alter ImageInfo still have a native
        // image to give.
        s.Dib = Dib24(8, 4);
        c.change(s);
        ASSERT_TRUE(Scan(s, c.memory));
        EXPECT_TRUE(HoldsPicture(Bitmap(), 8, 4));
        EXPECT_TRUE(HasLine(TwainSimLog(), "IMAGE IMAGENATIVEXFER GET"));
        EXPECT_FALSE(HasLine(TwainSimLog(), "IMAGE IMAGEMEMXFER GET"));
    }
}

// Each DIB depth decoded by us equals ImageMagick's reading of the same BMP.
TEST(PackedDibTest, EveryDepthMatchesThePeerDecoder)
{
    // The test skips instead of failing when ImageMagick is not installed.
    if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick missing";
    TTempDir dir;
    const TRgbImage picture = Pattern(13, 5);
    WritePpm(dir / "in.ppm", picture);
    const struct {
        const char* name;
        const char* options;
    } cases[] = {
        {"1-bit", "-monochrome -type bilevel BMP3"},
        {"4-bit", "-colors 12 -type palette -define bmp:format=bmp3 BMP3"},
        {"8-bit", "-colors 200 -type palette BMP3"},
        {"16-bit 5-5-5", "-define bmp:subtype=RGB555 BMP"},
        {"16-bit 5-6-5 masks", "-define bmp:subtype=RGB565 BMP"},
        {"24-bit", "-type truecolor BMP3"},
        {"32-bit", "-define bmp:subtype=ARGB8888 -alpha on BMP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's index in the array names the file, so each depth gets its own BMP.
        const std::string bmp = dir / ("depth" + std::to_string(&c - cases) + ".bmp");
        const std::string options = c.options;
        // The last word is the output format; it becomes the prefix of the output path, for
        // example "BMP3:" before depth5.bmp, and the rest are options.
        const auto split = options.rfind(' ');
        ASSERT_TRUE(RunTool("convert " + dir / "in.ppm" + " -compress none " + options.substr(0, split) + " " +
                            options.substr(split + 1) + ":" + bmp));
        const auto file = ReadFile(bmp);
        ASSERT_GT(file.size(), 14u);
        // Dropping the BMP file's 14-byte file header leaves the packed DIB: info header, palette
        // and pixels.
        const std::vector<uint8_t> dib(file.begin() + 14, file.end());
        TIEBitmap bitmap;
        ASSERT_TRUE(LoadPackedDIB(bitmap, dib.data(), dib.size(), IEDefaultMaxImageBytes));
        const TRgbImage peer = PeerDecode(dir, bmp);
        ASSERT_TRUE(peer.Valid());
        // The tolerance is 8 per channel.
        EXPECT_TRUE(ImagesMatch(ToRgb(bitmap), peer, 8)) << "16-bit fields lose their low bits";
    }
}

// Sources that lie, loop or overflow: each scan ends, nothing is written outside the image.
TEST_F(TransferTest, HostileAnswersEndCleanly)
{
    // Three malformed DIBs for the decoder itself: cut to 60 bytes, an 8-bit image claiming a
    // palette far beyond the buffer, and a header size far beyond the buffer.
    std::vector<uint8_t> shortDib = Dib24(8, 4);
    shortDib.resize(60);
    std::vector<uint8_t> bigPalette = Dib24(8, 4);
    reinterpret_cast<TW_BITMAPINFOHEADER*>(bigPalette.data())->biBitCount = 8;
    reinterpret_cast<TW_BITMAPINFOHEADER*>(bigPalette.data())->biClrUsed = 0x40000000;
    std::vector<uint8_t> badHeader = Dib24(8, 4);
    reinterpret_cast<TW_BITMAPINFOHEADER*>(badHeader.data())->biSize = 0x7fffffff;
    const struct {
        const char* name;
        void (*change)(TSimSource&);
        bool memory;
        bool expected;
    } cases[] = {
        {"strip below the image", [](TSimSource& s) { s.Strips = {Strip(24, 8, 2, 0, 3, std::vector<uint8_t>(48, 7))}; }, true, true},
        {"strip right of the image", [](TSimSource& s) { s.Strips = {Strip(24, 8, 4, 5, 0, std::vector<uint8_t>(96, 7))}; }, true, true},
        {"offsets far outside", [](TSimSource& s) { s.Strips = {Strip(24, 8, 4, 0x7ffffff0, 0xfffffff0, std::vector<uint8_t>(96, 7))}; }, true, true},
        {"rows beyond the buffer", [](TSimSource& s) { s.SetupMem.Preferred = 48; s.Strips = {Strip(24, 8, 1000, 0, 0, std::vector<uint8_t>(48, 7))}; }, true, true},
        {"columns beyond the row", [](TSimSource& s) { s.Strips = {Strip(6, 4000, 4, 0, 0, std::vector<uint8_t>(24, 7))}; }, true, true},
        {"endless unknown codes", [](TSimSource& s) { s.Strips.clear(); s.EndlessStripReturn = TW_UINT16(42); }, true, false},
        {"endless unknown codes of unknown length", [](TSimSource& s) {
             s.ImageInfo.ImageLength = -1;
             s.Strips.clear();
             s.EndlessStripReturn = TW_UINT16(42);
         }, true, false},
        {"endless empty successes", [](TSimSource& s) { s.Strips.clear(); s.EndlessStripReturn = TWRC_SUCCESS; }, true, false},
        {"endless strips of unknown length", [](TSimSource& s) {
             s.ImageInfo.ImageLength = -1;
             s.SetupMem.Preferred = 1u << 20;
             s.Strips.assign(100, RgbStrip(8, 0, 1));
             // A last strip of 1 MiB in one column, followed by endless empty successes.
             s.Strips.push_back(Strip(1 << 20, 1, 1, 0, 0, std::vector<uint8_t>(1 << 20, 1)));
             s.EndlessStripReturn = TWRC_SUCCESS;
         }, true, false},
        {"zero buffer size", [](TSimSource& s) { s.SetupMem = {0, 0, 0}; s.NativeReturn = TWRC_FAILURE; }, true, false},
        {"image far too large", [](TSimSource& s) { s.ImageInfo.ImageWidth = 1 << 30; s.ImageInfo.ImageLength = 1 << 30; }, true, false},
        {"DIB larger than its block", [](TSimSource& s) { s.Dib = Dib24(8, 4); s.Dib.resize(s.Dib.size() / 2); }, false, false},
        {"DIB header cut short", [](TSimSource& s) { s.Dib = {40, 0, 0, 0, 8}; }, false, false},
        {"empty DIB", [](TSimSource& s) { s.Dib.clear(); }, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSimSource s = StandardSource();
        c.change(s);
        EXPECT_EQ(Scan(s, c.memory), c.expected);
        EXPECT_TRUE(TwainSimAllClosed());
        // A looping source must be cut off: the log stays under 3000 lines.
        EXPECT_LT(TwainSimLog().size(), 3000u);
    }
    for (const auto* dib : {&shortDib, &bigPalette, &badHeader}) {
        TIEBitmap bitmap;
        // Each must be rejected and leave the bitmap empty.
        EXPECT_FALSE(LoadPackedDIB(bitmap, dib->data(), dib->size(), IEDefaultMaxImageBytes));
        EXPECT_TRUE(bitmap.Empty());
    }
}

// The first strip fills the whole 8 x 4 picture; the second, all 7s at x 6, y 2, reaches past both
// edges.
TEST_F(TransferTest, StripsOutsideTheImageAreClipped)
{
    TSimSource s = StandardSource();
    s.Strips = {RgbStrip(8, 0, 4, TWRC_SUCCESS), Strip(24, 8, 4, 6, 2, std::vector<uint8_t>(96, 7))};
    ASSERT_TRUE(Scan(s));
    // Only the two columns and two rows inside were overwritten.
    const TIEBitmap& b = Bitmap();
    // Bitmap bytes are blue, green, red, so byte 3 * 7 is the blue byte of pixel 7.
    EXPECT_EQ(b.ScanLine(3)[3 * 7], 7);
    EXPECT_EQ(b.ScanLine(2)[3 * 6], 7);
    // Row 1 lies above the second strip and keeps the picture's blue, Sample(7, 1, 2).
    EXPECT_EQ(b.ScanLine(1)[3 * 7], Sample(7, 1, 2));
    EXPECT_EQ(b.ScanLine(3)[3 * 5], Sample(5, 3, 2));
}

// 2000 x 1000 at 200 x 100 dpi gets height 2000 at 200 dpi; 1000 x 2000 at 200 x 100 gets width
// 500 at 100 dpi; equal resolutions leave the image as it is.
TEST_F(TransferTest, AutoAdjustDpiSquaresThePixels)
{
    const struct {
        int width, height;
        double dpiX, dpiY;
        int newWidth, newHeight, newDpi;
    } cases[] = {
        {2000, 1000, 200, 100, 2000, 2000, 200},
        {1000, 2000, 200, 100, 500, 2000, 100},
        {300, 200, 150, 150, 300, 200, 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        TSimSource s = StandardSource();
        s.ImageInfo = ImageInfo(c.width, c.height, 24, c.dpiX, c.dpiY);
        // A zero-row strip ends the transfer at once; only the geometry is checked.
        s.Strips = {Strip(24, 8, 0, 0, 0, {}, TWRC_XFERDONE)};
        TSimScript script;
        script.Sources = {s};
        TwainSimReset(script);
        io = Scanner();
        // Scan cannot set this flag, so the setup is repeated here.
        io->AutoAdjustDPI = true;
        ASSERT_TRUE(io->ScanToImage());
        EXPECT_EQ(Bitmap().Width(), c.newWidth);
        EXPECT_EQ(Bitmap().Height(), c.newHeight);
        EXPECT_EQ(Bitmap().PixelFormat(), ipf24RGB);
        EXPECT_EQ(io->Params.DpiX, c.newDpi);
        EXPECT_EQ(io->Params.DpiY, c.newDpi);
        EXPECT_EQ(io->Params.Width, c.newWidth);
    }
}

TEST_F(TransferTest, ResolutionsRoundHalvesToEven)
{
    TSimSource s = StandardSource();
    // Halves are exact in Fix32, so 150.5 rounds to 150 and 151.5 to 152.
    s.ImageInfo = ImageInfo(8, 4, 24, 150.5, 151.5);
    ASSERT_TRUE(Scan(s));
    EXPECT_EQ(io->Params.DpiX, 150);
    EXPECT_EQ(io->Params.DpiY, 152);
}

}  // namespace
