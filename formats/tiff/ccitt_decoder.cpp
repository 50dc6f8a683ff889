#include "formats/tiff/ccitt_decoder.h"

#include "formats/tiff/ccitt_codes.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int kSentinels = 4;
}

TCcittDecoder::TCcittDecoder(const uint8_t* data, size_t size, int width, TCcittScheme scheme, bool twoDimensional)
    : FData(data), FSize(size), FBits(data, size), FWidth(width), FScheme(scheme),
      FTwoDimensional(scheme == csGroup4 || (scheme == csGroup3 && twoDimensional)),
      FRef(size_t(width) + 2 + kSentinels, width), FCur(size_t(width) + 2 + kSentinels, width) {}

namespace {
// Records a colour change; a change at the position of the previous one cancels it (a run of
// length zero), and one at the row's end or beyond is no change.
inline void Push(int* changes, size_t& count, int x, int width) {
    if (x >= width) return;
    if (count && changes[count - 1] == x) --count;
    else changes[count++] = x;
}

// One run: make-up codes, then a terminating code. Bits past the data read as zero, which no
// code is made of; DecodeRow refuses a row that ran past the data.
inline bool DecodeRun(TBitReader& bits, const TCcittRunEntry* table, int width, int& run) {
    run = 0;
    for (;;) {
        const TCcittRunEntry e = table[bits.Peek(CcittRunLookupBits)];
        if (e.Length == 0) return false;
        bits.SkipPeeked(e.Length);
        run += e.Run;
        if (e.Run < 64) return true;
        if (run > width) return false;
    }
}
}  // namespace

// The row is decoded in locals: stores to the change list could otherwise make every code
// reload the bit reader.
bool TCcittDecoder::DecodeOneDimensional() {
    const TCcittLookup& lookup = CcittDecodeLookup();
    TBitReader bits = FBits;
    int* const cur = FCur.data();
    size_t count = 0;
    const int width = FWidth;
    int a = 0;
    bool black = false;
    bool ok = true;
    while (a < width) {
        int run;
        if (!DecodeRun(bits, black ? lookup.Black : lookup.White, width, run)) {
            ok = false;
            break;
        }
        a += run;
        Push(cur, count, a, width);
        black = !black;
    }
    FBits = bits;
    FCurCount = count;
    return ok;
}

bool TCcittDecoder::DecodeTwoDimensional() {
    const TCcittLookup& lookup = CcittDecodeLookup();
    TBitReader bits = FBits;
    const int* const ref = FRef.data();
    int* const cur = FCur.data();
    size_t count = 0;
    const int width = FWidth;
    int a0 = -1;
    int colour = 0;  // 0 white, 1 black
    size_t ib = 0;
    bool ok = true;
    while (a0 < width) {
        const TCcittModeEntry m = lookup.Modes[bits.Peek(CcittModeLookupBits)];
        if (m.Mode == cmInvalid) {
            ok = false;
            break;
        }
        bits.SkipPeeked(m.Length);
        // b1: first change on the reference row right of a0 towards the opposite colour.
        while (ref[ib] <= a0) ++ib;
        const size_t b1i = ib + ((ib & 1) != size_t(colour));
        const int b1 = ref[b1i];
        if (m.Mode == cmPass) {
            a0 = ref[b1i + 1];
        } else if (m.Mode == cmHorizontal) {
            const int start = std::max(a0, 0);
            int run1, run2;
            if (!DecodeRun(bits, colour ? lookup.Black : lookup.White, width, run1) ||
                !DecodeRun(bits, colour ? lookup.White : lookup.Black, width, run2)) {
                ok = false;
                break;
            }
            const int a1 = start + run1, a2 = a1 + run2;
            Push(cur, count, std::min(a1, width), width);
            Push(cur, count, std::min(a2, width), width);
            a0 = a2;
        } else {
            static constexpr int kDelta[] = {0, 0, 0, 0, 1, 2, 3, -1, -2, -3};
            const int a1 = b1 + kDelta[m.Mode];
            if (a1 < 0 || a1 < a0 || a1 > width) {
                ok = false;
                break;
            }
            Push(cur, count, a1, width);
            a0 = a1;
            colour ^= 1;
        }
    }
    FBits = bits;
    FCurCount = count;
    return ok;
}

// Consumes an end-of-line code with any fill bits before it; false when none is next.
bool TCcittDecoder::SkipEol() {
    uint32_t next = FBits.Peek(CcittEolLength);
    if (next == CcittEol) {
        FBits.Skip(CcittEolLength);
        return true;
    }
    if (next != 0) return false;
    while (!FBits.AtEnd() && FBits.Peek(1) == 0) FBits.Skip(1);
    if (FBits.AtEnd()) return false;
    FBits.Skip(1);
    return true;
}

// Moves to the first end-of-line code at or after bit fromBit without consuming it; false when
// there is none. Codes never hold eleven zero bits in a row, so searching from the start of a
// damaged row's data finds the next row's code even where damaged bits ran into it.
bool TCcittDecoder::SeekNextEol(size_t fromBit) {
    FBits = TBitReader(FData + fromBit / 8, FSize - fromBit / 8);
    FBits.Skip(int(fromBit % 8));
    while (FBits.BitsLeft() >= size_t(CcittEolLength)) {
        if (FBits.Peek(CcittEolLength) == CcittEol) return true;
        FBits.Skip(1);
    }
    return false;
}

void TCcittDecoder::EmitRow(uint8_t* row) {
    std::memset(row, 0, size_t((FWidth + 7) / 8));
    for (size_t i = 0; i < FCurCount; i += 2)
        CcittSetBits(row, FCur[i], i + 1 < FCurCount ? FCur[i + 1] : FWidth);
    std::fill(FCur.begin() + std::ptrdiff_t(FCurCount), FCur.begin() + std::ptrdiff_t(FCurCount) + kSentinels, FWidth);
    std::swap(FRef, FCur);
    FRefCount = FCurCount;
}

TCcittRowResult TCcittDecoder::DecodeRow(uint8_t* row) {
    if (FBits.AtEnd()) return crFailed;
    bool twoD = FTwoDimensional;
    bool ok = true;
    if (FScheme == csHuffman) {
        if (!FFirstRow) FBits.AlignToByte();
    } else if (FScheme == csGroup3) {
        bool eol = SkipEol();
        if (FFirstRow) FHasEols = eol;
        if (FTwoDimensional) {
            ok = eol;
            twoD = FBits.Get(1) == 0;
        }
    }
    FFirstRow = false;
    FCurCount = 0;
    const size_t dataStart = BitPosition();
    if (ok && twoD && FAwaitOneDimensional) ok = false;
    else if (ok) ok = twoD ? DecodeTwoDimensional() : DecodeOneDimensional();
    if (FBits.Overran()) ok = false;  // the last codes were made up with bits past the data
    // A sound row ends where the next end-of-line code, fill bits or the end of the data begin;
    // anything else means damage made the row end early.
    const bool resync = FScheme == csGroup3 && FHasEols;
    if (ok && resync && FBits.Peek(CcittEolLength) > CcittEol) ok = false;
    if (ok) {
        if (!twoD) FAwaitOneDimensional = false;
        EmitRow(row);
        return crOk;
    }
    if (!resync || !SeekNextEol(dataStart)) return crFailed;
    FCurCount = 0;
    FAwaitOneDimensional = FTwoDimensional;
    EmitRow(row);
    return crDamaged;
}
