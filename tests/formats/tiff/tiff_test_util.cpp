/*
 * Runs the TIFF reader and writer over memory streams with a fresh test progress record, so tests
 * deal in byte vectors and see the page count, mask and abort flag.
 */
#include "tiff_test_util.h"

#include "formats/tiff/tiff.h"

TTiffReadResult ReadTiffBytes(const std::vector<uint8_t>& bytes, TIEBitmap& bitmap, TIOParamsVals& params,
                              bool paramsOnly) {
    TTiffReadResult r;
    TMemoryStream stream(bytes.data(), bytes.size());
    TTestProgress progress;
    // Fills the LZW slot only when it is empty, so a decoder a test set beforehand stays in place.
    if (!params.TiffLzwDecompressor) params.TiffLzwDecompressor = TiffLzwDecode;
    r.Pages = ReadTiff({stream, bitmap, params, progress, paramsOnly, 0, &r.Mask});
    r.Aborted = progress.Aborting;
    return r;
}

std::vector<uint8_t> WriteTiffBytes(TIEBitmap& bitmap, TIOParamsVals& params) {
    TMemoryStream stream;
    TTestProgress progress;
    WriteTiff({stream, bitmap, params, progress});
    if (progress.Aborting) return {};
    return std::vector<uint8_t>(stream.Memory(), stream.Memory() + stream.Size());
}
