#pragma once
// Placing transferred pixels into a TIEBitmap: one memory strip, or a whole packed DIB.
// Both trust nothing the source says: a strip is clipped to the bitmap and to the buffer, and
// a DIB whose header, colour table or rows do not fit the block it came in is refused.

#include "formats/core/ie_bitmap.h"
#include "platform/twain/twain_types.h"

#include <cstddef>
#include <cstdint>

// Copies the strip described by strip (rows of BytesPerRow bytes from buffer) to row YOffset,
// pixel XOffset of bitmap. 24-bit strips are red, green, blue; 8-bit grey is written into the
// three channels; 1-bit rows are copied bit for bit; other depths copy nothing.
void CopyBuffer(TIEBitmap& bitmap, int bitsPerPixel, const TW_IMAGEMEMXFER& strip,
                const uint8_t* buffer, size_t bufferSize);

// Replaces bitmap with the packed DIB of size bytes (header, colour table, rows bottom-up, or
// top-down for a negative height): ipf1Bit for 1 bit per pixel, else ipf24RGB. False, leaving
// bitmap untouched, for a header that does not fit, an unsupported depth or an image above
// maxBytes.
bool LoadPackedDIB(TIEBitmap& bitmap, const uint8_t* dib, size_t size, int64_t maxBytes);

// Inverts every bit of a 1-bit bitmap (a source that keeps white at 0).
void InvertBits(TIEBitmap& bitmap);
