/*
 * Copies pixels delivered by a TWAIN source into a TIEBitmap, either one memory-transfer strip at
 * a time or a whole packed DIB at once, and can invert a 1-bit image. Both copy paths clamp every
 * count to what the buffer holds and what the bitmap has room for before writing a byte. The
 * destination keeps each 24-bit pixel as blue, green, red, so strip pixels are written reversed
 * while DIB pixels are copied as they are. LoadPackedDIB checks the header, masks, colour table
 * and pixel block, and allocates the bitmap only once all of them fit.
 */
#include "scan/twain/twain_transfer.h"

#include "formats/core/checked_size.h"

#include <algorithm>
#include <cstring>

void CopyBuffer(TIEBitmap& bitmap, int bitsPerPixel, const TW_IMAGEMEMXFER& strip,
                const uint8_t* buffer, size_t bufferSize)
{
    // A zero BytesPerRow would also divide by zero in the row count below.
    if (bitmap.Empty() || !buffer || strip.BytesPerRow == 0) return;
    const int64_t width = bitmap.Width(), height = bitmap.Height();
    const int64_t x0 = strip.XOffset, y0 = strip.YOffset;
    if (x0 >= width || y0 >= height) return;
    // Rows the buffer really holds and the bitmap can take.
    const int64_t rows = std::min<int64_t>({int64_t(strip.Rows), int64_t(bufferSize / strip.BytesPerRow), height - y0});
    // Columns the source row holds and the destination row has room for.
    int64_t columns = std::min<int64_t>(strip.Columns, width - x0);
    // Each depth limits columns by the bytes a source row has: a 300-byte row holds at most 100
    // pixels at 24 bits, so Columns 120 is cut to 100; at 1 bit each byte holds eight pixels.
    if (bitsPerPixel == 24) columns = std::min<int64_t>(columns, strip.BytesPerRow / 3);
    else if (bitsPerPixel == 8) columns = std::min<int64_t>(columns, strip.BytesPerRow);
    else if (bitsPerPixel == 1) columns = std::min<int64_t>(columns, int64_t(strip.BytesPerRow) * 8);
    else return;
    // Also reached when the buffer is shorter than a single row, which makes rows zero.
    if (rows <= 0 || columns <= 0) return;
    const bool bitmap24 = bitmap.PixelFormat() == ipf24RGB;
    if ((bitsPerPixel == 1) == bitmap24) return;  // the bitmap was shaped for another depth

    for (int64_t r = 0; r < rows; ++r) {
        // Source rows are BytesPerRow apart, however many of their bytes are used.
        const uint8_t* src = buffer + r * strip.BytesPerRow;
        uint8_t* dst = bitmap.ScanLine(int32_t(y0 + r));
        if (bitsPerPixel == 24) {
            // The destination takes three bytes per pixel as blue, green, red, so the strip's
            // red-first triple is written reversed.
            uint8_t* d = dst + x0 * 3;
            for (int64_t c = 0; c < columns; ++c, src += 3, d += 3) {
                d[0] = src[2];
                d[1] = src[1];
                d[2] = src[0];
            }
        } else if (bitsPerPixel == 8) {
            // Grey is repeated into all three bytes of the pixel.
            uint8_t* d = dst + x0 * 3;
            for (int64_t c = 0; c < columns; ++c, d += 3) d[0] = d[1] = d[2] = src[c];
        } else if (x0 % 8 == 0) {
            uint8_t* d = dst + x0 / 8;
            const int64_t whole = columns / 8, rest = columns % 8;
            std::memcpy(d, src, size_t(whole));
            if (rest) {
                const uint8_t mask = uint8_t(0xff00 >> rest);
                d[whole] = uint8_t((d[whole] & ~mask) | (src[whole] & mask));
            }
        } else {
            // Unaligned start: each bit is read most-significant first and set or cleared at its
            // own place; for x0 3 and c 0 the target is mask 0x10 of byte 0.
            for (int64_t c = 0; c < columns; ++c) {
                const bool bit = (src[c >> 3] >> (7 - (c & 7))) & 1;
                const int64_t x = x0 + c;
                const uint8_t mask = uint8_t(0x80 >> (x & 7));
                if (bit) dst[x >> 3] |= mask;
                else dst[x >> 3] &= uint8_t(~mask);
            }
        }
    }
}

namespace {

// memcpy reads four bytes in host order without needing an aligned pointer.
uint32_t ReadU32(const uint8_t* p) { uint32_t v; std::memcpy(&v, p, 4); return v; }

// Position and width of a colour mask, to scale its field to 8 bits.
struct TMaskField {
    uint32_t mask = 0;
    int shift = 0, bits = 0;
    // Finds the lowest set bit and the length of the run of set bits above it: 0x03e0 gives shift
    // 5 and bits 5.
    explicit TMaskField(uint32_t m) : mask(m)
    {
        // A zero mask would keep the first loop running forever; it keeps zero bits, so Take
        // returns 0.
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        while (shift + bits < 32 && ((m >> (shift + bits)) & 1)) ++bits;
    }
    uint8_t Take(uint32_t pixel) const
    {
        if (!bits) return 0;
        const uint32_t v = (pixel & mask) >> shift;
        // Narrower fields are shifted up and wider ones keep their top 8 bits: a 5-bit field of 31
        // becomes 248.
        return bits >= 8 ? uint8_t(v >> (bits - 8)) : uint8_t(v << (8 - bits));
    }
};

}  // namespace

bool LoadPackedDIB(TIEBitmap& bitmap, const uint8_t* dib, size_t size, int64_t maxBytes)
{
    if (!dib || size < sizeof(TW_BITMAPINFOHEADER)) return false;
    TW_BITMAPINFOHEADER h;
    std::memcpy(&h, dib, sizeof h);
    // biSize must cover our header yet stay inside the block; INT32_MIN is refused because its
    // magnitude does not fit the int32 height given to Allocate.
    if (h.biSize < sizeof h || h.biSize > size || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biHeight == INT32_MIN)
        return false;
    const int bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    // Bit-field masks are accepted only for 16 and 32 bits; every other depth must be
    // uncompressed.
    const bool bitfields = h.biCompression == TWDIB_BITFIELDS && (bits == 16 || bits == 32);
    if (h.biCompression != TWDIB_RGB && !bitfields) return false;
    const int64_t width = h.biWidth, height = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;

    uint64_t offset = h.biSize;
    // The usual 5-5-5 layout for uncompressed 16-bit pixels, replaced below when bit fields are
    // given.
    uint32_t masks[3] = {0x7c00, 0x03e0, 0x001f};
    if (bitfields) {
        // The masks follow a 40-byte header; larger headers carry them inside.
        const uint64_t at = h.biSize == sizeof h ? offset : 40;
        if (at + 12 > size) return false;
        for (int i = 0; i < 3; ++i) masks[i] = ReadU32(dib + at + 4 * i);
        // With the plain header the masks sit between header and colour table, so the table start
        // moves past them; a larger header already counts them in biSize.
        if (h.biSize == sizeof h) offset += 12;
    }
    uint64_t colours = 0;
    // 8 bits with biClrUsed 0 or 300 both give 256 entries, with 20 it gives 20; depths above 8
    // get no table.
    if (bits <= 8) colours = h.biClrUsed ? std::min<uint64_t>(h.biClrUsed, 1u << bits) : (1u << bits);
    const uint8_t* table = dib + offset;
    offset += colours * 4;
    const int64_t srcRowLen = IERowLen(width, uint32_t(bits));
    const auto pixelBytes = IECheckedMul(srcRowLen, height);
    // offset is compared with size first, so size - offset cannot wrap; an overflowing row-length
    // product is refused as well.
    if (!pixelBytes || offset > size || uint64_t(*pixelBytes) > size - offset) return false;
    const TImagePixelFormat format = bits == 1 ? ipf1Bit : ipf24RGB;
    if (!IEImageBytes(width, height, int(IEBitsPerPixel[format]), maxBytes)) return false;

    // Indices past the stored table give black instead of reading beyond it, such as index 200 in
    // a 20-entry table.
    const auto colour = [&](uint32_t index) -> const uint8_t* {
        static const uint8_t black[4] = {0, 0, 0, 0};
        return index < colours ? table + index * 4 : black;
    };
    const uint8_t* rows = dib + offset;
    // Allocation follows every check, so a false result leaves the bitmap as it was.
    bitmap.Allocate(int32_t(width), int32_t(height), format);
    // A 1-bit table whose first entry is the lighter one keeps white at 0: flip to our 0 black.
    bool flip = false;
    if (bits == 1 && colours == 2) {
        // The weights sum to 100: a white entry 0 scores 25500 against 0 for a black entry 1, so
        // every byte gets inverted.
        const auto lum = [](const uint8_t* c) { return c[0] * 8 + c[1] * 71 + c[2] * 21; };
        flip = lum(colour(0)) > lum(colour(1));
    }
    const TMaskField red(masks[0]), green(masks[1]), blue(masks[2]);
    for (int64_t y = 0; y < height; ++y) {
        // With a positive height the block stores the bottom row first, so output row y reads
        // source row height - 1 - y.
        const uint8_t* src = rows + (h.biHeight > 0 ? height - 1 - y : y) * srcRowLen;
        uint8_t* dst = bitmap.ScanLine(int32_t(y));
        switch (bits) {
        case 1:
            for (int64_t i = 0; i < bitmap.RowLen(); ++i) dst[i] = flip ? uint8_t(~src[i]) : src[i];
            break;
        case 4:
        case 8:
            for (int64_t x = 0; x < width; ++x) {
                // Two 4-bit pixels share a byte, the even pixel in the high nibble.
                const uint32_t index = bits == 8 ? src[x] : (x & 1 ? src[x >> 1] & 0x0f : src[x >> 1] >> 4);
                std::memcpy(dst + x * 3, colour(index), 3);
            }
            break;
        case 16:
            for (int64_t x = 0; x < width; ++x) {
                // 16-bit pixels are little-endian; each mask field goes to the blue, green, red
                // byte order of the destination.
                const uint32_t pixel = uint32_t(src[2 * x]) | uint32_t(src[2 * x + 1]) << 8;
                dst[3 * x] = blue.Take(pixel);
                dst[3 * x + 1] = green.Take(pixel);
                dst[3 * x + 2] = red.Take(pixel);
            }
            break;
        case 24:
            // 24-bit DIB rows already have the destination's blue, green, red order.
            std::memcpy(dst, src, size_t(width * 3));
            break;
        case 32:
            // Keeps the first three bytes of each four-byte pixel and drops the fourth.
            for (int64_t x = 0; x < width; ++x) std::memcpy(dst + x * 3, src + x * 4, 3);
            break;
        }
    }
    return true;
}

void InvertBits(TIEBitmap& bitmap)
{
    // Other formats stay unchanged; every byte of each row's length is inverted.
    if (bitmap.PixelFormat() != ipf1Bit) return;
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int32_t i = 0; i < bitmap.RowLen(); ++i) row[i] = uint8_t(~row[i]);
    }
}
