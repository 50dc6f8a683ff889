#pragma once
// TIFF reader and writer.
//
// Damage the reader tolerates: a CCITT row that does not decode cleanly is kept as far as it
// went and the rest of the page is still decoded, then Aborting is set so that the caller
// knows rows were lost; a strip or tile that ends early or is missing stops the decoding there
// with Aborting set, and the rows not reached stay blank (white on bilevel pages, black on
// others). Rejected before the pixels are allocated (Aborting set): a bad header or directory
// chain, a missing page, compressions other than none, CCITT Huffman, T.4, T.6, LZW, JPEG and
// PackBits (old-style JPEG only as one embedded stream), CCITT on a page that is not bilevel,
// sample layouts without a decoder, sides over 2^27 - 1, tiles over 65536 pixels a side and
// pages over Params.MaxImageBytes.
#include "formats/core/codec_args.h"

// Reads page Params.TiffImageIndex and returns the number of pages. A page with alpha hands
// back its transparency mask through args.Mask (unless exifMode). exifMode reads the TIFF
// structure of an EXIF block (metadata, no mask); useStreamPosition takes offsets from the
// stream position instead of its start. Failure sets Aborting.
int ReadTiff(const TReadArgs& args, bool exifMode = false, bool useStreamPosition = false);
// Writes one page (inserted at TiffImageIndex of an existing little-endian file when append);
// returns the number of pages in the file. Failure sets Aborting.
int WriteTiff(const TWriteArgs& args, bool append = false);

// The program's LZW routines for the program-wide slots.
const uint8_t* TiffLzwDecode(const uint8_t* data, size_t size, int rowLen, void** state);
bool TiffLzwEncode(const uint8_t* row, int rowLen, TStream& stream, void** state);
