#pragma once
// PNG reader and writer over libpng.
//
// Damage the reader tolerates: anything after the last row (a bad or missing IEND, trailing
// chunks). A library error (bad CRC of a critical chunk, broken deflate data, a truncated file)
// sets Aborting and leaves the rows read so far. Rejected before allocation: rows wider than
// the bitmap's, images over Params.MaxImageBytes, and images whose pixels could not come from
// the bytes left at the deflate's highest ratio.
#include "formats/core/codec_args.h"

// Without mergeBackground, args.Mask receives the alpha channel (uniformly opaque when the
// file has none). args.Background seeds PngBackground and receives the file's background.
void ReadPng(const TReadArgs& args, bool mergeBackground = false);
// args.Mask, when not uniformly opaque, is written as the alpha channel.
void WritePng(const TWriteArgs& args);
// True when the stream starts with the PNG signature; the position is restored.
bool IsPng(TStream& stream);
