#pragma once
// Portable bitmap, greymap and pixmap reader and writer.
#include "formats/core/codec_args.h"
#include "formats/core/row_pipe.h"

#include <memory>
#include <string>

// The next header token: a word of letters and digits (the byte ending it is consumed), or
// "#" followed by a comment's text trimmed of blanks and control characters, or "" at the end
// of the stream. Any other byte between tokens is skipped.
std::string ReadPxmToken(TStream& stream);

// True when the stream starts like a P1 to P6 file with a positive size; the position is kept.
bool IsPxm(TStream& stream);
// Reads P1 to P6. Maximum sample values above 255 (two-byte raw samples) are scaled to 8 bits;
// a maximum of 0 or below, a missing or non-positive size, or another magic set Aborting and
// leave the bitmap alone. A short raster is tolerated: what was not read stays black, or white
// for bitmaps.
void ReadPxm(const TReadArgs& args);
// Writes P4 for 1-bit images (or BitsPerSample 1 with SamplesPerPixel 1), P5 for 8 × 1 when
// every pixel is grey, else P6 (a palette image loaded as 8 × 1 keeps its colours). A line
// break inside a comment starts a new comment line, so it cannot spill into the header.
void WritePxm(const TWriteArgs& args);
// Row-by-row forms (see row_pipe.h): the reader for raw greymaps and pixmaps, the writer for
// pixmaps (P6), which is what it writes unless the record asks for one bit or one grey sample.
std::unique_ptr<TRowSource> OpenPxmRows(TStream& stream, TIOParamsVals& params, TProgressRec& progress);
std::unique_ptr<TRowSink> CreatePxmRows(TStream& stream, TIOParamsVals& params, int32_t width, int32_t height,
                                        TProgressRec& progress);
