/*
 * Turns a list of IPTC items into the tagged byte stream and parses such a stream back into items.
 * PutItem writes one item in either length form and is used both for the fixed record-version item
 * and for each caller item.
 */
#include "formats/core/iptc.h"

#include "formats/core/row_bits.h"

namespace {

constexpr uint8_t kTagMarker = 0x1C;
constexpr size_t kShortLengthLimit = 0x8000;

void PutItem(std::vector<uint8_t>& out, int record, int dataSet, const std::string& data)
{
    out.insert(out.end(), {kTagMarker, uint8_t(record), uint8_t(dataSet)});
    const uint32_t length = uint32_t(data.size());
    // The two-byte form needs its top bit clear, so it holds at most 0x7FFF. From 0x8000 up the
    // extended form is used; 40000 bytes, for example, becomes 0x80 0x04 0x00 0x00 0x9C 0x40.
    if (data.size() < kShortLengthLimit) {
        out.insert(out.end(), {uint8_t(length >> 8), uint8_t(length)});
    } else {
        out.insert(out.end(),
                   {0x80, 0x04, uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)});
    }
    out.insert(out.end(), data.begin(), data.end());
}

}  // namespace

std::vector<uint8_t> IptcSerializeItems(const std::vector<TIptcItem>& items)
{
    std::vector<uint8_t> out;
    // The version item always comes first, and any 2:0 in items is skipped below, so the stream
    // holds exactly one.
    PutItem(out, 2, 0, std::string("\x00\x02", 2));
    for (const TIptcItem& item : items)
        if (!(item.Record == 2 && item.DataSet == 0)) PutItem(out, item.Record, item.DataSet, item.Data);
    return out;
}

std::vector<TIptcItem> IptcParseItems(const uint8_t* data, size_t size)
{
    std::vector<TIptcItem> items;
    size_t pos = 0;
    while (pos < size && data[pos] != kTagMarker) ++pos;
    while (pos + 5 <= size && data[pos] == kTagMarker) {
        TIptcItem item;
        item.Record = data[pos + 1];
        item.DataSet = data[pos + 2];
        size_t length = IEGetBE16(data + pos + 3);
        pos += 5;
        // With the top bit set, the low 15 bits count the length bytes that follow. A count of 0
        // or above 4, or one running past the buffer, stops parsing and keeps the items already
        // read.
        if (length & 0x8000) {
            const size_t lengthBytes = length & 0x7FFF;
            if (lengthBytes == 0 || lengthBytes > 4 || lengthBytes > size - pos) break;
            length = 0;
            for (size_t k = 0; k < lengthBytes; ++k) length = length << 8 | data[pos + k];
            pos += lengthBytes;
        }
        // size - pos cannot wrap, because every advance above keeps pos at most size.
        if (length > size - pos) break;
        item.Data.assign(reinterpret_cast<const char*>(data + pos), length);
        pos += length;
        items.push_back(std::move(item));
    }
    return items;
}
