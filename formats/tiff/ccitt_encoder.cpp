#include "formats/tiff/ccitt_encoder.h"

#include "formats/tiff/ccitt_codes.h"
#include "formats/tiff/code_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
constexpr int kSentinels = 4;

// A row's codes, run lengths and modes among them.
class TCcittCodes : public TCodeBuffer {
public:
    using TCodeBuffer::TCodeBuffer;
    using TCodeBuffer::Put;
    void Put(const TCcittCode& c) { Put(c.Code, c.Length); }
    // The mode table lists the modes in the order of their enumeration, from cmPass on.
    void Put(TCcittMode mode) { Put(CcittModeCodes[mode - cmPass].Code, CcittModeCodes[mode - cmPass].Length); }
};

void PutRun(TCcittCodes& out, int run, bool black) {
    const TCcittCode* codes = black ? CcittBlackCodes : CcittWhiteCodes;
    while (run >= 2560 + 64) {
        out.Put(CcittExtendedCodes[12]);
        run -= 2560;
    }
    if (run >= 64) {
        int makeup = run / 64 * 64;
        out.Put(makeup >= 1792 ? CcittExtendedCodes[(makeup - 1792) / 64] : codes[63 + makeup / 64]);
        run -= makeup;
    }
    out.Put(codes[run]);
}

void EncodeOneDimensional(TCcittCodes& out, const int* changes, size_t count, int width) {
    int a = 0;
    bool black = false;
    for (size_t i = 0; i <= count; ++i) {
        int next = i < count ? changes[i] : width;
        PutRun(out, next - a, black);
        a = next;
        black = !black;
    }
}

// Codes the row whose changing elements are cur against the row above, ref; both end in
// sentinels at width.
void EncodeTwoDimensional(TCcittCodes& out, const int* cur, const int* ref, int width) {
    int a0 = -1;
    int colour = 0;
    size_t ia = 0, ib = 0;
    while (a0 < width) {
        while (cur[ia] <= a0) ++ia;
        int a1 = cur[ia];
        while (ref[ib] <= a0) ++ib;
        size_t b1i = ib + ((ib & 1) != size_t(colour));
        int b1 = ref[b1i], b2 = ref[b1i + 1];
        if (b2 < a1) {
            out.Put(cmPass);
            a0 = b2;
        } else if (std::abs(a1 - b1) <= 3) {
            static constexpr TCcittMode kVertical[] = {cmVL3, cmVL2, cmVL1, cmV0, cmVR1, cmVR2, cmVR3};
            out.Put(kVertical[a1 - b1 + 3]);
            a0 = a1;
            colour ^= 1;
        } else {
            int a2 = cur[ia + 1];
            out.Put(cmHorizontal);
            PutRun(out, a1 - std::max(a0, 0), colour);
            PutRun(out, a2 - a1, !colour);
            a0 = a2;
        }
    }
}
}  // namespace

// A word at a time: the bits that differ from the current colour are set, the first of them
// is the next change, and after it the colour flips, so the complement holds the next ones.
// A word all of the current colour (most of a page) is passed over before its bytes are
// put in order.
size_t CcittFindChanges(const uint8_t* row, int width, int* changes) {
    const size_t bytes = size_t(width + 7) >> 3;
    size_t n = 0;
    uint64_t flip = 0;  // all ones while the colour is black
    auto scan = [&](uint64_t word, size_t at) {
        const int base = int(at * 8);
        uint64_t differ = __builtin_bswap64(word) ^ flip;
        while (differ) {
            const int z = __builtin_clzll(differ);
            if (base + z >= width) break;
            changes[n++] = base + z;
            flip = ~flip;
            differ = ~differ & (~uint64_t(0) >> z);
        }
    };
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t word;
        std::memcpy(&word, row + i, 8);
        if (word != flip) scan(word, i);
    }
    if (i < bytes) {
        uint64_t word = 0;  // the bytes past the row read as white and are past the width anyway
        std::memcpy(&word, row + i, bytes - i);
        scan(word, i);
    }
    for (int k = 0; k < kSentinels + 1; ++k) changes[n + size_t(k)] = width;
    return n;
}

TCcittEncoder::TCcittEncoder(TBitWriter& out, int width, TCcittScheme scheme, bool twoDimensional)
    : FOut(out), FWidth(width), FScheme(scheme),
      FTwoDimensional(scheme == csGroup4 || (scheme == csGroup3 && twoDimensional)),
      FRef(size_t(width) + 2 + kSentinels, width), FCur(size_t(width) + 2 + kSentinels, width) {}

void TCcittEncoder::EncodeRow(const uint8_t* row) {
    FCurCount = CcittFindChanges(row, FWidth, FCur.data());
    bool twoD = FTwoDimensional && !(FScheme == csGroup3 && FFirstRow);
    TCcittCodes codes(FOut);
    if (FScheme == csGroup3) {
        codes.Put(CcittEol, CcittEolLength);
        if (FTwoDimensional) codes.Put(twoD ? 0 : 1, 1);
    }
    if (twoD) EncodeTwoDimensional(codes, FCur.data(), FRef.data(), FWidth);
    else EncodeOneDimensional(codes, FCur.data(), FCurCount, FWidth);
    codes.Flush();
    if (FScheme == csHuffman) FOut.PadToByte();
    std::swap(FRef, FCur);
    FFirstRow = false;
}

void TCcittEncoder::Finish() {
    if (FScheme == csGroup4) {
        FOut.Put(CcittEol, CcittEolLength);
        FOut.Put(CcittEol, CcittEolLength);
    } else if (FScheme == csGroup3 && FTwoDimensional) {
        FOut.Put(CcittEol, CcittEolLength);
    }
    FOut.PadToByte();
}
