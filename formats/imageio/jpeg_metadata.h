#pragma once
// The metadata of JPEG files: IPTC in the APP13 marker and EXIF in the APP1 marker. It sits
// above both codecs because an EXIF block is a small TIFF file read by the TIFF reader, while
// the TIFF codec itself uses the JPEG codec for its JPEG-compressed pages.

#include "formats/core/io_params.h"

// After a JPEG load: IptcInfo from the APP13 marker and the EXIF block from the APP1 "Exif"
// marker of Params.JpegMarkers (EXIF through the TIFF reader in EXIF mode). A 1 x 1 density
// that EXIF did not replace is an aspect ratio, not a resolution: it becomes IEDefaultDpi.
void DecodeJpegMetadata(TIOParamsVals& params);
// Before a JPEG save: when IptcChanged, IptcInfo replaces the IPTC resource of the APP13 marker
// (the other Photoshop resources stay) or makes a new APP13 marker.
void FoldIptcIntoMarkers(TIOParamsVals& params);
