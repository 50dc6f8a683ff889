/*
 * Run-length codes and decodes the byte lines of PCX image planes. The decoder keeps its read
 * position and any unfinished run between calls, so its lines must be asked for in file order. The
 * encoder keeps no state and reads samples with a stride, so it can pick one plane out of
 * interleaved pixels.
 */
#include "formats/pcx/pcx.h"

#include <cstring>

namespace {

// Short runs, the common case in noisy images, take two overlapping fixed-size stores
// instead of a call.
inline void FillRun(uint8_t* to, uint8_t value, int n) {
    // The multiplication copies value into all eight bytes. For n = 11, one store writes bytes 0
    // to 7 and another writes bytes 3 to 10, which together cover exactly 0 to 10.
    const uint64_t bytes = 0x0101010101010101ull * value;
    const auto store = [&](auto word, int at) { std::memcpy(to + at, &word, sizeof word); };
    if (n > 16) std::memset(to, value, size_t(n));
    else if (n >= 8) store(bytes, 0), store(bytes, n - 8);
    else if (n >= 4) store(uint32_t(bytes), 0), store(uint32_t(bytes), n - 4);
    else if (n >= 2) store(uint16_t(bytes), 0), store(uint16_t(bytes), n - 2);
    else if (n == 1) *to = value;
}

}  // namespace

int TPcxLineDecoder::DecodePcxLine(uint8_t* line, int n) {
    if (!FRunLength) {
        const size_t count = FSize - FAt < size_t(n) ? FSize - FAt : size_t(n);
        if (count > 0) std::memcpy(line, FData + FAt, count);
        FAt += count;
        return int(count);
    }
    int out = 0;
    while (out < n) {
        if (FPending == 0) {
            if (FAt >= FSize) return out;
            const uint8_t b = FData[FAt++];
            // A byte of 192 or more holds a count in its low six bits, and the next byte is the
            // value: C5 20 gives five 20 bytes.
            if (b < 192) {
                line[out++] = b;
                continue;
            }
            if (FAt >= FSize) return out;
            FPending = b & 63;
            FPendingValue = FData[FAt++];
        }
        // A run never writes past the line; what is left goes to the next line.
        const int part = FPending < n - out ? FPending : n - out;
        FillRun(line + out, FPendingValue, part);
        out += part;
        FPending -= part;
    }
    return out;
}

int EncodePcxLine(uint8_t* output, const uint8_t* input, int count, int stride, int first) {
    int produced = 0;
    const uint8_t* p = input + first;
    for (int i = 0; i < count;) {
        const uint8_t value = p[i * stride];
        int run = 1;
        while (run < 63 && i + run < count && p[(i + run) * stride] == value) ++run;
        // Only a single sample below 192 is written bare. Any other sample gets a count, so a lone
        // C8 becomes C1 C8 and is not read back as a count.
        if (run > 1 || value >= 192) output[produced++] = uint8_t(192 + run);
        output[produced++] = value;
        i += run;
    }
    if (count % 2) output[produced++] = 0;
    return produced;
}
