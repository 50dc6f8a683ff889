#pragma once
// Windows icon and cursor reader: one image of the directory, chosen by IcoImageIndex or
// CurImageIndex. Bitmap entries go through the BMP reader with their AND mask (or, at 32 bits,
// their alpha) as transparency; PNG entries go through the PNG reader.
//
// Tolerated damage: an AND mask cut short leaves the missing pixels opaque; an entry whose
// directory size runs past the end of the file is read as far as the file goes. An index
// outside the directory, an entry that starts outside the file and bitmap entries the BMP
// reader refuses set Aborting and leave the bitmap alone.
#include "formats/core/codec_args.h"

// Reads the icon (cursor = false) or cursor at the stream position. Without a mask asked for,
// transparent pixels are composed over IcoBackground or CurBackground.
void ReadIcon(const TReadArgs& args, bool cursor);
inline void ReadIco(const TReadArgs& args) { ReadIcon(args, false); }
inline void ReadCur(const TReadArgs& args) { ReadIcon(args, true); }
