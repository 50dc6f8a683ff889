/*
 * Tests how an image is sized, placed and drawn on a print canvas, with TRecordingCanvas as a fake
 * device that records each band handed to it and, when asked, paints the bands onto a page
 * picture. Placement rectangles are checked against worked numbers for each size mode and
 * position. Pixel checks cover enlargement, reduction, one-bit images and gamma. Other tests cover
 * out-of-range sizes, a canvas that aborts, and an image resolution of zero.
 */
#include "output/print_to_canvas.h"
#include "recording_canvas.h"
#include "tests/harness/gui_test.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {

// An I/O component without a view holding a width × height image at dpiX × dpiY.
struct TImage {
    // Fill(0) makes every pixel black in both formats used here; the one-bit tests show a 0 bit
    // printing black. The resolution goes into Params, where the print code reads it.
    TImage(int width, int height, int dpiX, int dpiY, TImagePixelFormat format = ipf24RGB)
    {
        io.IEBitmap()->Allocate(width, height, format);
        io.IEBitmap()->Fill(0);
        io.Params.DpiX = dpiX;
        io.Params.DpiY = dpiY;
    }
    // Treats row y as an array of TRGB, so it only makes sense for ipf24RGB images.
    void SetRGB(int x, int y, TRGB c) { reinterpret_cast<TRGB*>(io.IEBitmap()->ScanLine(y))[x] = c; }
    TImageIO io;
};

QRgb PageAt(const TRecordingCanvas& canvas, int x, int y)
{
    // Drops the alpha byte so expected colours can be written as 0xRRGGBB.
    return canvas.Page.pixel(x, y) & 0xFFFFFF;
}

}  // namespace

TEST(Placement, WorkedExampleIsCutAQuarterInchEachSideWithEachPixelTripled)
{
    // 1700 × 2200 at 200 dpi on a 600 dpi printer whose printable area is 8 × 11 inches.
    TImage image(1700, 2200, 200, 200);
    TRecordingCanvas canvas(600, 600, 4800, 6600);
    ASSERT_TRUE(PrintToCanvas(image.io, &canvas, TPrintPlacement()));
    // 8.5 × 11 inches at 600 dpi is 5100 × 6600 dots. Centring 5100 in 4800 gives x = (4800 −
    // 5100) / 2 = −150, so a quarter inch falls off each side, and the height fits exactly at y =
    // 0.
    EXPECT_EQ(canvas.Covered(), QRect(-150, 0, 5100, 6600));
    int rows = 0;
    for (const TRecordedBand& band : canvas.Bands) {
        EXPECT_EQ(band.Band.format(), QImage::Format_RGB32);
        EXPECT_EQ(band.Band.width(), 1700);  // handed over at its own size: the device repeats pixels
        EXPECT_EQ(band.Target.width(), 5100);
        // Each image row covers 600 / 200 = 3 device rows.
        EXPECT_EQ(band.Target.height(), 3 * band.Band.height());
        rows += band.Band.height();
    }
    // The band heights add up to the image's rows, so no row is lost or drawn twice where bands
    // meet.
    EXPECT_EQ(rows, 2200);
    EXPECT_GT(canvas.Bands.size(), 1u);  // in bands, not one copy of the whole page
}

TEST(Placement, LetterPageAt72DpiIsCentredAndCutOnAllFourSides)
{
    // 612 × 792 at 72 dpi is 8.5 × 11 inches; the printable area is 8 × 10.5 inches at 300 dpi.
    TImage image(612, 792, 72, 72);
    TRecordingCanvas canvas(300, 300, 2400, 3150);
    PrintToCanvas(image.io, &canvas, TPrintPlacement());
    // 8.5 × 11 inches at 300 dpi is 2550 × 3300 dots, so both offsets are (2400 − 2550) / 2 =
    // (3150 − 3300) / 2 = −75.
    EXPECT_EQ(canvas.Covered(), QRect(-75, -75, 2550, 3300));
}

TEST(Placement, SizeModesAndPlacesTable)
{
    // A 100 dpi device of 8.5 × 11 inches; margins 0.5 left, 1 top, 1.5 right, 0 bottom leave
    // 6.5 × 10 inches. The image is 200 × 100 pixels at 50 × 25 dpi: 4 × 4 inches at its size.
    struct TRow {
        TSizeMode mode;
        QSize size;         // device dots
        int x[3], y[3];     // left/centre/right, top/centre/bottom
    };
    // The area inside the margins starts at (50, 100) and is 650 × 1000 dots. Normal is 400 × 400,
    // so centre x = 50 + (650 − 400) / 2 = 175 and bottom y = 100 + 1000 − 400 = 700. Fit keeps
    // the 2:1 ratio of the pixel counts, not the 1:1 inch size, so the image is 650 × 325 and
    // centre y = 100 + 675 / 2 = 437. Given size is 3 × 2 inches, or 300 × 200 dots.
    const TRow rows[] = {
        {smNormal, {400, 400}, {50, 175, 300}, {100, 400, 700}},
        {smFitToPage, {650, 325}, {50, 50, 50}, {100, 437, 775}},  // 4.375 inches truncated
        {smStretchToPage, {650, 1000}, {50, 50, 50}, {100, 100, 100}},
        {smGivenSize, {300, 200}, {50, 225, 400}, {100, 500, 900}},
    };
    const TDeviceGeometry device{100, 100, 850, 1100};
    for (const TRow& row : rows)
        for (int v = 0; v < 3; ++v)
            for (int h = 0; h < 3; ++h) {
                TPrintPlacement p;
                p.LeftMargin = 0.5;
                p.TopMargin = 1;
                p.RightMargin = 1.5;
                p.BottomMargin = 0;
                p.SizeMode = row.mode;
                p.GivenWidth = 3;
                p.GivenHeight = 2;
                // Casting the loop index relies on the place enumerators counting 0, 1, 2 in the
                // order of the table's columns.
                p.VerticalPlace = TVerticalPlace(v);
                p.HorizontalPlace = THorizontalPlace(h);
                EXPECT_EQ(PlacementRect(device, {200, 100}, {50, 25}, p), QRect(QPoint(row.x[h], row.y[v]), row.size))
                    << "mode " << row.mode << " vertical " << v << " horizontal " << h;
            }

    TPrintPlacement unknown;
    unknown.SizeMode = TSizeMode(7);
    // A size mode outside the known ones gives an empty rectangle.
    EXPECT_TRUE(PlacementRect(device, {200, 100}, {50, 25}, unknown).isEmpty());
    TImage image(200, 100, 50, 25);
    TRecordingCanvas canvas(100, 100, 850, 1100);
    // Printing then succeeds but draws no band at all.
    EXPECT_TRUE(PrintToCanvas(image.io, &canvas, unknown));
    EXPECT_TRUE(canvas.Bands.empty());
}

TEST(Placement, EnlargedPixelsAreRepeatedAndOneBitStaysOneBit)
{
    // 2 × 2 at 100 dpi on a 300 dpi device of 12 × 12 dots: each pixel becomes 3 × 3 dots at (3, 3).
    for (const TImagePixelFormat format : {ipf24RGB, ipf1Bit}) {
        TImage image(2, 2, 100, 100, format);
        if (format == ipf24RGB) {
            image.SetRGB(0, 0, CreateRGB(255, 0, 0));
            image.SetRGB(1, 0, CreateRGB(0, 255, 0));
            image.SetRGB(0, 1, CreateRGB(0, 0, 255));
            image.SetRGB(1, 1, CreateRGB(255, 255, 255));
        } else {
            // The most significant bit is the leftmost pixel: 0x40 is 0100 0000, so pixel 0 is
            // black (0) and pixel 1 is white (1).
            image.io.IEBitmap()->ScanLine(0)[0] = 0x40;  // black, white
            image.io.IEBitmap()->ScanLine(1)[0] = 0x80;  // white, black
        }
        // 2 × 2 pixels at 100 dpi become 6 × 6 dots at 300 dpi, centred in 12 × 12 at (12 − 6) / 2
        // = 3.
        TRecordingCanvas canvas(300, 300, 12, 12, /*paint=*/true);
        PrintToCanvas(image.io, &canvas, TPrintPlacement());
        ASSERT_EQ(canvas.Bands.size(), 1u);
        // When enlarging, a one-bit image is handed over still one-bit rather than expanded to
        // colour.
        EXPECT_EQ(canvas.Bands[0].Band.format(), format == ipf1Bit ? QImage::Format_Mono : QImage::Format_RGB32);
        const QRgb colourPixels[2][2] = {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}};
        const QRgb monoPixels[2][2] = {{0x000000, 0xFFFFFF}, {0xFFFFFF, 0x000000}};
        const auto& expected = format == ipf24RGB ? colourPixels : monoPixels;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                const bool inside = x >= 3 && x < 9 && y >= 3 && y < 9;
                // (y − 3) / 3 maps each run of three dots back to its source pixel, and outside
                // the 6 × 6 square the page keeps its white fill.
                const QRgb want = inside ? expected[(y - 3) / 3][(x - 3) / 3] : 0xFFFFFF;
                EXPECT_EQ(PageAt(canvas, x, y), want) << "format " << format << " at " << x << "," << y;
            }
    }
}

TEST(Placement, ReducedImagesAreAveragedOneBitExpandedFirst)
{
    // 4 × 2 at 100 dpi on a 50 dpi device: each dot averages a 2 × 2 block.
    TImage colour(4, 2, 100, 100);
    const TRGB black = CreateRGB(0, 0, 0), white = CreateRGB(255, 255, 255);
    const TRGB red = CreateRGB(255, 0, 0), blue = CreateRGB(0, 0, 255);
    const TRGB pixels[2][4] = {{black, white, red, blue}, {white, black, red, blue}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) colour.SetRGB(x, y, pixels[y][x]);
    TRecordingCanvas canvas(50, 50, 2, 1, /*paint=*/true);
    // Halving 4 × 2 pixels gives 2 × 1 dots. Dot 0 averages black, white, white and black to
    // 127.5, which rounds to 0x80. Dot 1 averages red and blue twice, giving 0x80 in red and blue
    // and 0 in green.
    PrintToCanvas(colour.io, &canvas, TPrintPlacement());
    ASSERT_EQ(canvas.Bands.size(), 1u);
    EXPECT_EQ(canvas.Bands[0].Target, QRect(0, 0, 2, 1));
    EXPECT_EQ(PageAt(canvas, 0, 0), 0x808080u);  // (0 + 255 + 255 + 0) / 4, rounded
    EXPECT_EQ(PageAt(canvas, 1, 0), 0x800080u);

    TImage mono(4, 2, 100, 100, ipf1Bit);
    // 0x70 is 0111 0000 and 0x30 is 0011 0000. So dot 0 covers black, white over black, black,
    // which is one white in four, and dot 1 covers four whites.
    mono.io.IEBitmap()->ScanLine(0)[0] = 0x70;  // black, white, white, white
    mono.io.IEBitmap()->ScanLine(1)[0] = 0x30;  // black, black, white, white
    TRecordingCanvas monoCanvas(50, 50, 2, 1, /*paint=*/true);
    PrintToCanvas(mono.io, &monoCanvas, TPrintPlacement());
    // Reduction turns one-bit input into colour first, since the averages are greys.
    EXPECT_EQ(monoCanvas.Bands[0].Band.format(), QImage::Format_RGB32);
    EXPECT_EQ(PageAt(monoCanvas, 0, 0), 0x404040u);  // 255 / 4
    EXPECT_EQ(PageAt(monoCanvas, 1, 0), 0xFFFFFFu);
}

TEST(Placement, GammaTableAppliesToColourBandsOnly)
{
    const auto table = GammaTable(2);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[64], 128);  // 255 × (64 / 255)^0.5 = 127.7
    EXPECT_EQ(table[255], 255);

    TPrintPlacement placement;
    for (const double gamma : {2.0, 1.0, 0.0, -1.0}) {
        placement.Gamma = gamma;
        TImage image(1, 1, 100, 100);
        image.SetRGB(0, 0, CreateRGB(64, 64, 64));
        TRecordingCanvas canvas(100, 100, 1, 1, /*paint=*/true);
        PrintToCanvas(image.io, &canvas, placement);
        // Only a gamma of 2 changes the grey; 1, 0 and −1 all leave 64 at 0x40.
        EXPECT_EQ(PageAt(canvas, 0, 0), gamma == 2.0 ? 0x808080u : 0x404040u) << gamma;
    }
}

TEST(Placement, OutOfRangeSizesAreLimitedNotOverflowed)
{
    const TDeviceGeometry device{600, 600, 4800, 6600};
    TPrintPlacement p;
    p.SizeMode = smGivenSize;
    p.HorizontalPlace = hpLeft;
    p.VerticalPlace = vpTop;
    p.GivenWidth = 1e300;
    p.GivenHeight = std::nan("");
    const QRect rect = PlacementRect(device, {10, 10}, {100, 100}, p);
    // A width of 1e300 inches is held at 1 << 29 dots, and a NaN height becomes 0 rather than an
    // undefined conversion.
    EXPECT_EQ(rect.width(), 1 << 29);
    EXPECT_EQ(rect.height(), 0);

    p.GivenHeight = 1e300;
    TImage image(10, 10, 100, 100);
    TRecordingCanvas canvas(600, 600, 4800, 6600);
    // With both sizes held at the limit, printing still succeeds and covers the limited square
    // from the top left.
    EXPECT_TRUE(PrintToCanvas(image.io, &canvas, p));
    EXPECT_EQ(canvas.Covered(), QRect(0, 0, 1 << 29, 1 << 29));
}

TEST(Placement, AnAbortedCanvasStopsTheDrawing)
{
    TImage image(1700, 2200, 200, 200);
    TRecordingCanvas canvas(600, 600, 4800, 6600);
    // DrawBand answers false from the first band on, because 1 < 1 is false.
    canvas.StopAfter = 1;
    // The failed band makes PrintToCanvas return false, and the single recorded band shows no
    // further band was drawn.
    EXPECT_FALSE(PrintToCanvas(image.io, &canvas, TPrintPlacement()));
    EXPECT_EQ(canvas.Bands.size(), 1u);
}

class ScreenResolution : public TGuiTest {};

TEST_F(ScreenResolution, ResolutionZeroPrintsAtTheScreensLogicalResolution)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const int dpi = qRound(screen->logicalDotsPerInchX());
    // Zero dpi in both directions makes the image two logical screen inches by one.
    TImage image(dpi * 2, dpi, 0, 0);
    // Logical dpi is rounded here the same way PrintResolution's result is expected to be.
    EXPECT_EQ(PrintResolution(image.io), QSize(dpi, qRound(screen->logicalDotsPerInchY())));
    TRecordingCanvas canvas(300, 300, 3000, 3000);
    PrintToCanvas(image.io, &canvas, TPrintPlacement());
    // Two inches at 300 dpi is 600 dots wide. The height is one screen inch in X, dpi rows, at 300
    // dpi divided by the Y resolution.
    EXPECT_EQ(canvas.Covered().size(), QSize(600, 300 * dpi / qRound(screen->logicalDotsPerInchY())));
}
