#pragma once
// JPEG reader and writer over libjpeg.
//
// Damage the reader tolerates: whatever libjpeg recovers from with a warning (a truncated scan
// ends in grey rows, a corrupt entropy segment is resynchronised); the count and the last code
// land in JpegWarningCount and JpegWarningCode. Rejected (Aborting set): no start marker within
// the first bytes, a library error, colour spaces a 24-bit bitmap cannot show, and images over
// Params.MaxImageBytes (checked before the pixels are allocated).
#include "formats/core/codec_args.h"
#include "formats/core/row_pipe.h"

#include <memory>
#include <stdexcept>

// Raised inside the codec by the replaced libjpeg error exit, with the library's message.
class EIEJpegException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// tables: optional abbreviated table stream (JPEG-in-TIFF). rawColor: components without
// colour conversion; CMYK samples are then the inks as stored (as in TIFF pages) rather than
// the inverted ones of Adobe's JPEG files. Failure sets Aborting.
void ReadJpeg(const TReadArgs& args, TStream* tables = nullptr, bool rawColor = false);
// Library errors propagate as EIEJpegException.
void WriteJpeg(const TWriteArgs& args);
// Row-by-row forms (see row_pipe.h): the reader for single-scan colour and grey files, the
// writer for every colour space but CMYK and YCCK, which are written from blue-green-red rows.
std::unique_ptr<TRowSource> OpenJpegRows(TStream& stream, TIOParamsVals& params, TProgressRec& progress);
std::unique_ptr<TRowSink> CreateJpegRows(TStream& stream, TIOParamsVals& params, int32_t width, int32_t height,
                                         TProgressRec& progress);
// Position of the first FF D8 FF within 100 bytes of the current position, or -1; the
// position is restored.
int64_t FindJpegStart(TStream& stream);
