#pragma once
// Most-significant-bit-first reader over a byte buffer, for the CCITT and LZW decoders. It never
// reads past the buffer: bits beyond the end read as zero, and AtEnd() tells when the real bits
// are used up.

#include <cstddef>
#include <cstdint>
#include <cstring>

class TBitReader {
public:
    TBitReader(const uint8_t* data, size_t size) : FData(data), FSize(size) { Refill(); }

    // The next n bits (1..32) without consuming them.
    uint32_t Peek(int n) {
        if (FCount < n) Refill();
        return uint32_t(FBits >> (64 - n));
    }
    void Skip(int n) {
        if (FCount < n) Refill();
        SkipPeeked(n);
    }
    // Consumes n bits that the last Peek already made available (n no more than it asked for).
    void SkipPeeked(int n) {
        FBits <<= n;
        FCount -= n;
    }
    uint32_t Get(int n) { uint32_t v = Peek(n); Skip(n); return v; }
    void AlignToByte() { if (int rest = int(Consumed() & 7)) Skip(8 - rest); }
    bool AtEnd() const { return Consumed() >= FSize * 8; }
    // Whether bits past the end were consumed.
    bool Overran() const { return Consumed() > FSize * 8; }
    size_t BitsLeft() const { return AtEnd() ? 0 : FSize * 8 - Consumed(); }

private:
    // Called with fewer than 32 bits buffered. Loads a whole word while eight bytes remain.
    void Refill() {
        if (FPos + 8 <= FSize) {
            uint64_t word;
            std::memcpy(&word, FData + FPos, 8);
            FBits |= __builtin_bswap64(word) >> FCount;
            FPos += size_t(63 - FCount) >> 3;
            FCount |= 56;
            return;
        }
        while (FCount <= 56) {
            if (FPos < FSize) FBits |= uint64_t(FData[FPos]) << (56 - FCount);
            ++FPos;  // past the end: zero bits
            FCount += 8;
        }
    }

    // Every byte before FPos is loaded, and FCount of its bits are not consumed yet.
    size_t Consumed() const { return FPos * 8 - size_t(FCount); }

    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
    uint64_t FBits = 0;  // left-aligned
    int FCount = 0;
};
