#pragma once
// IPTC datasets as TIFF's IPTC tag and JPEG's APP13 block both store them: each item is 0x1C,
// record, dataset, length, data, all big-endian. A length below 0x8000 takes 2 bytes; a longer
// one is written 0x80 0x04 and 4 bytes. On reading, a first length with its top bit set gives
// the number of length bytes that follow (1 to 4).

#include "formats/core/io_params.h"

#include <cstdint>
#include <vector>

// The record-version dataset 2:0, then every item except 2:0; no padding.
std::vector<uint8_t> IptcSerializeItems(const std::vector<TIptcItem>& items);
// Items from the first 0x1C byte until a byte that is not 0x1C or an item running past the
// end; damaged trailing bytes are dropped.
std::vector<TIptcItem> IptcParseItems(const uint8_t* data, size_t size);
