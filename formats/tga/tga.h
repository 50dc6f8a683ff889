#pragma once
// Targa reader and writer.
//
// Tolerated damage: pixel data that ends early leaves the remaining pixels black; a run that
// crosses the end of a row continues on the next one and one that crosses the end of the image
// is cut; a colour-map index outside the map reads as black; a footer or extension area that
// points outside the file is ignored. An unknown image type, a pixel depth the type cannot
// have, a zero size or a colour map that is missing or too large sets Aborting and leaves the
// bitmap alone.
#include "formats/core/codec_args.h"

#include <cstdint>

// StreamSize tells where the footer is: the last 26 bytes of the data.
void ReadTga(const TReadArgs& args);
// 24-bit true colour, run-length coded when TgaCompressed is set, with the image ID, origin,
// author, date, job name, gamma and aspect ratio of the record in the header and the version 2
// extension area. Images wider or taller than 65535 pixels are refused before anything is
// written.
void WriteTga(const TWriteArgs& args);

// The version 2 extension area and footer.
inline constexpr int kTgaExtensionSize = 495;
inline constexpr int kTgaFooterSize = 26;
inline constexpr char kTgaSignature[] = "TRUEVISION-XFILE.";
// Fills the record's author, date, job name, key colour, aspect ratio and gamma from an area.
void DecodeTgaExtension(const uint8_t* area, TIOParamsVals& params);
void EncodeTgaExtension(const TIOParamsVals& params, uint8_t* area);
