#pragma once
// GIF reader and writer, and the default LZW coding routines.
//
// Damage the reader tolerates: a truncated file ends like a trailer; palette indexes beyond the
// colour table read as black; a background or transparent index beyond the table gives black.
// A file with no colour table at all reads its indexes through a grey ramp. The bitmap is
// reshaped only after its image decoded; a selected image that is empty, too large, or whose
// data the decoder refuses sets Aborting and leaves the bitmap as it was. Without an installed GIF LZW
// decoder or encoder the reader and writer set Aborting.
#include "formats/core/codec_args.h"

// Reads image GifImageIndex and returns the number of images in the stream. A mask is made
// only when args.Mask asks for one; args.Background receives the transparent colour when the
// image has one, else the logical screen's background.
int ReadGif(const TReadArgs& args);
void WriteGif(const TWriteArgs& args);

void DecodeGifLzw(TStream& stream, int height, int width, uint8_t* pixels, bool interlaced);
void EncodeGifRunLength(TStream& stream, int height, int width, int bits, const uint8_t* pixels, bool interlaced);
