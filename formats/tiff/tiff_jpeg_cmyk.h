#pragma once
// JPEG strips and tiles of CMYK pages (photometric 5). The JPEG reader takes four components
// as the inverted CMYK of Adobe's JPEG files; a TIFF page stores its inks as they are (libtiff
// reads them so), and the page's own CMYK conversion applies to them.

#include "formats/core/ie_bitmap.h"

#include <cstdint>
#include <vector>

// Decodes one stream (after the abbreviated table stream, when not empty) into an ipf24RGB
// bitmap of the stream's size. False when the stream is damaged, has no four components, or
// its pixels would exceed maxBytes.
bool TiffDecodeCmykJpeg(const std::vector<uint8_t>& data, const std::vector<uint8_t>& tables, TIEBitmap& out,
                        int64_t maxBytes);
