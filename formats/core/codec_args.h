#pragma once
// The arguments every reader and every writer takes, so that codecs are called alike and the
// format registry can hold them as plain function pointers. Options that only one codec knows
// (TIFF's EXIF mode, JPEG's abbreviated tables) stay extra arguments of that codec.

#include "formats/core/ie_bitmap.h"
#include "formats/core/ie_stream.h"
#include "formats/core/io_params.h"
#include "formats/core/progress.h"

#include <cstdint>
#include <memory>

struct TReadArgs {
    TStream& Stream;  // read from its position
    TIEBitmap& Bitmap;
    TIOParamsVals& Params;
    TProgressRec& Progress;
    // Header only: fill Params and leave the pixels alone.
    bool ParamsOnly = false;
    // Bytes available from the stream position; 0 when unknown.
    int64_t StreamSize = 0;
    // Receives the transparency mask of formats that carry one; null when the caller wants none.
    std::unique_ptr<TIEBitmap>* Mask = nullptr;
    // In: the colour behind the image. Out: set by readers of formats that carry their own
    // background colour (GIF, PNG). Null: not asked.
    TRGB* Background = nullptr;
};

struct TWriteArgs {
    TStream& Stream;  // written from its position
    const TIEBitmap& Bitmap;
    TIOParamsVals& Params;
    TProgressRec& Progress;
    // Transparency kept by formats that can store it; null for an opaque image.
    const TIEBitmap* Mask = nullptr;
};

// Bytes left between the stream's position and its end.
inline int64_t IERemainingBytes(TStream& stream) { return stream.Size() - stream.Position(); }
