// libFuzzer target: the PNG reader, then the writer over what it decoded, and the lossless
// round trip.
#include "formats/png/png.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TFuzzCase c;
    TMemoryStream in(data, size);
    IsPng(in);
    std::unique_ptr<TIEBitmap> mask;
    ReadPng({in, c.bitmap, c.params, c.progress, /*paramsOnly=*/false, 0, &mask});
    if (c.WorthWriting()) {
        CheckRoundTrip(c.bitmap, WritePng, [](const TReadArgs& a) { ReadPng(a); });
        TMemoryStream out;
        c.bitmap.ConvertTo(ipf24RGB);
        WritePng({out, c.bitmap, c.params, c.progress, mask.get()});
    }
    return 0;
}
