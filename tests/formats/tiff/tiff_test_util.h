#pragma once
// Helpers of the TIFF tests: our reader and writer on bytes in memory, with the shared peer
// helpers beside them.

#include "formats/core/ie_bitmap.h"
#include "formats/core/io_params.h"
#include "tests/support/peer_tools.h"

#include <memory>
#include <vector>

using namespace test_support;

struct TTiffReadResult {
    bool Aborted = false;
    int Pages = 0;
    std::unique_ptr<TIEBitmap> Mask;
};
TTiffReadResult ReadTiffBytes(const std::vector<uint8_t>& bytes, TIEBitmap& bitmap, TIOParamsVals& params,
                              bool paramsOnly = false);
// Writes through our writer; empty on failure.
std::vector<uint8_t> WriteTiffBytes(TIEBitmap& bitmap, TIOParamsVals& params);
