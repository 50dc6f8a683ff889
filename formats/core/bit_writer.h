#pragma once
// Most-significant-bit-first writer into a stream, buffered, for the CCITT and LZW encoders.
// A short write makes the writer fail; every later call is ignored and Ok() stays false.

#include "formats/core/ie_stream.h"

#include <cstdint>
#include <cstring>
#include <vector>

class TBitWriter {
public:
    explicit TBitWriter(TStream& stream) : FStream(stream), FBuffer(kChunk + 8) {}

    // Appends the low n bits (0..32) of code. Whole 32-bit words go to the buffer at once.
    void Put(uint32_t code, int n) {
        if (n == 0) return;
        FBits |= (uint64_t(code) & ((uint64_t(1) << n) - 1)) << (64 - FCount - n);
        FCount += n;
        if (FCount >= 32) {
            const uint32_t word = __builtin_bswap32(uint32_t(FBits >> 32));
            std::memcpy(FBuffer.data() + FFill, &word, 4);
            FFill += 4;
            FBits <<= 32;
            FCount -= 32;
            if (FFill >= kChunk) Drain();
        }
    }
    // Completes the pending bits with zeros to a whole byte.
    void PadToByte() { if (FCount & 7) Put(0, 8 - (FCount & 7)); }
    // Pads and writes everything buffered.
    bool Flush() {
        PadToByte();
        for (; FCount > 0; FCount -= 8, FBits <<= 8) FBuffer[FFill++] = uint8_t(FBits >> 56);
        Drain();
        return FOk;
    }
    bool Ok() const { return FOk; }
    int64_t BytesWritten() const { return FWritten + int64_t(FFill) + FCount / 8; }

private:
    static constexpr size_t kChunk = 1 << 16;
    void Drain() {
        if (FOk && FFill) FOk = FStream.WriteBuffer(FBuffer.data(), int64_t(FFill));
        FWritten += int64_t(FFill);
        FFill = 0;
    }

    TStream& FStream;
    std::vector<uint8_t> FBuffer;
    size_t FFill = 0;
    uint64_t FBits = 0;  // left-aligned, fewer than 32 pending between calls
    int FCount = 0;
    int64_t FWritten = 0;
    bool FOk = true;
};
