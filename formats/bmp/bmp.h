#pragma once
// BMP reader and writer: Windows (40-byte and longer headers) and OS/2 (12- and 64-byte
// headers) bitmaps of 1, 4, 8, 16, 24 and 32 bits, RLE4 and RLE8, 16-bit bit fields.
//
// 16- and 32-bit bit fields are read at any position and width (alpha is not kept); the masks
// follow a 40-byte header, before the palette.
//
// Damage the reader tolerates: palette indexes past the palette show black; run-length data past
// a row end or the last row is dropped, and pixels it never reaches are black; a pixel-data
// offset that points back into the headers or the declared palette is taken as absent. Rejected
// (Aborting set, before anything is allocated): a missing "BM" signature, a width or height of
// 0, a size over Params.MaxImageBytes, uncompressed pixel data longer than the stream, run-length
// images without any data, and bit counts or compressions without a decoder (embedded JPEG or
// PNG among them). Heights below zero are read as top-down rows.
#include "formats/core/codec_args.h"

// Reads one image at the stream position; StreamSize is the bytes available from there.
void ReadBmp(const TReadArgs& args);
// Writes one image at the stream position. A short write sets Aborting and leaves the
// placeholder headers.
void WriteBmp(const TWriteArgs& args);
