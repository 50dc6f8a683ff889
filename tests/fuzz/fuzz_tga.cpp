// libFuzzer target: the Targa reader, then the writer over what it decoded, and the lossless
// round trip.
#include "formats/tga/tga.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TFuzzCase c;
    TMemoryStream in(data, size);
    std::unique_ptr<TIEBitmap> mask;
    ReadTga({in, c.bitmap, c.params, c.progress, /*paramsOnly=*/false, int64_t(size), &mask});
    if (c.WorthWriting()) {
        TMemoryStream out;
        WriteTga({out, c.bitmap, c.params, c.progress});
        CheckRoundTrip(c.bitmap, WriteTga, ReadTga);
    }
    return 0;
}
