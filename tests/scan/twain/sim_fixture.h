#pragma once
// Shared set-up of the TWAIN tests: the simulated source manager chosen through
// $NUMERAK_TWAIN_DSM, a standard scripted source, strips and DIBs built from small pictures.

#include "formats/imageio/image_io.h"
#include "platform/twain/sim/twain_sim.h"
#include "scan/twain/twain_params.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace twain_test {

inline TSimCapability One(TW_UINT16 type, double value)
{
    TSimCapability c;
    c.ConType = TWON_ONEVALUE;
    c.ItemType = type;
    c.Current = value;
    return c;
}

inline TSimCapability Enumeration(TW_UINT16 type, std::vector<double> items, TW_UINT32 current)
{
    TSimCapability c;
    c.ConType = TWON_ENUMERATION;
    c.ItemType = type;
    c.Items = std::move(items);
    c.CurrentIndex = current;
    c.Current = c.Items.at(current);
    return c;
}

inline TSimCapability Range(TW_UINT16 type, double current, double low, double high, double step)
{
    TSimCapability c;
    c.ConType = TWON_RANGE;
    c.ItemType = type;
    c.Current = current;
    c.Low = low;
    c.High = high;
    c.Step = step;
    return c;
}

// Any container, also one the standard does not know.
inline TSimCapability Container(TW_UINT16 conType, TW_UINT16 type, std::vector<double> items)
{
    TSimCapability c;
    c.ConType = conType;
    c.ItemType = type;
    c.Items = std::move(items);
    return c;
}

inline TW_IMAGEINFO ImageInfo(int width, int length, int bitsPerPixel, double dpiX = 200, double dpiY = 200)
{
    TW_IMAGEINFO info{};
    info.XResolution = DoubleToFix32(dpiX);
    info.YResolution = DoubleToFix32(dpiY);
    info.ImageWidth = width;
    info.ImageLength = length;
    info.BitsPerPixel = TW_INT16(bitsPerPixel);
    info.SamplesPerPixel = bitsPerPixel == 24 ? 3 : 1;
    info.PixelType = bitsPerPixel == 24 ? TWPT_RGB : bitsPerPixel == 1 ? TWPT_BW : TWPT_GRAY;
    return info;
}

// Red, green, blue of pixel (x, y) of the test picture.
inline uint8_t Sample(int x, int y, int channel) { return uint8_t(x * 40 + y * 7 + channel * 90); }

// One strip of rows [y0, y0 + rows) of the test picture, RGB, at the given row stride.
inline TSimStrip RgbStrip(int width, int y0, int rows, TW_UINT16 rc = TWRC_SUCCESS)
{
    TSimStrip s;
    s.Return = rc;
    s.BytesPerRow = TW_UINT32(width * 3);
    s.Columns = TW_UINT32(width);
    s.Rows = TW_UINT32(rows);
    s.YOffset = TW_UINT32(y0);
    for (int y = y0; y < y0 + rows; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) s.Data.push_back(Sample(x, y, c));
    return s;
}

// A flatbed offering black and white, grey and RGB at 100 to 600 dpi, memory and native
// transfer, and delivering an 8 x 4 RGB picture in two strips.
inline TSimSource StandardSource(const std::string& name = "Sim Flatbed")
{
    TSimSource s;
    s.ProductName = name;
    s.Capabilities[ICAP_UNITS] = Enumeration(TWTY_UINT16, {0, 1, 5}, 0);
    s.Capabilities[ICAP_XRESOLUTION] = Enumeration(TWTY_FIX32, {100, 200, 300, 600}, 1);
    s.Capabilities[ICAP_YRESOLUTION] = Enumeration(TWTY_FIX32, {100, 200, 300, 600}, 1);
    s.Capabilities[ICAP_PIXELTYPE] = Enumeration(TWTY_UINT16, {0, 1, 2}, 2);
    s.Capabilities[ICAP_PIXELFLAVOR] = One(TWTY_UINT16, 0);
    s.Capabilities[ICAP_PLANARCHUNKY] = One(TWTY_UINT16, 0);
    s.Capabilities[ICAP_XFERMECH] = Enumeration(TWTY_UINT16, {0, 2}, 0);
    s.Capabilities[CAP_FEEDERENABLED] = One(TWTY_BOOL, 0);
    s.Capabilities[CAP_INDICATORS] = One(TWTY_BOOL, 1);
    s.Capabilities[CAP_DUPLEXENABLED] = One(TWTY_BOOL, 0);
    s.Capabilities[ICAP_THRESHOLD] = One(TWTY_FIX32, 128);
    s.ImageInfo = ImageInfo(8, 4, 24);
    s.Strips = {RgbStrip(8, 0, 2), RgbStrip(8, 2, 2, TWRC_XFERDONE)};
    return s;
}

// A packed DIB of the test picture: 24-bit, bottom-up.
inline std::vector<uint8_t> Dib24(int width, int height)
{
    std::vector<uint8_t> dib = SimPackedDib(width, height, 24);
    const int rowLen = (width * 3 + 3) / 4 * 4;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = dib.data() + sizeof(TW_BITMAPINFOHEADER) + size_t((height - 1 - y) * rowLen);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) row[3 * x + c] = Sample(x, y, 2 - c);
    }
    return dib;
}

// Whether the 24-bit bitmap holds the test picture in its first rows.
inline bool HoldsPicture(const TIEBitmap& bitmap, int width, int rows)
{
    if (bitmap.PixelFormat() != ipf24RGB || bitmap.Width() != width || bitmap.Height() < rows) return false;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                if (bitmap.ScanLine(y)[3 * x + 2 - c] != Sample(x, y, c)) return false;
    return true;
}

inline size_t CountLines(const std::vector<std::string>& log, const std::string& line)
{
    return size_t(std::count(log.begin(), log.end(), line));
}

inline bool HasLine(const std::vector<std::string>& log, const std::string& line)
{
    return CountLines(log, line) > 0;
}

// Each test runs against the simulated manager with its own script; at the end every
// manager and source the session opened must be closed again.
class TwainSimTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("NUMERAK_TWAIN_DSM", NUMERAK_TWAIN_SIM_PATH, 1); }
    void TearDown() override { EXPECT_TRUE(TwainSimAllClosed()) << "the session left the manager or a source open"; }

    // A fresh I/O component scanning without the driver's dialog.
    static std::unique_ptr<TImageIO> Scanner()
    {
        auto io = std::make_unique<TImageIO>();
        io->ScannerParams().ShowSourceDialog = false;
        return io;
    }
};

}  // namespace twain_test
