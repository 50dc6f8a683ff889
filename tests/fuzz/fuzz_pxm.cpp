// libFuzzer target: the portable pixmap reader, then the writer over what it decoded, and the
// lossless round trip.
#include "formats/pxm/pxm.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TFuzzCase c;
    TMemoryStream in(data, size);
    IsPxm(in);
    ReadPxm({in, c.bitmap, c.params, c.progress});
    if (c.WorthWriting()) {
        TMemoryStream out;
        WritePxm({out, c.bitmap, c.params, c.progress});
        CheckRoundTrip(c.bitmap, WritePxm, ReadPxm);
    }
    return 0;
}
