// DecodeGifLzw: the default GIF image-data decoder.
//
// The whole compressed image is read into memory first, then decoded with a 4096-entry table
// on the stack. Failure is signalled by leaving the stream where it was: a minimum code size
// outside 2..11, a code beyond the next free code, or a clear code followed at once by the end
// code while data is left over. A full table is kept until the encoder sends a clear code, as
// the GIF format allows. Running out of data simply ends the image; pixels never written keep
// the buffer's content.
//
// Speed: every string the decoder writes in one piece is remembered by where it lies in the
// pixel buffer, so a later code standing for it (or for it plus one byte) is a copy from
// there; only strings broken by an interlaced row end are rebuilt from the prefix chain.

#include "formats/gif/gif.h"
#include "formats/gif/gif_row_order.h"
#include "formats/gif/gif_sub_blocks.h"

#include <cstring>
#include <vector>

namespace {

constexpr int kTableSize = 4096;
constexpr int kMaxCodeBits = 12;
constexpr int64_t kNowhere = -1;

// Least-significant-bit-first codes over the joined sub-block data, fetched a word at a time.
class TCodeReader {
public:
    explicit TCodeReader(std::vector<uint8_t>& data) : FTotalBits(uint64_t(data.size()) * 8) {
        data.resize(data.size() + 8, 0);  // padding for the word fetch
        FData = data.data();
    }
    // False when fewer than bits bits are left.
    bool Read(int bits, int& code) {
        if (FBitPos + uint64_t(bits) > FTotalBits) return false;
        uint64_t word;
        std::memcpy(&word, FData + (FBitPos >> 3), 8);
        code = int((word >> (FBitPos & 7)) & ((1u << bits) - 1));
        FBitPos += uint64_t(bits);
        return true;
    }
    bool BytesLeft() const { return (FBitPos + 7) / 8 < FTotalBits / 8; }

private:
    const uint8_t* FData;
    uint64_t FTotalBits;
    uint64_t FBitPos = 0;
};

struct TLzwTable {
    uint16_t prefix[kTableSize];
    uint16_t length[kTableSize];
    uint8_t suffix[kTableSize];
    uint8_t first[kTableSize];
    int64_t at[kTableSize];  // offset of a copy of the string in the pixels, or kNowhere
};

// The pixel buffer in file order, as runs of contiguous bytes: the whole buffer when not
// interlaced, one row at a time when interlaced. Bytes past the last row are dropped.
class TPixelSink {
public:
    TPixelSink(uint8_t* pixels, int width, int height, bool interlaced)
        : FPixels(pixels), FWidth(width), FOrder(width > 0 ? height : 0, interlaced), FInterlaced(interlaced) {
        if (FInterlaced) StartRow();
        else if (width > 0 && height > 0) FEnd = int64_t(width) * height;
    }
    int64_t Offset() const { return FOut; }
    int64_t Room() const { return FEnd - FOut; }
    uint8_t* Cursor() { return FPixels + FOut; }
    const uint8_t* At(int64_t offset) const { return FPixels + offset; }
    // The caller wrote n (≤ Room()) bytes at Cursor().
    void Advance(int64_t n) {
        FOut += n;
        if (FOut == FEnd && FInterlaced) {
            FOrder.Next();
            StartRow();
        }
    }
    // Writes bytes that may run over the end of the current row.
    void Put(const uint8_t* bytes, int64_t n) {
        while (n > 0 && Room() > 0) {
            const int64_t part = n < Room() ? n : Room();
            std::memcpy(Cursor(), bytes, size_t(part));
            bytes += part;
            n -= part;
            Advance(part);
        }
    }

private:
    void StartRow() {
        if (FOrder.Done()) {
            FOut = FEnd = 0;
            return;
        }
        FOut = int64_t(FOrder.Row()) * FWidth;
        FEnd = FOut + FWidth;
    }
    uint8_t* FPixels;
    int FWidth;
    TGifRowOrder FOrder;
    bool FInterlaced;
    int64_t FOut = 0;
    int64_t FEnd = 0;
};

// Copies n bytes between disjoint places; short strings, the common case, take two
// overlapping fixed-size moves instead of a call.
inline void CopyString(uint8_t* to, const uint8_t* from, int64_t n) {
    const auto move = [&](auto word, int64_t at) {
        std::memcpy(&word, from + at, sizeof word);
        std::memcpy(to + at, &word, sizeof word);
    };
    if (n > 16) std::memcpy(to, from, size_t(n));
    else if (n >= 8) move(uint64_t(), 0), move(uint64_t(), n - 8);
    else if (n >= 4) move(uint32_t(), 0), move(uint32_t(), n - 4);
    else if (n >= 2) move(uint16_t(), 0), move(uint16_t(), n - 2);
    else if (n == 1) *to = *from;
}

// Writes the string of code; returns where it now lies whole in the pixels, or kNowhere.
// extra ≥ 0 appends that byte (the string of the code being defined by this very code).
inline int64_t EmitString(const TLzwTable& t, int code, int extra, TPixelSink& sink, uint8_t* stack) {
    const int64_t len = t.length[code] + (extra >= 0);
    if (sink.Room() < len) {
        // Broken by a row end or the image end: rebuild it from the prefix chain.
        uint8_t* out = stack;
        int i = int(len) - 1;
        if (extra >= 0) out[i--] = uint8_t(extra);
        for (int c = code; i >= 0; --i, c = t.prefix[c]) out[i] = t.suffix[c];
        sink.Put(stack, len);
        return kNowhere;
    }
    const int64_t offset = sink.Offset();
    uint8_t* out = sink.Cursor();
    const int64_t from = t.at[code];
    const int64_t copied = len - (extra >= 0);
    if (from == kNowhere) {
        int c = code;
        for (int64_t i = copied - 1; i >= 0; --i, c = t.prefix[c]) out[i] = t.suffix[c];
    } else {
        CopyString(out, sink.At(from), copied);
    }
    if (extra >= 0) out[copied] = uint8_t(extra);
    sink.Advance(len);
    return offset;
}

}  // namespace

void DecodeGifLzw(TStream& stream, int height, int width, uint8_t* pixels, bool interlaced) {
    const int64_t start = stream.Position();
    uint8_t minCodeSize = 0;
    if (stream.Read(&minCodeSize, 1) != 1 || minCodeSize < 2 || minCodeSize > kMaxCodeBits - 1) {
        stream.SetPosition(start);
        return;
    }
    std::vector<uint8_t> data;
    ReadGifSubBlocks(stream, &data);
    if (data.empty()) return;

    const int m = minCodeSize;
    const int clearCode = 1 << m;
    const int endCode = clearCode + 1;
    const int firstFree = clearCode + 2;

    TLzwTable table;
    for (int c = 0; c < clearCode; ++c) {
        table.prefix[c] = 0;
        table.length[c] = 1;
        table.suffix[c] = uint8_t(c);
        table.first[c] = uint8_t(c);
        table.at[c] = kNowhere;
    }
    uint8_t stack[kTableSize];

    TCodeReader reader(data);
    TPixelSink sink(pixels, width, height, interlaced);
    int codeBits = m + 1;
    int limit = 1 << codeBits;
    int nextFree = firstFree;
    int prev = -1;
    int64_t prevAt = kNowhere;  // where the previous code's string was written whole
    int code = 0;
    const auto fail = [&] { stream.SetPosition(start); };
    // Adds prev + byte; its string lies whole at prevAt when the byte followed it there.
    const auto addEntry = [&](uint8_t byte, bool follows) {
        table.prefix[nextFree] = uint16_t(prev);
        table.suffix[nextFree] = byte;
        table.first[nextFree] = table.first[prev];
        table.length[nextFree] = uint16_t(table.length[prev] + 1);
        table.at[nextFree] = follows ? prevAt : kNowhere;
        ++nextFree;
    };

    while (reader.Read(codeBits, code)) {
        if (code == clearCode) {
            codeBits = m + 1;
            limit = 1 << codeBits;
            nextFree = firstFree;
            bool more = true;
            while ((more = reader.Read(codeBits, code)) && code == clearCode) {}
            if (!more) break;
            if (code == endCode) {
                if (reader.BytesLeft()) fail();
                return;
            }
            if (code >= firstFree) code = 0;
            prevAt = EmitString(table, code, -1, sink, stack);
            prev = code;
            continue;
        }
        if (code == endCode) return;
        if (code < nextFree) {
            const int64_t prevEnd = prevAt == kNowhere ? kNowhere : prevAt + table.length[prev];
            const int64_t at = EmitString(table, code, -1, sink, stack);
            // A full table stays as it is until the encoder clears it (a deferred clear).
            if (prev >= 0 && nextFree < kTableSize) addEntry(table.first[code], at != kNowhere && at == prevEnd);
            if (at != kNowhere) table.at[code] = at;
            prevAt = at;
        } else if (code == nextFree && prev >= 0) {
            // The code being defined: the previous string plus its own first byte.
            const uint8_t byte = table.first[prev];
            const int64_t at = EmitString(table, prev, byte, sink, stack);
            addEntry(byte, false);
            table.at[code] = at;
            prevAt = at;
        } else {
            fail();
            return;
        }
        prev = code;
        if (nextFree >= limit && codeBits < kMaxCodeBits) {
            ++codeBits;
            limit <<= 1;
        }
    }
}
