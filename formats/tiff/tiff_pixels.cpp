/*
 * Converts TIFF sample rows into bitmap pixel rows and back. Packed samples are spread to one byte
 * each, horizontal differences are undone or applied, and each supported photometric layout
 * becomes 1-bit or 24-bit pixels, with an optional 8-bit alpha row. A row is unpacked or
 * un-differenced first and converted last. An 8-bit differenced RGB row skips both steps and goes
 * straight through TiffUndoPredictorToBgr. Reversing RGB triples and undoing that predictor choose
 * an SSSE3 path at run time, and plain loops finish the tail. L*a*b* conversions pass through XYZ
 * normalised by a D65 white.
 */
#include "formats/tiff/tiff_pixels.h"

#include "formats/core/row_bits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// Running sums of count RGB pixels from the given left neighbour, stored as BGR.
void UndoPredictorToBgrPlain(const uint8_t* src, uint8_t* dst, int64_t count, uint8_t r, uint8_t g, uint8_t b) {
    // r, g and b hold the running sums and wrap modulo 256, as the predictor requires. Their
    // starting values let the vector version hand over the last pixel it produced.
    for (int64_t x = 0; x < count; ++x, src += 3, dst += 3) {
        r = uint8_t(r + src[0]);
        g = uint8_t(g + src[1]);
        b = uint8_t(b + src[2]);
        dst[0] = b;
        dst[1] = g;
        dst[2] = r;
    }
}

// Reads one 16-bit sample in the file's byte order; the two bytes at p must both exist.
uint16_t Sample16(const uint8_t* p, bool bigEndian) { return bigEndian ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]); }

uint8_t ScaleGrey(int v, int bits) {
    int max = (1 << bits) - 1;
    // Rescales a 1..7-bit value to 0..255, rounding to nearest. For example, 4 bits gives max 15:
    // a value of 15 gives (3825 + 7) / 15 = 255, and a value of 1 gives 262 / 15 = 17. Values
    // above max are capped first, and 8-bit values pass through unchanged.
    return uint8_t(bits == 8 ? v : (std::min(v, max) * 255 + max / 2) / max);
}

// Reference white shared by both L*a*b* directions: XYZ is divided by it on the way in and
// multiplied by it on the way out.
constexpr double kWhiteX = 0.95047, kWhiteY = 1.0, kWhiteZ = 1.08883;

// The sRGB transfer curve between encoded values and linear light, both in 0..1.
double ToLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double FromLinear(double c) { return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055; }
// Rounds to the nearest byte and clamps, so values slightly outside 0..1 cannot wrap.
uint8_t ToByte(double c) { return uint8_t(std::clamp(std::lround(c * 255.0), 0L, 255L)); }

void SwapRedBluePlain(const uint8_t* src, uint8_t* dst, int64_t count) {
    for (int64_t i = 0; i < count; ++i, src += 3, dst += 3) {
        // Saved before dst[0] is written, so this loop also gives the right result when src and
        // dst are the same buffer.
        const uint8_t first = src[0];
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = first;
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Five pixels per byte shuffle; the sixteenth byte written is overwritten by the next step.
__attribute__((target("ssse3"))) void SwapRedBlueSsse3(const uint8_t* src, uint8_t* dst, int64_t count) {
    // Reverses every 3-byte group of a 16-byte load and leaves byte 15 in place; byte 15 is the
    // first byte of the sixth pixel.
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    int64_t i = 0;
    // Each step needs 16 readable bytes, which pixels i..i+5 provide. With count 12, vectors cover
    // pixels 0..4 and 5..9, then the loop stops at i = 10 and the plain loop does the last two.
    for (; i + 6 <= count; i += 5, src += 15, dst += 15) {  // 16 bytes stay inside both rows
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_shuffle_epi8(v, order));
    }
    SwapRedBluePlain(src, dst, count - i);
}

// Undoes differencing on an 8-bit RGB row into a BGR row five pixels at a time: a prefix sum
// over the pixels of a vector plus the previous vector's last pixel. The sixteenth byte of each load belongs to the next step and only reaches the
// sixteenth byte of the sum, which the shuffle leaves for the next store to overwrite.
__attribute__((target("ssse3"))) void UndoPredictorToBgrSsse3(const uint8_t* src, uint8_t* dst, int64_t count) {
    // Copies the fifth pixel (bytes 12..14) into all five pixel slots; the -128 has its high bit
    // set, so the shuffle writes zero to byte 15.
    const __m128i lastPixel = _mm_setr_epi8(12, 13, 14, 12, 13, 14, 12, 13, 14, 12, 13, 14, 12, 13, 14, -128);
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    __m128i carry = _mm_setzero_si128();
    int64_t i = 0;
    for (; i + 6 <= count; i += 5, src += 15, dst += 15) {  // 16 bytes stay inside both rows
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        // Three shifted adds form a prefix sum with a 3-byte stride. After shifts of 3, 6 and 12
        // bytes, byte 12 holds bytes 0+3+6+9+12, so each pixel is the sum of itself and every
        // earlier pixel in the vector.
        v = _mm_add_epi8(v, _mm_slli_si128(v, 3));
        v = _mm_add_epi8(v, _mm_slli_si128(v, 6));
        v = _mm_add_epi8(v, _mm_slli_si128(v, 12));
        // Adds the previous vector's final pixel to every pixel, continuing the sums across
        // vectors; carry is zero before the first step.
        v = _mm_add_epi8(v, carry);
        // Taken before the byte swap, so carry holds the last pixel in file order (R, G, B).
        carry = _mm_shuffle_epi8(v, lastPixel);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_shuffle_epi8(v, order));
    }
    // The low three bytes of carry are R, G and B of the last pixel written. When no vector step
    // ran, they are zero, matching the plain start.
    const uint32_t last = uint32_t(_mm_cvtsi128_si32(carry));
    UndoPredictorToBgrPlain(src, dst, count - i, uint8_t(last), uint8_t(last >> 8), uint8_t(last >> 16));
}
#endif

bool HasSsse3() {
#if defined(__x86_64__) || defined(__i386__)
    // Queried once per process; later calls read the cached result.
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    return ssse3;
#else
    return false;
#endif
}
}  // namespace

void TiffSwapRedBlue(const uint8_t* src, uint8_t* dst, int64_t count) {
#if defined(__x86_64__) || defined(__i386__)
    // Writes the same bytes whichever path runs; the plain loop also handles rows too short for
    // one vector step.
    if (HasSsse3()) return SwapRedBlueSsse3(src, dst, count);
#endif
    SwapRedBluePlain(src, dst, count);
}

bool TiffLayoutSupported(const TTiffPixelLayout& l) {
    const int p = l.Photometric, s = l.Samples, b = l.Bits;
    // The checks below decide which rows TiffConvertRow can handle, and they mirror its branches.
    if (b < 1) return false;  // a BitsPerSample of 0 describes no samples at all
    // Three or more 8- or 16-bit samples are read as RGB plus optional alpha; a single 16-bit
    // sample is read as one packed 5-5-5 pixel.
    if (p == 2) return (s >= 3 && (b == 8 || b == 16)) || (s == 1 && b == 16);
    // Palette rows need a colour map and at most 8 bits, optionally with an alpha sample.
    if (p == 3) return (s == 1 || s == 2) && b <= 8 && l.Palette;
    // Grey may carry one alpha sample, except at 1 bit, which is handled only as packed bilevel
    // data.
    if (p == 0 || p == 1) return (s == 1 || s == 2) && (b <= 8 || b == 16) && (b != 1 || s == 1);
    if (p == 5) return s >= 4 && b == 8;
    if (p == 8) return s >= 3 && b == 8;
    return false;
}

void TiffUnpackSamples(const uint8_t* src, int64_t count, int bits, uint8_t* dst) {
    // bits must be 1..7 here: bits of 8 or more would either overflow the two-byte window or leave
    // the shift wrong.
    const unsigned mask = (1u << bits) - 1;
    uint64_t bitPos = 0;
    for (int64_t i = 0; i < count; ++i, bitPos += unsigned(bits)) {
        size_t byte = size_t(bitPos >> 3);
        // Position of the sample inside a 16-bit window whose high byte is the sample's first
        // byte. For example, with bits 3 at bitPos 6, shift = 7, and the result takes the last two
        // bits of byte 0 and the top bit of byte 1.
        unsigned shift = 16 - unsigned(bitPos & 7) - unsigned(bits);
        // The second byte is read only when the sample crosses into it, so the last sample never
        // reads beyond the bytes it occupies.
        unsigned pair = unsigned(src[byte]) << 8 | ((bitPos & 7) + unsigned(bits) > 8 ? src[byte + 1] : 0);
        dst[i] = uint8_t((pair >> shift) & mask);
    }
}

void TiffUndoPredictor(uint8_t* row, int width, int samples, int bits, bool bigEndian) {
    // Samples are undone in order, so each one adds its already-restored left neighbour and the
    // row becomes a running sum per channel. Bit depths other than 8 and 16 leave the row as it
    // is.
    const int n = width * samples;
    if (bits == 8) {
        for (int i = samples; i < n; ++i) row[i] = uint8_t(row[i] + row[i - samples]);
    } else if (bits == 16) {
        for (int i = samples; i < n; ++i) {
            uint8_t* p = row + 2 * i;
            // The sum wraps at 16 bits and is written back in the same byte order it was read in.
            uint16_t v = uint16_t(Sample16(p, bigEndian) + Sample16(p - 2 * samples, bigEndian));
            if (bigEndian) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }
            else { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
        }
    }
}

void TiffUndoPredictorToBgr(const uint8_t* src, uint8_t* dst, int width) {
#if defined(__x86_64__) || defined(__i386__)
    if (HasSsse3()) return UndoPredictorToBgrSsse3(src, dst, width);
#endif
    UndoPredictorToBgrPlain(src, dst, width, 0, 0, 0);
}

void TiffApplyPredictor(const uint8_t* src, uint8_t* dst, int width, int samples) {
    const int n = width * samples;
    // The first pixel has no left neighbour and is copied as is; min also makes a width of 0 copy
    // nothing.
    std::memcpy(dst, src, size_t(std::min(n, samples)));
    // Differences are taken from src, the original values, so dst must be a different buffer for
    // the result to be correct.
    for (int i = samples; i < n; ++i) dst[i] = uint8_t(src[i] - src[i - samples]);
}

TRGB TiffLabToRgb(uint8_t l8, int8_t a, int8_t b) {
    // The byte L is mapped back to 0..100. For example, 255 gives 100 and 128 gives about 50.2.
    double l = l8 * 100.0 / 255.0;
    double fy = (l + 16.0) / 116.0, fx = fy + a / 500.0, fz = fy - b / 200.0;
    // Inverse of the L*a*b* companding function, with its linear segment below 6/29.
    auto inv = [](double f) { return f > 6.0 / 29.0 ? f * f * f : 3 * (6.0 / 29.0) * (6.0 / 29.0) * (f - 4.0 / 29.0); };
    double x = kWhiteX * inv(fx), y = kWhiteY * inv(fy), z = kWhiteZ * inv(fz);
    double r = 3.2404542 * x - 1.5371385 * y - 0.4985314 * z;
    double g = -0.9692660 * x + 1.8760108 * y + 0.0415560 * z;
    double bl = 0.0556434 * x - 0.2040259 * y + 1.0572252 * z;
    // Linear values outside 0..1 (colours sRGB cannot show) are clipped before the transfer curve
    // is applied.
    return CreateRGB(ToByte(FromLinear(std::clamp(r, 0.0, 1.0))), ToByte(FromLinear(std::clamp(g, 0.0, 1.0))),
                     ToByte(FromLinear(std::clamp(bl, 0.0, 1.0))));
}

void TiffRgbToLab(const TRGB& c, uint8_t out[3]) {
    // Channels are linearised first, then XYZ is normalised by the reference white.
    double r = ToLinear(c.r / 255.0), g = ToLinear(c.g / 255.0), b = ToLinear(c.b / 255.0);
    double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / kWhiteX;
    double y = (0.2126729 * r + 0.7151522 * g + 0.0721750 * b) / kWhiteY;
    double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / kWhiteZ;
    // The L*a*b* companding function: a cube root above (6/29)^3, and a linear segment below it.
    auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
    double fx = f(x), fy = f(y), fz = f(z);
    double l = 116.0 * fy - 16.0, a = 500.0 * (fx - fy), bb = 200.0 * (fy - fz);
    // L is scaled from 0..100 to 0..255, so a white pixel gives L = 100 and is stored as 255.
    out[0] = uint8_t(std::clamp(std::lround(l * 255.0 / 100.0), 0L, 255L));
    // a and b are clamped to the signed byte range and stored as their two's-complement bytes, so
    // -1 becomes 255.
    out[1] = uint8_t(int8_t(std::clamp(std::lround(a), -128L, 127L)));
    out[2] = uint8_t(int8_t(std::clamp(std::lround(bb), -128L, 127L)));
}

void TiffConvertRow(const TTiffPixelLayout& l, const uint8_t* src, int width, uint8_t* dst, uint8_t* mask) {
    const int s = l.Samples;
    // Every branch except bilevel writes width TRGB values, so dst must hold width * 3 bytes.
    TRGB* out = reinterpret_cast<TRGB*>(dst);
    switch (l.Photometric) {
    case 2:
        if (l.Bits == 8 && s == 3) {
            // Three 8-bit samples need only the byte reversal; extra samples take the branch
            // below, which can also fill the mask.
            TiffSwapRedBlue(src, dst, width);
        } else if (l.Bits == 8) {
            for (int x = 0; x < width; ++x, src += s) {
                out[x] = CreateRGB(src[0], src[1], src[2]);
                if (mask && s >= 4) mask[x] = src[3];
            }
        } else if (s >= 3) {
            // Only the high byte of each 16-bit sample is kept: it is byte 0 in big-endian files
            // and byte 1 otherwise.
            const int hi = l.BigEndian ? 0 : 1;
            for (int x = 0; x < width; ++x, src += 2 * s) {
                out[x] = CreateRGB(src[hi], src[2 + hi], src[4 + hi]);
                if (mask && s >= 4) mask[x] = src[6 + hi];
            }
        } else {
            for (int x = 0; x < width; ++x, src += 2) {
                uint16_t v = Sample16(src, l.BigEndian);
                // Each 5-bit field is multiplied by 8, so a full field of 31 becomes 248, not 255.
                out[x] = CreateRGB(uint8_t((v >> 10 & 31) * 8), uint8_t((v >> 5 & 31) * 8), uint8_t((v & 31) * 8));
            }
        }
        break;
    case 3:
        for (int x = 0; x < width; ++x, src += s) {
            // Indexes outside the colour map give a zero TRGB instead of reading past the map.
            out[x] = src[0] < l.PaletteSize ? l.Palette[src[0]] : TRGB{};
            if (mask && s == 2) mask[x] = src[1];
        }
        break;
    case 0:
    case 1:
        if (l.Bits == 1) {
            // Bilevel rows are copied as packed bits: a row of 10 pixels takes 2 bytes. They are
            // inverted when photometric is 0.
            const int bytes = (width + 7) / 8;
            if (l.Photometric == 0) IEInvertBytes(dst, src, size_t(bytes));
            else std::memcpy(dst, src, size_t(bytes));
        } else if (l.Bits == 16) {
            // A shift of 8 keeps the high byte. A shift of 4 divides by 16, and min caps the
            // result, so 4096 >> 4 = 256 becomes 255.
            const int shift = l.LookMolli ? 4 : 8;
            for (int x = 0; x < width; ++x, src += 2 * s) {
                int v = Sample16(src, l.BigEndian);
                if (l.Photometric == 0) v = 65535 - v;
                uint8_t g = uint8_t(std::min(v >> shift, 255));
                out[x] = CreateRGB(g, g, g);
                // The 16-bit alpha sample keeps its high byte.
                if (mask && s == 2) mask[x] = uint8_t(Sample16(src + 2, l.BigEndian) >> 8);
            }
        } else {
            for (int x = 0; x < width; ++x, src += s) {
                uint8_t g = ScaleGrey(src[0], l.Bits);
                if (l.Photometric == 0) g = uint8_t(255 - g);
                out[x] = CreateRGB(g, g, g);
                if (mask && s == 2) mask[x] = ScaleGrey(src[1], l.Bits);
            }
        }
        break;
    case 5:
        for (int x = 0; x < width; ++x, src += s) {
            // k is the ink coverage left after black. Each channel is its inverted ink scaled by
            // k, so C = 0 and K = 0 give 255, and K = 255 gives 0 whatever the inks are.
            int k = 255 - src[3];
            out[x] = CreateRGB(uint8_t((255 - src[0]) * k / 255), uint8_t((255 - src[1]) * k / 255),
                               uint8_t((255 - src[2]) * k / 255));
        }
        break;
    case 8:
        // The two chroma bytes are reinterpreted as signed before conversion; extra samples are
        // skipped.
        for (int x = 0; x < width; ++x, src += s) out[x] = TiffLabToRgb(src[0], int8_t(src[1]), int8_t(src[2]));
        break;
    default:
        break;
    }
}
