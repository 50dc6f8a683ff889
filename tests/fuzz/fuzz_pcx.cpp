// libFuzzer target: the PCX reader, then the writer over what it decoded, and the lossless
// round trip.
#include "formats/pcx/pcx.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TFuzzCase c;
    TMemoryStream in(data, size);
    ReadPcx({in, c.bitmap, c.params, c.progress, /*paramsOnly=*/false, int64_t(size)});
    if (c.WorthWriting()) {
        TMemoryStream out;
        WritePcx({out, c.bitmap, c.params, c.progress});
        CheckRoundTrip(c.bitmap, WritePcx, ReadPcx);
    }
    return 0;
}
