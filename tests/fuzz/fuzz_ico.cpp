// libFuzzer target: the icon and cursor reader, with and without a mask asked for.
#include "formats/ico/ico.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const bool cursor : {false, true}) {
        TFuzzCase c;
        TMemoryStream in(data, size);
        std::unique_ptr<TIEBitmap> mask;
        ReadIcon({in, c.bitmap, c.params, c.progress, /*paramsOnly=*/false, int64_t(size), cursor ? nullptr : &mask}, cursor);
    }
    return 0;
}
