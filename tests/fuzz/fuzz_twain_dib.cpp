// libFuzzer target: what a scanner source hands over. The input is a packed DIB in a block of
// exactly its size, as a native transfer delivers it; the same bytes are then one memory strip
// (descriptor first, rows after) placed into a small bitmap.
#include "platform/twain/twain_types.h"
#include "scan/twain/twain_transfer.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    void* block = std::malloc(size ? size : 1);
    if (!block) return 0;
    std::memcpy(block, data, size);
    TIEBitmap dib;
    LoadPackedDIB(dib, static_cast<const uint8_t*>(block), malloc_usable_size(block), int64_t(64) << 20);
    std::free(block);

    TW_UINT32 fields[5] = {};
    if (size < sizeof fields + 1) return 0;
    std::memcpy(fields, data, sizeof fields);
    TW_IMAGEMEMXFER strip{};
    strip.BytesPerRow = fields[0];
    strip.Columns = fields[1];
    strip.Rows = fields[2];
    strip.XOffset = fields[3];
    strip.YOffset = fields[4];
    const int depth = data[sizeof fields] % 3 == 0 ? 1 : data[sizeof fields] % 3 == 1 ? 8 : 24;
    TIEBitmap bitmap;
    bitmap.Allocate(37, 23, depth == 1 ? ipf1Bit : ipf24RGB);
    const size_t header = sizeof fields + 1;
    CopyBuffer(bitmap, depth, strip, data + header, size - header);
    return 0;
}
