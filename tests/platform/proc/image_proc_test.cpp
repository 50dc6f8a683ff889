/*
 * Tests the image processor reached through a view's Proc(). Each test holds the view's bitmap by
 * reference, so whatever Proc() changes shows through b. The helpers read and write 24-bit scan
 * lines as three raw bytes per pixel. The tests' expectations read byte 0 as blue, byte 1 as green
 * and byte 2 as red.
 */
#include "platform/proc/image_proc.h"
#include "platform/view/bitmap_image.h"
#include "platform/view/image_view.h"

#include <QApplication>
#include <QClipboard>
#include <gtest/gtest.h>

namespace {

TRGB Pixel(const TIEBitmap& b, int x, int y)
{
    // This only holds for ipf24RGB, at three bytes per pixel.
    const uint8_t* p = b.ScanLine(y) + 3 * x;
    return TRGB{p[0], p[1], p[2]};
}

// A w × h colour image whose pixel (x, y) encodes its coordinates.
void FillCoordinates(TIEBitmap& b, int w, int h)
{
    b.Allocate(w, h, ipf24RGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = b.ScanLine(y) + 3 * x;
            // The byte values wrap past 255 because they are cast to uint8_t.
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 77;
        }
}

bool SameImage(const TIEBitmap& a, const TIEBitmap& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) return false;
    // Only the IERowLen bytes of each row are compared, so row padding is ignored.
    const int bytes = int(IERowLen(a.Width(), a.BitCount()));
    for (int y = 0; y < a.Height(); ++y)
        if (!std::equal(a.ScanLine(y), a.ScanLine(y) + bytes, b.ScanLine(y))) return false;
    return true;
}

TEST(ImageProc, QuarterTurnIsExactForEveryFormat)
{
    // The image is captured after each conversion, so every comparison stays within one format.
    for (TImagePixelFormat format : {ipf1Bit, ipf8Gray, ipf24RGB}) {
        SCOPED_TRACE(int(format));
        TImageView view;
        TIEBitmap& b = view.IEBitmap();
        TIEBitmap colour;
        FillCoordinates(colour, 100, 50);
        b.Assign(colour);
        b.ConvertTo(format);
        TIEBitmap before;
        before.Assign(b);
        view.Proc().Rotate(90, true, ierFast, view.Proc().Background);
        ASSERT_EQ(b.Width(), 50);
        ASSERT_EQ(b.Height(), 100);
        EXPECT_EQ(b.PixelFormat(), format);
        // The new top row is the old right-hand column read from top to bottom.
        const QImage now = BitmapToQImage(b), old = BitmapToQImage(before);
        for (int x = 0; x < 50; ++x) EXPECT_EQ(now.pixel(x, 0), old.pixel(99, x));
        // The old top-left corner ends up at the bottom-left, at (0, 99).
        EXPECT_EQ(now.pixel(0, 99), old.pixel(0, 0));
        // Three more quarter turns make a full turn, and the result must match byte for byte.
        for (int i = 0; i < 3; ++i) view.Proc().Rotate(90, true, ierFast, view.Proc().Background);
        EXPECT_TRUE(SameImage(b, before));
    }
}

TEST(ImageProc, AnyAngleFillsTheBoundingBoxWithTheBackground)
{
    TImageView view;
    TIEBitmap& b = view.IEBitmap();
    b.Allocate(100, 40, ipf24RGB);
    b.Fill(0);  // black picture
    view.Proc().Rotate(30, true, ierFast, CreateRGB(255, 0, 0));
    // Worked example: 100·0.866 + 40·0.5 = 106.6, which rounds to 107 wide. For the height,
    // 100·0.5 + 40·0.866 = 84.6, which rounds to 85.
    EXPECT_EQ(b.Width(), int(std::lround(100 * std::cos(M_PI / 6) + 40 * std::sin(M_PI / 6))));
    EXPECT_EQ(b.Height(), int(std::lround(100 * std::sin(M_PI / 6) + 40 * std::cos(M_PI / 6))));
    // The corner lies outside the turned picture, so it takes the background. The centre stays
    // black.
    EXPECT_EQ(Pixel(b, 0, 0), CreateRGB(255, 0, 0));
    EXPECT_EQ(Pixel(b, b.Width() / 2, b.Height() / 2), CreateRGB(0, 0, 0));
    view.Proc().Undo();
    EXPECT_EQ(b.Width(), 100);
}

TEST(ImageProc, FlipsReverseRowsOrColumnsAndStoreNoUndo)
{
    TImageView view;
    TIEBitmap& b = view.IEBitmap();
    FillCoordinates(b, 7, 5);
    view.Proc().Flip(fdVertical);
    // Row 0 now holds old row 4, so its green byte (y) is 4.
    EXPECT_EQ(Pixel(b, 2, 0).g, 4);
    view.Proc().Flip(fdHorizontal);
    // Column 0 now holds old column 6, whose byte 0 (x) reads as .b.
    EXPECT_EQ(Pixel(b, 0, 0).b, 6);
    EXPECT_FALSE(view.Proc().CanUndo());
    view.Proc().Undo();  // nothing stored: nothing changes
    EXPECT_EQ(Pixel(b, 0, 0).b, 6);

    // Nine 1-bit pixels take two bytes, read high bit first. Pixel 0 is set; after the flip, pixel
    // 8 is the top bit of byte 1. This shows the flip moves bits and ignores the padding bits.
    b.Allocate(9, 1, ipf1Bit);
    b.ScanLine(0)[0] = 0x80, b.ScanLine(0)[1] = 0;
    view.Proc().Flip(fdHorizontal);
    EXPECT_EQ(b.ScanLine(0)[0], 0);
    EXPECT_EQ(b.ScanLine(0)[1], 0x80);
}

TEST(ImageProc, OneUndoCopyRestoredWithoutBeingConsumed)
{
    TImageView view;
    TIEBitmap& b = view.IEBitmap();
    FillCoordinates(b, 4, 4);
    TIEBitmap start;
    start.Assign(b);

    view.Proc().Negative();
    // Each byte becomes 255 minus itself: (1, 2, 77) turns into (254, 253, 178).
    EXPECT_EQ(Pixel(b, 1, 2), (TRGB{254, 253, 178}));
    view.Proc().Undo();
    EXPECT_TRUE(SameImage(b, start));
    // Undoing a second time gives the same image, so the stored copy is not used up.
    view.Proc().Undo();
    EXPECT_TRUE(SameImage(b, start));

    view.Proc().Negative();
    TIEBitmap negative;
    negative.Assign(b);
    // This replaces the stored copy, so Undo returns to the negative.
    view.Proc().ConvertToGray();
    view.Proc().Undo();
    EXPECT_TRUE(SameImage(b, negative));  // only the last copy is kept
}

TEST(ImageProc, ConversionsProduceTheirFormats)
{
    TImageView view;
    TIEBitmap& b = view.IEBitmap();
    FillCoordinates(b, 16, 16);
    view.Proc().ConvertToGray();
    const TRGB c = Pixel(b, 3, 5);
    // Weights 21, 71 and 8 per hundred apply to red 77, green 5 and blue 3, which gives 19.
    EXPECT_EQ(c.r, 19);  // (77, 5, 3): (1617 + 355 + 24) / 100
    EXPECT_TRUE(c.r == c.g && c.g == c.b);

    // Ordered dither: black stays black, white stays white, mid grey is about half white.
    for (auto [level, low, high] : {std::tuple{0, 0, 0}, std::tuple{255, 256, 256}, std::tuple{128, 120, 136}}) {
        // Each pass uses 256 pixels of one grey level: black expects 0 set bits, white all 256,
        // and 128 between 120 and 136.
        b.Allocate(16, 16, ipf24RGB);
        b.Fill(uint8_t(level));
        view.Proc().ConvertToBWOrdered();
        ASSERT_EQ(b.PixelFormat(), ipf1Bit);
        int white = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) white += (b.ScanLine(y)[x / 8] >> (7 - x % 8)) & 1;
        EXPECT_GE(white, low);
        EXPECT_LE(white, high);
    }
    view.Proc().ConvertTo24Bit();
    EXPECT_EQ(b.PixelFormat(), ipf24RGB);
    // Undo brings back the 1-bit image from before ConvertTo24Bit.
    view.Proc().Undo();
    EXPECT_EQ(b.PixelFormat(), ipf1Bit);
}

TEST(ImageProc, ClearFillsWithTheBackgroundKeepingTheSize)
{
    TImageView view;
    TIEBitmap& b = view.IEBitmap();
    FillCoordinates(b, 30, 20);
    view.Proc().Background = CreateRGB(10, 20, 30);
    view.Proc().Clear();
    EXPECT_EQ(b.Width(), 30);
    EXPECT_EQ(b.Height(), 20);
    EXPECT_EQ(Pixel(b, 29, 19), CreateRGB(10, 20, 30));
    view.Proc().Undo();
    // After Undo, the blue byte at column 29 is x again.
    EXPECT_EQ(Pixel(b, 29, 19).b, 29);
}

TEST(ImageProc, EmptyImagesStoreNoUndo)
{
    TImageView view;
    // With no image allocated, neither operation leaves anything to undo.
    view.Proc().Negative();
    view.Proc().Rotate(90, true, ierFast, view.Proc().Background);
    EXPECT_FALSE(view.Proc().CanUndo());
}

TEST(ImageProc, ClipboardCarriesTheSelectionOrTheWholeImage)
{
    TImageView view;
    TIEBitmap& b = view.IEBitmap();
    FillCoordinates(b, 40, 30);
    view.Proc().CopyToClipboard();
    QImage clip = QApplication::clipboard()->image();
    ASSERT_EQ(clip.size(), QSize(40, 30));
    EXPECT_EQ(clip.pixel(5, 6), qRgb(77, 6, 5));
    EXPECT_TRUE(TImageProc::ClipboardHasPicture());

    view.Update();
    view.SetSelection(QRect(10, 5, 8, 4));
    view.Proc().CopyToClipboard();
    clip = QApplication::clipboard()->image();
    ASSERT_EQ(clip.size(), QSize(8, 4));
    // The selection's origin (10, 5) arrives as red 77, green 5, blue 10.
    EXPECT_EQ(clip.pixel(0, 0), qRgb(77, 5, 10));

    TImageView target;
    ASSERT_TRUE(target.Proc().PasteFromClipboard());
    EXPECT_EQ(target.IEBitmap().Width(), 8);
    EXPECT_EQ(Pixel(target.IEBitmap(), 0, 0), CreateRGB(77, 5, 10));

    QApplication::clipboard()->clear();
    EXPECT_FALSE(TImageProc::ClipboardHasPicture());
    // A failed paste leaves the target's image as it was, still 8 wide.
    EXPECT_FALSE(target.Proc().PasteFromClipboard());
    EXPECT_EQ(target.IEBitmap().Width(), 8);
}

TEST(ImageProc, BlackAndWhiteStaysOneBitThroughTheClipboard)
{
    TImageView view;
    TIEBitmap& b = view.IEBitmap();
    b.Allocate(10, 2, ipf1Bit);
    b.Fill(0);
    // 0x40 marks the second pixel of row 1. The mask 0xc0 checks the first two pixels after the
    // round trip.
    b.ScanLine(1)[0] = 0x40;
    view.Proc().CopyToClipboard();
    TImageView target;
    ASSERT_TRUE(target.Proc().PasteFromClipboard());
    ASSERT_EQ(target.IEBitmap().PixelFormat(), ipf1Bit);
    EXPECT_EQ(target.IEBitmap().ScanLine(1)[0] & 0xc0, 0x40);
}

} // namespace
