#pragma once
// Data sub-blocks (size byte, bytes, ..., zero size) read in large chunks: one small read per
// sub-block costs a system call each on a file stream.

#include "formats/core/ie_stream.h"

#include <vector>

// Appends the bytes of the sub-blocks at the stream position to data (when given) and leaves
// the stream after the zero-size terminator, or at the end of a truncated stream.
void ReadGifSubBlocks(TStream& stream, std::vector<uint8_t>* data);
