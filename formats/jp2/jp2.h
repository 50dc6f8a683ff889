#pragma once
// JPEG 2000 reader and writer through OpenJPEG, for JP2 files and bare codestreams.
//
// Damage policy: the library decodes what it can; a header it refuses, a decoding error, a
// component layout other than one grey or three colour components of equal size after
// subsampling, or a size over MaxImageBytes sets Aborting and leaves the bitmap alone. The
// library's messages go nowhere: the caller reports the failure.
#include "formats/core/codec_args.h"

// Grey, RGB and YCbCr images of any precision, read as 24-bit; J2kColorSpace tells which.
void ReadJp2(const TReadArgs& args);
void ReadJ2k(const TReadArgs& args);
// Grey (J2kColorSpace 0) or colour; lossless at J2kRate 1 and above, else coded to that
// fraction of the raw size; J2kProgression 0 layer-first, 1 resolution-first.
void WriteJp2(const TWriteArgs& args);
void WriteJ2k(const TWriteArgs& args);
