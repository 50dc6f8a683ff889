#include "platform/proc/effects.h"
#include "platform/proc/rotate.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

QImage Uniform(int w, int h, QRgb c)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

QImage Gradient(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 255 / (w - 1), y * 255 / (h - 1), 100));
    return image;
}

// Largest channel difference; pictures of different sizes are never within a tolerance.
int MaxDifference(const QImage& a, const QImage& b)
{
    if (a.isNull() || a.size() != b.size()) return std::numeric_limits<int>::max();
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

// Every effect at its neutral setting leaves the picture as it was.
TEST(Effects, NeutralSettingsChangeNothing)
{
    const QImage g = Gradient(33, 17);
    const std::vector<std::pair<const char*, QImage>> cases = {
        {"contrast", AdjustContrast(g, 0, 0)},
        {"hsv", AdjustHSV(g, 0, 0, 0)},
        {"hsl", AdjustHSL(g, 0, 0, 0)},
        {"rgb", AdjustRGB(g, 0, 0, 0)},
        {"identity kernel", UserFilter(g, {0, 0, 0, 0, 1, 0, 0, 0, 0}, 1, 0)},
        {"flat wave", Wave(g, 0, 20, 0, true)},
        {"zero lens", Lens(g, 50, 50, 40, 10)},
        {"all frequencies", FftFilter(g, ffLowPass, 100)},
        {"rotate 0", RotateImage(g, 0, true, qRgb(0, 0, 0))},
    };
    for (const auto& [name, result] : cases) {
        SCOPED_TRACE(name);
        ASSERT_EQ(result.size(), g.size());
        EXPECT_LE(MaxDifference(result, g), 2);
    }
}

TEST(Effects, AdjustmentsMoveColoursTheRightWay)
{
    const QImage grey = Uniform(4, 4, qRgb(100, 100, 100));
    EXPECT_EQ(AdjustRGB(grey, 200, -150, 0).pixel(0, 0), qRgb(255, 0, 100));
    EXPECT_GT(qRed(AdjustContrast(grey, 0, 50).pixel(0, 0)), 100);
    EXPECT_LT(qRed(AdjustContrast(grey, 100, 0).pixel(0, 0)), 100);  // below the middle goes darker
    const QRgb red = AdjustHSV(Uniform(2, 2, qRgb(255, 0, 0)), 120, 0, 0).pixel(0, 0);
    EXPECT_EQ(red, qRgb(0, 255, 0));
    EXPECT_EQ(AdjustHSL(grey, 0, 0, -100).pixel(0, 0), qRgb(0, 0, 0));
}

TEST(Effects, EqualizeSpreadsANarrowRange)
{
    QImage narrow(64, 1, QImage::Format_RGB32);
    for (int x = 0; x < 64; ++x) narrow.setPixel(x, 0, qRgb(100 + x / 8, 100 + x / 8, 100 + x / 8));
    const QImage wide = Equalize(narrow, false);
    EXPECT_LT(qRed(wide.pixel(0, 0)), 64);
    EXPECT_EQ(qRed(wide.pixel(63, 0)), 255);
    EXPECT_EQ(qGreen(Equalize(narrow, true).pixel(63, 0)), 255);
}

TEST(Effects, MorphologyRemovesOrGrowsSpecks)
{
    QImage speck = Uniform(9, 9, qRgb(0, 0, 0));
    speck.setPixel(4, 4, qRgb(255, 255, 255));
    EXPECT_EQ(Morph(speck, moErode, 3).pixel(4, 4), qRgb(0, 0, 0));
    EXPECT_EQ(Morph(speck, moDilate, 3).pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(Morph(speck, moOpen, 3).pixel(4, 4), qRgb(0, 0, 0));
    EXPECT_EQ(Morph(speck, moClose, 3).pixel(4, 4), qRgb(255, 255, 255));
}

TEST(Effects, FrequencyFiltersSplitDetailFromTheMean)
{
    QImage stripes(32, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) stripes.setPixel(x, y, x % 2 ? qRgb(200, 200, 200) : qRgb(0, 0, 0));
    // The finest stripes are the highest frequency: a low pass leaves their mean.
    const QImage low = FftFilter(stripes, ffLowPass, 50);
    EXPECT_NEAR(qRed(low.pixel(5, 5)), 100, 2);
    EXPECT_NEAR(qRed(low.pixel(6, 5)), 100, 2);
    const QImage high = FftFilter(stripes, ffHighPass, 50);
    EXPECT_LE(MaxDifference(high, stripes), 2);
    const QImage spectrum = FftSpectrum(Uniform(8, 8, qRgb(50, 50, 50)));
    EXPECT_EQ(qGray(spectrum.pixel(4, 4)), 255);  // all energy at the centre
    EXPECT_EQ(qGray(spectrum.pixel(0, 0)), 0);
}

// A 40 × 30 picture whose red is 6 × x and green 8 × y: each pixel tells where it came from.
QImage Coordinates()
{
    QImage image(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) image.setPixel(x, y, qRgb(6 * x, 8 * y, 100));
    return image;
}

// Where a pixel of a transformed coordinate picture was taken from.
QPointF Source(const QImage& result, int x, int y)
{
    const QRgb p = result.pixel(x, y);
    return {qRed(p) / 6.0, qGreen(p) / 8.0};
}

TEST(Effects, WaveShiftsEachAxisBySineOfTheOther)
{
    // Amplitude 10 % of 30 rows is 3 pixels, wavelength 40 % is 12: a quarter wave is 3 pixels.
    const QImage wave = Wave(Coordinates(), 10, 40, 0, /*reflect=*/true);
    ASSERT_EQ(wave.size(), QSize(40, 30));
    const struct {
        int X, Y;
        double FromX, FromY;
    } points[] = {
        {0, 0, 0, 0},    // both sines at 0
        {3, 0, 3, 3},    // a quarter wave along x moves the sample 3 rows down
        {0, 3, 3, 3},    // and along y 3 columns right
        {3, 3, 6, 6},
        {9, 0, 9, 3},    // three quarters: 3 rows up from row 0, mirrored at the top edge
        {6, 6, 6, 6},    // half waves
    };
    for (const auto& p : points) {
        const QPointF from = Source(wave, p.X, p.Y);
        EXPECT_NEAR(from.x(), p.FromX, 0.2) << p.X << "," << p.Y;
        EXPECT_NEAR(from.y(), p.FromY, 0.2) << p.X << "," << p.Y;
    }
}

TEST(Effects, LensMagnifiesInsideItsCircleOnly)
{
    // Centre (20, 15), radius 40 % of 30 rows: 12 pixels.
    const QImage g = Coordinates();
    const QImage lens = Lens(g, 50, 50, 40, 20);
    ASSERT_EQ(lens.size(), g.size());
    int inside = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const double dx = x + 0.5 - 20, dy = y + 0.5 - 15, distance = std::hypot(dx, dy);
            if (distance >= 12) {
                EXPECT_EQ(lens.pixel(x, y), g.pixel(x, y)) << x << "," << y;
            } else if (distance > 3) {
                // A magnifying glass shows a point nearer the centre than the one it covers.
                const QPointF from = Source(lens, x, y);
                EXPECT_LT(std::hypot(from.x() + 0.5 - 20, from.y() + 0.5 - 15), distance - 0.5) << x << "," << y;
                ++inside;
            }
        }
    EXPECT_GT(inside, 300);
}

TEST(Effects, BumpMapLightsFacesTowardsTheLight)
{
    // A flat picture is only shaded by the light's angle: under a light over the centre at
    // height 20, the centre keeps its grey and a pixel 20 to the side gets cos 45° of it.
    const QImage flat = BumpMap(Uniform(40, 30, qRgb(200, 200, 200)), 50, 50, 20, 100);
    ASSERT_EQ(flat.size(), QSize(40, 30));
    EXPECT_EQ(flat.pixel(20, 15), qRgb(200, 200, 200));
    EXPECT_NEAR(qRed(flat.pixel(0, 15)), 141, 1);
    // A bright ridge at column 20 under a light at the left edge: its left flank is lit, its right
    // flank in shadow.
    QImage ridge = Uniform(40, 30, qRgb(100, 100, 100));
    for (int y = 0; y < 30; ++y) ridge.setPixel(20, y, qRgb(255, 255, 255));
    const QImage bumped = BumpMap(ridge, 0, 50, 20, 100);
    EXPECT_GT(qRed(bumped.pixel(19, 15)), qRed(bumped.pixel(21, 15)) + 10);
}

TEST(Effects, RotationKeepingTheSizeFillsTheCorners)
{
    const QImage g = Gradient(40, 30);
    const QImage kept = RotateImage(g, 45, true, qRgb(255, 0, 0), /*keepSize=*/true);
    EXPECT_EQ(kept.size(), g.size());
    EXPECT_EQ(kept.pixel(0, 0), qRgb(255, 0, 0));
}

} // namespace
