// The program's TIFF LZW routines (most significant bit first, early code-width change).
#include "formats/tiff/tiff.h"

#include "formats/core/bit_writer.h"
#include "formats/tiff/code_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>

namespace {
constexpr int kClear = 256;
constexpr int kEnd = 257;
constexpr int kFirstFree = 258;
constexpr int kMaxCodes = 4096;
// Codes taken after one word is loaded into the code reader: four of at most 12 bits fit in the
// 56 bits a load guarantees.
constexpr int kBatch = 4;

// A table entry is where its string was first output, as position | length << 32: every string
// is an earlier output string plus the byte that followed it, so decoding a code copies bytes
// from earlier output instead of walking a prefix chain. An addition is then the previous
// code's entry with its length one longer, kept in a register.
using TLzwEntry = uint64_t;
constexpr TLzwEntry kLzwOneByte = TLzwEntry(1) << 32;
constexpr uint32_t LzwPos(TLzwEntry e) { return uint32_t(e); }
constexpr uint32_t LzwLength(TLzwEntry e) { return uint32_t(e >> 32); }
// The next code at which the width grows past width bits: one code early, 10 bits at 511, 11
// at 1023, 12 at 2047. At 12 bits it is the code one beyond a full table, which is an error.
constexpr int LzwGrowAt(int width) { return width >= 12 ? kMaxCodes + 1 : (1 << width) - 1; }
// Strings are copied eight bytes at a time, so the buffer keeps this much room past a string.
constexpr size_t kCopySlack = 16;
// How far decoding may run past the bytes asked for: a batch of codes taken without checks,
// each at most a full table's string, and the copy slack.
constexpr size_t kMaxOverrun = kBatch * kMaxCodes + kCopySlack;
// Room for several rows and a table generation's output before the first compaction.
constexpr size_t kFirstBuffer = 64 * 1024;

// Copies len (>= 1) bytes that all lie before dst, writing up to 7 bytes past dst + len.
inline void LzwCopyString(uint8_t* dst, const uint8_t* src, uint32_t len) {
    uint64_t w;
    std::memcpy(&w, src, 8);
    std::memcpy(dst, &w, 8);
    for (uint32_t i = 8; i < len; i += 8) {
        std::memcpy(&w, src + i, 8);
        std::memcpy(dst + i, &w, 8);
    }
}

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
        code = Take(width);
        return true;
    }
    // Whether a whole word can be loaded, which leaves at least 56 bits to take without checks.
    bool CanLoadWord() const { return FPos + 8 <= FSize; }
    void LoadWord() {
        uint64_t word;
        std::memcpy(&word, FData + FPos, 8);
        FBits |= __builtin_bswap64(word) >> FCount;
        FPos += size_t(63 - FCount) >> 3;
        FCount |= 56;
    }
    int Take(int width) {
        const int code = int(FBits >> (64 - width));
        FBits <<= width;
        FCount -= width;
        return code;
    }

private:
    void Refill() {
        if (CanLoadWord()) return LoadWord();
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
static_assert(kBatch * 12 <= 56);

// The buffer opens with the 256 single bytes, which the literal codes' entries point at; the
// strip's output follows. It is kept from the start of the current table generation (the last
// clear code) on, since its entries point into it; handed-out bytes before that are dropped
// when the buffer is full and they are at least half of the output kept, so each byte is moved
// at most about once.
constexpr size_t kAlphabet = 256;
struct TLzwDecodeState {
    TLzwDecodeState(const uint8_t* data, size_t size) : Codes(data, size) {
        for (int c = 0; c < 256; ++c) Table[c] = TLzwEntry(c) | kLzwOneByte;
        // The clear and end codes, and entries not yet added, have no string.
        std::fill(std::begin(Table) + 256, std::end(Table), TLzwEntry(0));
    }
    TLzwCodeReader Codes;
    TLzwEntry Table[kMaxCodes + 1];
    struct TFree {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, TFree> Out;
    size_t Capacity = 0;
    size_t Fill = kAlphabet;
    size_t HandedOut = kAlphabet;  // bytes before this were returned by earlier calls
    size_t GenerationStart = kAlphabet;
    TLzwEntry Addition = 0;  // the entry the next code adds: the previous code's, one byte longer
    int NextCode = kFirstFree;
    int Width = 9;
    bool Started = false;
    bool Ended = false;
    bool Failed = false;

    // Makes room for the buffer to reach end (plus kMaxOverrun); false when it
    // cannot be addressed by the table's 32-bit positions.
    bool Reserve(size_t end) {
        if (end + kMaxOverrun <= Capacity) return true;
        const size_t drop = std::min(HandedOut, GenerationStart) - kAlphabet;
        if (drop > 0 && drop >= Fill - kAlphabet - drop) {
            std::memmove(Out.get() + kAlphabet, Out.get() + kAlphabet + drop, Fill - kAlphabet - drop);
            for (int c = kFirstFree; c < NextCode; ++c) Table[c] -= drop;
            Addition -= drop;
            GenerationStart -= drop;
            HandedOut -= drop;
            Fill -= drop;
            end -= drop;
        }
        const size_t need = end + kMaxOverrun;
        if (need <= Capacity) return true;
        if (need > UINT32_MAX) return false;
        const size_t capacity = std::max({need, std::min<size_t>(2 * Capacity, UINT32_MAX), kFirstBuffer});
        // Neither zeroed nor copied by hand: large blocks grow by remapping. The bytes past the
        // output that string copies run over are written before they are handed out.
        auto* grown = static_cast<uint8_t*>(std::realloc(Out.get(), capacity));
        if (!grown) return false;
        if (!Out) std::iota(grown, grown + kAlphabet, uint8_t(0));
        (void)Out.release();
        Out.reset(grown);
        Capacity = capacity;
        return true;
    }

    // Decodes until want bytes are buffered, the data ends or an error (Failed). The state is
    // worked on in locals: stores through the byte pointer could alias any member.
    void DecodeUntil(size_t want) {
        TLzwCodeReader codes = Codes;
        TLzwEntry* const table = Table;
        uint8_t* const out = Out.get();
        size_t fill = Fill;
        TLzwEntry addition = Addition;
        int next = NextCode, width = Width;
        int growAt = LzwGrowAt(width);
        int code;
        bool ended = false, failed = false;
        // The first code of the strip or after a clear code: a literal, or the end code.
        auto first = [&](int c) {
            if (c == kEnd) {
                ended = true;
            } else if (c >= 256) {
                failed = true;
            } else {
                GenerationStart = fill;
                out[fill] = uint8_t(c);
                addition = fill++ | 2 * kLzwOneByte;
            }
        };
        // The table's own additions end here: one code early past 9, 10 and 11 bits; at 12 the
        // table has a spare entry, so the one addition too many is refused.
        auto added = [&]() {
            if (++next != growAt) return true;
            if (width == 12) {
                failed = true;
                return false;
            }
            growAt = LzwGrowAt(++width);
            return true;
        };
        // Codes other than a known string: the string being defined (the previous one and its
        // own first byte), the clear and end codes, and codes beyond the table.
        auto unusual = [&](int c) {
            if (c == next) {
                const uint32_t len = LzwLength(addition);
                LzwCopyString(out + fill, out + LzwPos(addition), len - 1);
                out[fill + len - 1] = out[LzwPos(addition)];
                table[next] = addition;
                addition = fill | TLzwEntry(len + 1) << 32;
                fill += len;
                return added();
            }
            if (c == kClear) {
                next = kFirstFree;
                width = 9;
                growAt = LzwGrowAt(width);
                if (!codes.Read(width, c)) ended = true;
                else first(c);
            } else if (c == kEnd) {
                ended = true;
            } else {
                failed = true;
            }
            return false;
        };
        // Decodes one code; false to stop taking codes unchecked (a clear code read a code of
        // its own) or at all (ended or failed). Literals and longer strings share one path, so
        // that which of them comes next costs no branch.
        auto decode = [&](int c) __attribute__((always_inline)) {
            const TLzwEntry e = table[c];
            if (__builtin_expect(c >= next || LzwLength(e) == 0, 0)) return unusual(c);
            LzwCopyString(out + fill, out + LzwPos(e), LzwLength(e));
            table[next] = addition;
            addition = (fill | (e & ~TLzwEntry(UINT32_MAX))) + kLzwOneByte;
            fill += LzwLength(e);
            return added();
        };
        if (!Started) {
            Started = true;
            if (!codes.Read(width, code)) ended = true;
            else if (code == kClear) {
                if (!codes.Read(width, code)) ended = true;
                else first(code);
            } else {
                first(code);
            }
        }
        while (!ended && !failed && fill < want) {
            if (codes.CanLoadWord()) {
                codes.LoadWord();
                static_assert(kBatch == 4);
                decode(codes.Take(width)) && decode(codes.Take(width)) && decode(codes.Take(width)) &&
                    decode(codes.Take(width));
            } else if (!codes.Read(width, code)) {
                ended = true;
            } else {
                decode(code);
            }
        }
        Codes = codes;
        Fill = fill;
        NextCode = next;
        Width = width;
        Addition = addition;
        Failed = failed;
        Ended = ended || failed;
    }

    // The next rowLen bytes, or null at the end of the data or on an error.
    const uint8_t* NextRow(size_t rowLen) {
        if (!Reserve(HandedOut + rowLen)) Failed = Ended = true;
        if (!Ended) DecodeUntil(HandedOut + rowLen);
        if (Failed || Fill == HandedOut) return nullptr;
        // A strip cut short still hands out its last row, completed with zeros.
        if (Fill < HandedOut + rowLen) {
            std::memset(Out.get() + Fill, 0, HandedOut + rowLen - Fill);
            Fill = HandedOut + rowLen;
        }
        const uint8_t* row = Out.get() + HandedOut;
        HandedOut += rowLen;
        return row;
    }
};

constexpr int kHashBits = 14;
constexpr size_t kHashSize = size_t(1) << kHashBits;
// A slot's tag is generation << kKeyBits | prefix << 8 | byte. A clear code starts a new
// generation instead of wiping the table: slots of older generations count as free, and a
// probe chain never runs through them, since every current entry was placed in the first
// slot it found free.
constexpr int kKeyBits = 20;
constexpr uint32_t kKeyMask = (uint32_t(1) << kKeyBits) - 1;
constexpr uint32_t kGeneration = uint32_t(1) << kKeyBits;

// Top bits of a multiplicative hash: the low bits would depend on the low key bits only.
inline size_t LzwHash(uint32_t key) { return size_t((key * 2654435761u) >> (32 - kHashBits)); }

struct TLzwEncodeState {
    explicit TLzwEncodeState(TStream& stream) : Out(stream) {
        std::memset(Tags, 0, sizeof Tags);
        Reset();
    }
    TBitWriter Out;
    uint32_t Tags[kHashSize];
    uint16_t Codes[kHashSize];
    uint32_t Generation = 0;
    int NextCode = kFirstFree;
    int Width = 9;
    int Prefix = -1;

    void Reset() {
        Generation += kGeneration;
        if (Generation == 0) {  // the generations wrapped: wipe once, then count on from 1
            std::memset(Tags, 0, sizeof Tags);
            Generation = kGeneration;
        }
        NextCode = kFirstFree;
        Width = 9;
    }
    void Grow() {
        ++NextCode;
        if (NextCode == 512) Width = 10;
        else if (NextCode == 1024) Width = 11;
        else if (NextCode == 2048) Width = 12;
    }
    // The row is worked on in locals, since the writer's byte stores could alias any member.
    void EncodeRow(const uint8_t* row, size_t n) {
        uint32_t* const tags = Tags;
        uint16_t* const codes = Codes;
        uint32_t generation = Generation;
        int prefix = Prefix;
        TCodeBuffer pending(Out);
        auto emit = [&](uint32_t code) { pending.Put(code, Width); };
        size_t i = 0;
        if (prefix < 0 && n > 0) prefix = row[i++];
        for (; i < n; ++i) {
            const uint32_t byte = row[i];
            const uint32_t key = uint32_t(prefix) << 8 | byte;
            const uint32_t tag = generation | key;
            size_t h = LzwHash(key);
            uint32_t t;
            while ((t = tags[h]) != tag && (t & ~kKeyMask) == generation) h = (h + 1) & (kHashSize - 1);
            if (t == tag) {
                prefix = codes[h];
                continue;
            }
            emit(uint32_t(prefix));
            tags[h] = tag;
            codes[h] = uint16_t(NextCode);
            Grow();
            if (NextCode == kMaxCodes - 2) {
                emit(kClear);
                Reset();
                generation = Generation;
            }
            prefix = int(byte);
        }
        pending.Flush();
        Prefix = prefix;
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
        s = new TLzwDecodeState(data, size);
        *state = s;
    }
    return s->NextRow(size_t(rowLen));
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
    if (rowLen > 0) s->EncodeRow(row, size_t(rowLen));
    return s->Out.Ok();
}
