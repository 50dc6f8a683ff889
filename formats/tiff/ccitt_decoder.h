#pragma once
// CCITT decoder for one strip or tile: modified Huffman (each row byte-aligned), Group 3 one- or
// two-dimensional (end-of-line codes and fill bits accepted) and Group 4. Rows come out packed,
// most significant bit first, with 1 for black (white is zero), the sense of the coded runs.

#include "formats/core/bit_reader.h"
#include "formats/tiff/tiff_tags.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

enum TCcittScheme : uint8_t { csHuffman, csGroup3, csGroup4 };

// The scheme of a CCITT Compression tag value.
inline TCcittScheme TiffCcittScheme(int compression) {
    return compression == tcCcittHuffman ? csHuffman : compression == tcCcittT4 ? csGroup3 : csGroup4;
}

// What DecodeRow made of the next row. A damaged Group 3 row comes out white and decoding goes
// on at the next end-of-line code; the other schemes have no marker to resume at.
enum TCcittRowResult : uint8_t { crOk, crDamaged, crFailed };

class TCcittDecoder {
public:
    TCcittDecoder(const uint8_t* data, size_t size, int width, TCcittScheme scheme, bool twoDimensional);
    // Decodes the next row into ceil(width / 8) bytes. crFailed on a coding error or when the
    // data ends first, and the row is then unusable.
    TCcittRowResult DecodeRow(uint8_t* row);

private:
    bool DecodeOneDimensional();
    bool DecodeTwoDimensional();
    bool SkipEol();
    bool SeekNextEol(size_t fromBit);
    size_t BitPosition() const { return FSize * 8 - FBits.BitsLeft(); }
    void EmitRow(uint8_t* row);

    const uint8_t* FData;
    size_t FSize;
    TBitReader FBits;
    bool FHasEols = false;  // Group 3 data whose first row starts with an end-of-line code
    // After a damaged row, two-dimensional rows have no trustworthy reference until the next
    // one-dimensional row.
    bool FAwaitOneDimensional = false;
    int FWidth;
    TCcittScheme FScheme;
    bool FTwoDimensional;
    bool FFirstRow = true;
    std::vector<int> FRef;  // changing elements of the previous row, then sentinels
    std::vector<int> FCur;
    size_t FRefCount = 0;
    size_t FCurCount = 0;
};

// Fills bits [from, to) of a packed row with ones. Inline: a row has one call per black run.
inline void CcittSetBits(uint8_t* row, int from, int to) {
    if (from >= to) return;
    int firstByte = from >> 3, lastByte = (to - 1) >> 3;
    uint8_t headMask = uint8_t(0xFF >> (from & 7));
    uint8_t tailMask = uint8_t(0xFF << (7 - ((to - 1) & 7)));
    if (firstByte == lastByte) {
        row[firstByte] |= headMask & tailMask;
        return;
    }
    row[firstByte] |= headMask;
    if (lastByte > firstByte + 1) std::memset(row + firstByte + 1, 0xFF, size_t(lastByte - firstByte - 1));
    row[lastByte] |= tailMask;
}

