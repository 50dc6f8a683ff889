#pragma once
// What every fuzz target sets up: a parameter record with a small pixel limit (hostile sizes
// stay fast), the program's LZW routines, and a progress record with its abort flag; and the
// round trip the lossless formats must survive.
#include "formats/core/codec_args.h"
#include "formats/core/ie_bitmap.h"
#include "formats/core/ie_stream.h"
#include "formats/core/io_params.h"
#include "formats/core/progress.h"
#include "formats/imageio/lzw_install.h"
#include "tests/support/codec_call.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

struct TFuzzCase {
    TIEBitmap bitmap;
    TIOParamsVals params;
    test_support::TTestProgress progress;

    TFuzzCase()
    {
        IEInstallProgramLzwRoutines();
        params.SetDefaultParams();
        params.MaxImageBytes = int64_t(64) << 20;
    }
    // Writers are exercised on what a reader decoded, when it is small enough to stay fast.
    bool WorthWriting() const
    {
        return !progress.Aborting && !bitmap.Empty() && int64_t(bitmap.Width()) * bitmap.Height() < 65536;
    }
};

// The same size, pixel format and visible pixels (the padding after a 1-bit row's last pixel
// does not count).
inline bool SameBitmap(const TIEBitmap& a, const TIEBitmap& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) return false;
    const bool bilevel = a.PixelFormat() == ipf1Bit;
    const size_t bytes = bilevel ? size_t(a.Width()) / 8 : size_t(a.Width()) * 3;
    const int rest = bilevel ? a.Width() % 8 : 0;
    for (int y = 0; y < a.Height(); ++y) {
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), bytes) != 0) return false;
        const uint8_t mask = uint8_t(0xFF00 >> rest);
        if (rest && ((a.ScanLine(y)[bytes] ^ b.ScanLine(y)[bytes]) & mask)) return false;
    }
    return true;
}

// For the lossless formats: a picture the reader decoded, written again as 24-bit colour (or as
// 1 bit when it decoded to 1 bit) with the format's defaults otherwise, must read back as the
// same picture. A writer may refuse a picture (a size its header cannot hold); anything else
// stops the process, which the fuzzer and the corpus replay both report. write and read take
// the codec arguments; the read is given the whole stream and asked for a mask.
template <class TWrite, class TRead>
void CheckRoundTrip(const TIEBitmap& decoded, TWrite write, TRead read, void (*adjust)(TIOParamsVals&) = nullptr)
{
    TIEBitmap picture;
    picture.Assign(decoded);
    if (picture.PixelFormat() != ipf1Bit) picture.ConvertTo(ipf24RGB);
    const bool bilevel = picture.PixelFormat() == ipf1Bit;
    TIOParamsVals params;
    params.SetDefaultParams();
    params.BitsPerSample = bilevel ? 1 : 8;
    params.SamplesPerPixel = bilevel ? 1 : 3;
    if (adjust) adjust(params);
    test_support::TTestProgress writing;
    TMemoryStream out;
    write(TWriteArgs{out, picture, params, writing.Rec});
    if (writing.Aborting) return;
    const std::vector<uint8_t> bytes = out.Bytes();
    TMemoryStream in(bytes.data(), bytes.size());
    TIEBitmap back;
    TIOParamsVals backParams;
    backParams.SetDefaultParams();
    test_support::TTestProgress reading;
    std::unique_ptr<TIEBitmap> backMask;
    read(TReadArgs{in, back, backParams, reading.Rec, /*paramsOnly=*/false, in.Size(), &backMask});
    if (reading.Aborting || !SameBitmap(picture, back)) {
        std::fprintf(stderr, "round trip changed the picture: %dx%d %s, read back %s %dx%d\n", picture.Width(),
                     picture.Height(), bilevel ? "1-bit" : "24-bit", reading.Aborting ? "failed," : "as",
                     back.Width(), back.Height());
        std::abort();
    }
}
