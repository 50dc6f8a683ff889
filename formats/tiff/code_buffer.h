#pragma once
// Gathers an encoder's codes in a register and hands the bit writer 32 bits at a time: the
// writer's byte stores could alias the encoder's state and would otherwise make every code
// reload it. Meant to live in a local for the length of a row.

#include "formats/core/bit_writer.h"

#include <cstdint>

class TCodeBuffer {
public:
    explicit TCodeBuffer(TBitWriter& out) : FOut(out) {}
    // Appends a code of n (1..32) bits.
    void Put(uint32_t code, int n) {
        FBits |= uint64_t(code) << (64 - FCount - n);
        FCount += n;
        if (FCount >= 32) {
            FOut.Put(uint32_t(FBits >> 32), 32);
            FBits <<= 32;
            FCount -= 32;
        }
    }
    // Passes on the bits still gathered.
    void Flush() {
        if (FCount) FOut.Put(uint32_t(FBits >> (64 - FCount)), FCount);
        FBits = 0;
        FCount = 0;
    }

private:
    TBitWriter& FOut;
    uint64_t FBits = 0;  // left-aligned
    int FCount = 0;
};
