#pragma once
// Calling a codec from a test or a fuzz target: a progress record with its own Aborting flag, and
// one record for what a reader gives back.

#include "formats/core/ie_bitmap.h"
#include "formats/core/io_params.h"
#include "formats/core/progress.h"

#include <memory>

namespace test_support {

struct TTestProgress {
    bool Aborting = false;
    TProgressRec Rec;

    TTestProgress() { Rec.Aborting = &Aborting; }
    // Rec points at this object's own flag.
    TTestProgress(const TTestProgress&) = delete;
    TTestProgress& operator=(const TTestProgress&) = delete;
    operator TProgressRec&() { return Rec; }
};

// What a reader fills: the picture, its parameters, the alpha mask of the formats with one, the
// page count of the multi-page ones; Ok() when the reader did not give up.
struct TRead {
    TIEBitmap Bitmap;
    TIOParamsVals Params;
    std::unique_ptr<TIEBitmap> Mask;
    int Pages = 0;
    TTestProgress Progress;

    bool Ok() const { return !Progress.Aborting; }
};

}  // namespace test_support
