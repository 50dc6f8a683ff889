// libFuzzer target: the TIFF reader (first two pages), then the writer over what it decoded, and
// the lossless round trip (LZW-coded).
#include "formats/tiff/tiff.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int page = 0; page < 2; ++page) {
        TFuzzCase c;
        TMemoryStream in(data, size);
        c.params.TiffImageIndex = page;
        int pageCount = 0;
        std::unique_ptr<TIEBitmap> mask;
        pageCount = ReadTiff({in, c.bitmap, c.params, c.progress, /*paramsOnly=*/false, 0, &mask});
        if (c.WorthWriting()) {
            CheckRoundTrip(
                c.bitmap, [](const TWriteArgs& a) { WriteTiff(a); }, [](const TReadArgs& a) { ReadTiff(a); },
                [](TIOParamsVals& p) { p.TiffCompression = 5; });  // LZW, in the parameter's numbering
            TMemoryStream out;
            c.bitmap.ConvertTo(ipf24RGB);
            WriteTiff({out, c.bitmap, c.params, c.progress});
        }
        if (pageCount < 2) break;
    }
    return 0;
}
