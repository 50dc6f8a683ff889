#pragma once
// PCX reader and writer.
//
// Tolerated damage: a missing or short trailing palette reads as black entries; run-length
// data that ends early leaves the remaining pixels black; a bytes-per-line value too small
// for the width reads the missing bytes as 0. Headers with another manufacturer byte, more
// than 8 bits per plane, another encoding or a non-positive size set Aborting and leave the
// bitmap alone.
#include "formats/core/codec_args.h"

#include <cstddef>

// StreamSize tells where the trailing palette is: the last 768 bytes of the data (0: the rest
// of the stream).
void ReadPcx(const TReadArgs& args);
void WritePcx(const TWriteArgs& args);

// Run-length codes count bytes of input taken every stride bytes from first into output
// (room for 2 × count + 1 bytes) and returns the number of bytes produced. An odd count gets
// one 0 byte appended, so the line decodes to its even length.
int EncodePcxLine(uint8_t* output, const uint8_t* input, int count, int stride, int first);

// Decodes plane lines from the image data, raw or run-length; a run that crosses the end of a
// line continues on the next one.
class TPcxLineDecoder {
public:
    TPcxLineDecoder(const uint8_t* data, size_t size, bool runLength) : FData(data), FSize(size), FRunLength(runLength) {}
    // Fills line[0 .. n-1] and returns how many bytes the data provided; the others keep their
    // previous content.
    int DecodePcxLine(uint8_t* line, int n);

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FAt = 0;
    bool FRunLength;
    int FPending = 0;
    uint8_t FPendingValue = 0;
};
