#pragma once
// A deterministic photo-like colour page: smooth gradients, soft-edged shapes, a fine texture
// and a little sensor noise, so that colour reduction meets many distinct but related colours
// the way it does on a scanned photograph.

#include "formats/core/ie_bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

inline void MakePhotoPage(TIEBitmap& page, int32_t width, int32_t height)
{
    struct TDisc { double X, Y, Radius; int R, G, B; };
    static const TDisc Discs[] = {
        {0.30, 0.25, 0.18, 220, 60, 40}, {0.70, 0.40, 0.22, 40, 150, 70},
        {0.45, 0.70, 0.25, 60, 80, 200}, {0.80, 0.85, 0.12, 240, 200, 30},
    };
    page.Allocate(width, height, ipf24RGB);
    uint32_t noise = 12345;
    for (int32_t y = 0; y < height; ++y) {
        TRGB* row = reinterpret_cast<TRGB*>(page.ScanLine(y));
        const double v = double(y) / height;
        for (int32_t x = 0; x < width; ++x) {
            const double u = double(x) / width;
            double r = 90 + 120 * v, g = 140 + 60 * u - 40 * v, b = 210 - 120 * v;
            const double texture = 12 * std::sin(u * 180) * std::cos(v * 140);
            for (const TDisc& d : Discs) {
                const double dist = std::hypot(u - d.X, (v - d.Y) * height / width) / d.Radius;
                const double w = std::clamp(1.5 - dist, 0.0, 1.0);  // soft edge
                r += w * (d.R - r);
                g += w * (d.G - g);
                b += w * (d.B - b);
            }
            noise = noise * 1664525u + 1013904223u;
            const int n = int(noise >> 29) - 4;  // -4 .. 3
            auto channel = [&](double c) { return uint8_t(std::clamp(int(c + texture) + n, 0, 255)); };
            row[x] = CreateRGB(channel(r), channel(g), channel(b));
        }
    }
}
