#pragma once
// The working copies writers encode from, so that no writer changes the caller's image and no
// writer spells the conversions out again.
//
// The two-colour rule of the 1-bit writers: an ipf24RGB image holding exactly two distinct
// colours becomes a 1-bit image in which the first colour met (row 0 first, left to right) is
// 0, unless the other colour is darker, in which case the bits are inverted so that entry 0 is
// always the darker colour.

#include "formats/core/ie_bitmap.h"

// Brightness used to order the two colours: the luminance rounded, ties to even like every
// other rounding of the program (so 2.5 sorts below 3).
int IETwoColourBrightness(const TRGB& c);

// Fills out (ipf1Bit) and colours[0..1] and returns true when source (ipf24RGB) holds exactly two
// colours; otherwise returns false and leaves out untouched. With oneColour, an image of a
// single colour also counts: its pixels become 1 when the colour's brightness is at least 128,
// and both entries are that colour.
bool IEMakeTwoColourBitmap(const TIEBitmap& source, TIEBitmap& out, TRGB colours[2], bool oneColour = false);

// The bitmap itself when it already has format, else scratch holding a converted copy.
const TIEBitmap& IEWorkingCopy(const TIEBitmap& bitmap, TImagePixelFormat format, TIEBitmap& scratch);

// The 1-bit image to encode: the bitmap itself when ipf1Bit; the two-colour image (colours
// set) when the rule applies; else a copy converted by ConvertTo, colours left alone.
const TIEBitmap& IEBlackWhiteCopy(const TIEBitmap& bitmap, TIEBitmap& scratch, TRGB colours[2],
                                  bool oneColour = false);
