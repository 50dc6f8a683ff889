#include "formats/gif/gif_sub_blocks.h"

#include <algorithm>
#include <cstring>

namespace {

// Chunks grow so that a large image takes few reads and a small one reads little past its data.
constexpr size_t kFirstChunk = 4 * 1024;
constexpr size_t kLargestChunk = 1024 * 1024;

}  // namespace

void ReadGifSubBlocks(TStream& stream, std::vector<uint8_t>* data) {
    std::vector<uint8_t> chunk;
    size_t chunkSize = kFirstChunk;
    size_t left = 0;  // bytes of the current sub-block not yet taken
    for (;;) {
        chunk.resize(chunkSize);
        const int64_t got = stream.Read(chunk.data(), int64_t(chunkSize));
        if (got <= 0) return;
        const size_t n = size_t(got);
        size_t at = 0;
        while (at < n) {
            if (left == 0) {
                left = chunk[at++];
                if (left == 0) {
                    stream.Seek(int64_t(at) - got, soCurrent);  // give back what lies past the terminator
                    return;
                }
                continue;
            }
            const size_t take = std::min(left, n - at);
            if (data) data->insert(data->end(), chunk.data() + at, chunk.data() + at + take);
            at += take;
            left -= take;
        }
        chunkSize = std::min(chunkSize * 2, kLargestChunk);
    }
}
