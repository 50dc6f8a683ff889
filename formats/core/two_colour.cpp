/*
 * Builds the working bitmaps that writers encode from. IEMakeTwoColourBitmap applies the
 * two-colour rule, IEWorkingCopy converts into a caller-held scratch bitmap, and IEBlackWhiteCopy
 * tries the bitmap itself, then the rule, then a conversion. The returned reference points either
 * at the caller's bitmap or at scratch, so scratch must stay alive while the result is used.
 */
#include "formats/core/two_colour.h"

#include <cmath>
#include <cstring>

int IETwoColourBrightness(const TRGB& c) { return int(std::nearbyint(IELuminance100(c) / 100.0)); }

bool IEMakeTwoColourBitmap(const TIEBitmap& source, TIEBitmap& out, TRGB colours[2], bool oneColour)
{
    if (source.PixelFormat() != ipf24RGB || source.Empty()) return false;
    const int w = source.Width(), h = source.Height();
    TRGB found[2];
    int count = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = source.ScanLine(y);
        for (int x = 0; x < w; ++x, p += 3) {
            const TRGB c{p[0], p[1], p[2]};
            // found holds the distinct colours met so far; a third distinct colour ends the scan
            // at once with false.
            if (count > 0 && c == found[0]) continue;
            if (count > 1 && c == found[1]) continue;
            if (count == 2) return false;
            found[count++] = c;
        }
    }
    if (count == 1 && oneColour) {
        found[1] = found[0];
    } else if (count != 2) {
        return false;
    }
    const bool single = count == 1;
    // Trace with white met first and black second: invert is true, a black pixel has second true
    // and gets bit 0, a white pixel gets bit 1, and colours[0] becomes black.
    const bool invert = !single && IETwoColourBrightness(found[1]) < IETwoColourBrightness(found[0]);
    const bool singleWhite = single && IETwoColourBrightness(found[0]) >= 128;
    out.Allocate(w, h, ipf1Bit);
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = source.ScanLine(y);
        uint8_t* row = out.ScanLine(y);
        // The row is cleared first because the loop only sets bits; this also zeroes the padding
        // past width.
        std::memset(row, 0, size_t(out.RowLen()));
        for (int x = 0; x < w; ++x, p += 3) {
            const bool second = !(TRGB{p[0], p[1], p[2]} == found[0]);
            if (single ? singleWhite : second != invert) row[x >> 3] |= uint8_t(0x80 >> (x & 7));
        }
    }
    colours[0] = invert ? found[1] : found[0];
    colours[1] = invert ? found[0] : found[1];
    return true;
}

const TIEBitmap& IEWorkingCopy(const TIEBitmap& bitmap, TImagePixelFormat format, TIEBitmap& scratch)
{
    if (bitmap.PixelFormat() == format || bitmap.Empty()) return bitmap;
    scratch.Assign(bitmap);
    scratch.ConvertTo(format);
    return scratch;
}

const TIEBitmap& IEBlackWhiteCopy(const TIEBitmap& bitmap, TIEBitmap& scratch, TRGB colours[2], bool oneColour)
{
    if (bitmap.PixelFormat() == ipf1Bit) return bitmap;
    if (IEMakeTwoColourBitmap(bitmap, scratch, colours, oneColour)) return scratch;
    return IEWorkingCopy(bitmap, ipf1Bit, scratch);
}
