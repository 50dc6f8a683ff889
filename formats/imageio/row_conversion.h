#pragma once
// Converts one file into another row by row, when both formats can pass rows and neither needs
// the whole image: no page-sized bitmap is made, yet the writer sees the parameter record a
// load would have left, and the target is replaced only by a complete file, as on saving.

#include "formats/core/io_params.h"

#include <cstdint>
#include <functional>
#include <string>

enum class TRowConversion : uint8_t {
    NotStreamed,  // nothing was touched: load and save instead
    Done,
    ReadFailed,   // the input is damaged; the target is untouched
    WriteFailed,  // the output could not be written; the target is untouched
};

// params: the record before the load, with its reading options; it receives the record the
// writer saw when the conversion is done. adjust: changes made to the record between the load
// and the save. A plain load: resolutions are not squared. Files that cannot be opened or
// created throw EFOpenError / EFCreateError, and a writer's library errors propagate, as on
// loading and saving.
TRowConversion IEConvertRows(const std::string& input, const std::string& output, TIOParamsVals& params,
                             const std::function<void(TIOParamsVals&)>& adjust);
