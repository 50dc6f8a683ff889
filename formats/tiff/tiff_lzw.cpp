// The program's TIFF LZW routines (most significant bit first, early code-width change).
#include "formats/tiff/tiff.h"

#include "formats/core/bit_writer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {
constexpr int kClear = 256;
constexpr int kEnd = 257;
constexpr int kFirstFree = 258;
constexpr int kMaxCodes = 4096;

// One table entry packed in a word, so that an addition is a single store: the string is the
// prefix's string followed by the suffix.
using TLzwEntry = uint64_t;
constexpr TLzwEntry LzwEntry(unsigned prefix, unsigned length, unsigned suffix, unsigned first) {
    return TLzwEntry(prefix) | TLzwEntry(length) << 16 | TLzwEntry(suffix) << 32 | TLzwEntry(first) << 40;
}
constexpr unsigned LzwPrefix(TLzwEntry e) { return unsigned(e & 0xFFFF); }
constexpr unsigned LzwLength(TLzwEntry e) { return unsigned(e >> 16 & 0xFFFF); }
constexpr uint8_t LzwSuffix(TLzwEntry e) { return uint8_t(e >> 32); }
constexpr uint8_t LzwFirst(TLzwEntry e) { return uint8_t(e >> 40); }
// The next code at which the width grows past width bits: one code early, 10 bits at 511, 11
// at 1023, 12 at 2047. At 12 bits it is the code one beyond a full table, which is an error.
constexpr int LzwGrowAt(int width) { return width >= 12 ? kMaxCodes + 1 : (1 << width) - 1; }

// Code reader over the strip, most significant bit first. Whole words are loaded while eight
// bytes remain, single bytes near the end, and nothing past the strip.
class TLzwCodeReader {
public:
    TLzwCodeReader(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
    // False when fewer than width bits are left: the strip ends without an end code.
    bool Read(int width, int& code) {
        if (FCount < width) {
            Refill();
            if (FCount < width) return false;
        }
        code = int(FBits >> (64 - width));
        FBits <<= width;
        FCount -= width;
        return true;
    }

private:
    void Refill() {
        if (FPos + 8 <= FSize) {
            uint64_t word;
            std::memcpy(&word, FData + FPos, 8);
            FBits |= __builtin_bswap64(word) >> FCount;
            FPos += size_t(63 - FCount) >> 3;
            FCount |= 56;
            return;
        }
        while (FCount <= 56 && FPos < FSize) {
            FBits |= uint64_t(FData[FPos++]) << (56 - FCount);
            FCount += 8;
        }
    }

    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
    uint64_t FBits = 0;  // left-aligned, the bits below FCount are zero
    int FCount = 0;
};

struct TLzwDecodeState {
    TLzwDecodeState(const uint8_t* data, size_t size, int rowLen) : Codes(data, size), Out(size_t(rowLen) + kMaxCodes) {
        for (unsigned i = 0; i < 256; ++i) Table[i] = LzwEntry(0, 1, i, i);
    }
    TLzwCodeReader Codes;
    TLzwEntry Table[kMaxCodes + 1];
    int NextCode = kFirstFree;
    int Width = 9;
    int Previous = -1;
    std::vector<uint8_t> Out;  // one row plus the longest string
    size_t Fill = 0;
    size_t HandedOut = 0;
    bool Ended = false;
    bool Failed = false;

    // Decodes until want bytes are buffered, the data ends or an error (Failed). The state is
    // worked on in locals: stores through the byte pointer could alias any member.
    void DecodeUntil(size_t want) {
        TLzwCodeReader codes = Codes;
        TLzwEntry* const table = Table;
        uint8_t* const out = Out.data();
        size_t fill = Fill;
        int next = NextCode, width = Width, previous = Previous;
        bool ended = false, failed = false;
        int growAt = LzwGrowAt(width);
        // Adds previous + byte to the table.
        auto add = [&](uint8_t byte) {
            // The prefix's first byte and length + 1, then the prefix code and the suffix. The
            // table has a spare entry, so the one addition too many is refused after the store.
            constexpr TLzwEntry kKeep = LzwEntry(0, 0xFFFF, 0, 0xFF);
            table[next] = ((table[previous] & kKeep) + LzwEntry(0, 1, 0, 0)) | TLzwEntry(unsigned(previous)) |
                          TLzwEntry(byte) << 32;
            if (++next != growAt) return true;
            if (width == 12) return false;
            growAt = LzwGrowAt(++width);
            return true;
        };
        // Writes the string of code at the fill level, last byte first.
        auto emit = [&](int code) {
            const TLzwEntry e = table[code];
            const size_t len = LzwLength(e);
            uint8_t* p = out + fill + len;
            for (TLzwEntry c = e; LzwLength(c) > 1; c = table[LzwPrefix(c)]) *--p = LzwSuffix(c);
            *--p = LzwFirst(e);
            fill += len;
        };
        while (fill < want) {
            int code;
            if (!codes.Read(width, code)) {
                ended = true;
                break;
            }
            if (code >= kFirstFree && code < next) {
                if (!add(LzwFirst(table[code]))) { failed = true; break; }
                emit(code);
            } else if (code < 256) {
                if (previous >= 0 && !add(uint8_t(code))) { failed = true; break; }
                out[fill++] = uint8_t(code);
            } else if (code == kClear) {
                next = kFirstFree;
                width = 9;
                growAt = LzwGrowAt(width);
                if (!codes.Read(width, code) || code == kEnd) { ended = true; break; }
                if (code >= 256) { failed = true; break; }
                out[fill++] = uint8_t(code);
            } else if (code == kEnd) {
                ended = true;
                break;
            } else if (code == next && previous >= 0) {
                if (!add(LzwFirst(table[previous]))) { failed = true; break; }
                emit(code);
            } else {
                failed = true;
                break;
            }
            previous = code;
        }
        Codes = codes;
        Fill = fill;
        NextCode = next;
        Width = width;
        Previous = previous;
        Failed = failed;
        Ended = ended || failed;
    }
};

constexpr size_t kHashSize = 1 << 14;

struct TLzwEncodeState {
    explicit TLzwEncodeState(TStream& stream) : Out(stream) { Reset(); }
    TBitWriter Out;
    int32_t Keys[kHashSize];
    uint16_t Codes[kHashSize];
    int NextCode = kFirstFree;
    int Width = 9;
    int Prefix = -1;

    void Reset() {
        std::memset(Keys, 0xFF, sizeof Keys);
        NextCode = kFirstFree;
        Width = 9;
    }
    void Grow() {
        ++NextCode;
        if (NextCode == 512) Width = 10;
        else if (NextCode == 1024) Width = 11;
        else if (NextCode == 2048) Width = 12;
    }
    void Put(int byte) {
        if (Prefix < 0) {
            Prefix = byte;
            return;
        }
        int32_t key = Prefix << 8 | byte;
        size_t h = (size_t(key) * 2654435761u) & (kHashSize - 1);
        for (; Keys[h] >= 0; h = (h + 1) & (kHashSize - 1)) {
            if (Keys[h] == key) {
                Prefix = Codes[h];
                return;
            }
        }
        Out.Put(uint32_t(Prefix), Width);
        Keys[h] = key;
        Codes[h] = uint16_t(NextCode);
        Grow();
        if (NextCode == kMaxCodes - 2) {
            Out.Put(kClear, Width);
            Reset();
        }
        Prefix = byte;
    }
};
}  // namespace

const uint8_t* TiffLzwDecode(const uint8_t* data, size_t size, int rowLen, void** state) {
    auto* s = static_cast<TLzwDecodeState*>(*state);
    if (!data) {
        delete s;
        *state = nullptr;
        return nullptr;
    }
    if (rowLen <= 0) return nullptr;
    if (!s) {
        s = new TLzwDecodeState(data, size, rowLen);
        *state = s;
    }
    if (s->HandedOut) {
        std::memmove(s->Out.data(), s->Out.data() + s->HandedOut, s->Fill - s->HandedOut);
        s->Fill -= s->HandedOut;
        s->HandedOut = 0;
    }
    if (s->Out.size() < size_t(rowLen) + kMaxCodes) s->Out.resize(size_t(rowLen) + kMaxCodes);
    if (!s->Ended) s->DecodeUntil(size_t(rowLen));
    if (s->Failed) return nullptr;
    if (s->Fill == 0) return nullptr;
    // A strip cut short still hands out its last row, completed with zeros.
    if (s->Fill < size_t(rowLen)) {
        std::memset(s->Out.data() + s->Fill, 0, size_t(rowLen) - s->Fill);
        s->Fill = size_t(rowLen);
    }
    s->HandedOut = size_t(rowLen);
    return s->Out.data();
}

bool TiffLzwEncode(const uint8_t* row, int rowLen, TStream& stream, void** state) {
    auto* s = static_cast<TLzwEncodeState*>(*state);
    if (!s) {
        s = new TLzwEncodeState(stream);
        *state = s;
        s->Out.Put(kClear, 9);
    }
    if (!row) {
        if (s->Prefix >= 0) {
            s->Out.Put(uint32_t(s->Prefix), s->Width);
            s->Grow();
        }
        s->Out.Put(kEnd, s->Width);
        bool ok = s->Out.Flush();
        delete s;
        *state = nullptr;
        return ok;
    }
    for (int i = 0; i < rowLen; ++i) s->Put(row[i]);
    return s->Out.Ok();
}
