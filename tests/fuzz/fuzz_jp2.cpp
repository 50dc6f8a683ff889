// libFuzzer target: the JPEG 2000 reader on JP2 files and bare codestreams.
#include "formats/jp2/jp2.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const bool codestream : {false, true}) {
        TFuzzCase c;
        TMemoryStream in(data, size);
        const TReadArgs args{in, c.bitmap, c.params, c.progress, /*paramsOnly=*/false, int64_t(size)};
        codestream ? ReadJ2k(args) : ReadJp2(args);
    }
    return 0;
}
