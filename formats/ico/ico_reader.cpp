// ReadIcon: the directory, then one entry. A bitmap entry is a BMP without its file header and
// with twice its height (colour rows, then the AND mask rows); a file header is put in front and
// the height halved so that the BMP reader decodes the colour rows.

#include "formats/bmp/bmp.h"
#include "formats/core/checked_size.h"
#include "formats/core/row_bits.h"
#include "formats/ico/ico.h"
#include "formats/png/png.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Each directory entry takes 16 bytes: width and height bytes at 0 and 1, hotspot or bit count at
// 4 and 6, data size at 8 and data offset at 12, all relative to the stream position where the
// file starts.
constexpr int kEntrySize = 16;
constexpr int kMaxEntries = 16;  // the record keeps sizes and bit counts of this many

// Alpha of the entry: the 32-bit pixels' fourth byte when any is set, else the AND mask.
std::unique_ptr<TIEBitmap> EntryMask(const std::vector<uint8_t>& dib, int width, int height, int bits, int colourStart)
{
    // Starts fully opaque, so rows that the loops below never reach stay opaque.
    auto mask = std::make_unique<TIEBitmap>();
    mask->Allocate(width, height, ipf8Gray);
    mask->Fill(255);
    // Rows are padded to whole 32-bit words. For example, width 10 at 24 bits is 240 bits, which
    // rounds up to 8 words, or 32 bytes per row.
    const int64_t colourStride = ((int64_t(width) * bits + 31) / 32) * 4;
    const int64_t colourBytes = colourStride * height;
    bool anyAlpha = false;
    if (bits == 32 && int64_t(dib.size()) >= colourStart + colourBytes) {
        for (int r = 0; r < height; ++r) {
            const uint8_t* row = dib.data() + colourStart + colourStride * r;
            // DIB rows are stored bottom-up, so data row r fills mask row height-1-r.
            uint8_t* out = mask->ScanLine(height - 1 - r);
            for (int x = 0; x < width; ++x) {
                out[x] = row[4 * x + 3];
                anyAlpha |= out[x] != 0;
            }
        }
        // When every fourth byte is zero, the alpha is treated as absent; the mask is reset to
        // opaque and the AND mask decides instead.
        if (anyAlpha) return mask;
        mask->Fill(255);
    }
    // The AND mask holds one bit per pixel after the colour rows, padded like them. Width 10 gives
    // 4 bytes per row.
    const int64_t andStride = ((int64_t(width) + 31) / 32) * 4;
    const int64_t andStart = colourStart + colourBytes;
    for (int r = 0; r < height; ++r) {
        const int64_t at = andStart + andStride * r;
        // A mask cut short stops here, and its missing rows keep the opaque 255.
        if (at + andStride > int64_t(dib.size())) break;
        uint8_t* out = mask->ScanLine(height - 1 - r);
        for (int x = 0; x < width; ++x)
            if (IEGetBit(dib.data() + at, x)) out[x] = 0;
    }
    return mask;
}

// Paints the image over a colour where the mask says it is (partly) transparent.
void ComposeOver(TIEBitmap& bitmap, const TIEBitmap& mask, const TRGB& background)
{
    bitmap.ConvertTo(ipf24RGB);
    const uint8_t back[3] = {background.b, background.g, background.r};
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        const uint8_t* alpha = mask.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x)
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = uint8_t((row[3 * x + c] * alpha[x] + back[c] * (255 - alpha[x]) + 127) / 255);
    }
}

}  // namespace

void ReadIcon(const TReadArgs& args, bool cursor)
{
    TStream& stream = args.Stream;
    TIOParamsVals& params = args.Params;
    TProgressRec& progress = args.Progress;
    const int64_t start = stream.Position();
    // Offsets below are checked against this size, counted from start.
    const int64_t size = args.StreamSize > 0 ? args.StreamSize : stream.Remaining();
    uint8_t head[6];
    // The reserved word must be 0, and the type must be 1 for an icon or 2 for a cursor.
    if (!stream.ReadBuffer(head, 6) || IEGetLE16(head) != 0 || IEGetLE16(head + 2) != (cursor ? 2 : 1)) {
        progress.Abort();
        return;
    }
    const int count = IEGetLE16(head + 4);
    const int index = cursor ? params.CurImageIndex : params.IcoImageIndex;
    std::vector<uint8_t> directory(size_t(count) * kEntrySize);
    if (count == 0 || index < 0 || index >= count || !stream.ReadBuffer(directory.data(), int64_t(directory.size()))) {
        progress.Abort();
        return;
    }
    // Only the first kMaxEntries entries are recorded; a size byte of 0 stands for 256.
    for (int i = 0; i < std::min(count, kMaxEntries); ++i) {
        const uint8_t* e = directory.data() + i * kEntrySize;
        params.IcoSizes[size_t(i)] = {e[0] ? e[0] : 256, e[1] ? e[1] : 256};
        params.IcoBitCounts[size_t(i)] = cursor ? 0 : IEGetLE16(e + 6);
    }
    const uint8_t* entry = directory.data() + index * kEntrySize;
    if (cursor) {
        params.CurXHotSpot = IEGetLE16(entry + 4);
        params.CurYHotSpot = IEGetLE16(entry + 6);
    }
    const int64_t offset = IEGetLE32(entry + 12);
    // A length past the file end is clipped. With offset 1000, stated size 5000 and file size
    // 3000, the length is 2000. An offset beyond the file gives a negative length, which the check
    // below refuses.
    const int64_t length = std::min<int64_t>(IEGetLE32(entry + 8), size - offset);
    // Entry data may not overlap the 6-byte header or the directory.
    if (offset < 6 + int64_t(directory.size()) || length < 8) {
        progress.Abort();
        return;
    }
    std::vector<uint8_t> data(static_cast<size_t>(length));
    stream.SetPosition(start + offset);
    if (!stream.ReadBuffer(data.data(), length)) {
        progress.Abort();
        return;
    }
    const TRGB& background = cursor ? params.CurBackground : params.IcoBackground;
    std::unique_ptr<TIEBitmap> mask;
    TMemoryStream entryStream(data.data(), data.size());
    if (IsPng(entryStream)) {
        entryStream.SetPosition(0);
        ReadPng({entryStream, args.Bitmap, params, progress, args.ParamsOnly, length, &mask});
    } else {
        // The BMP reader wants a file header and the height of the colour rows only.
        if (length < 40) {
            progress.Abort();
            return;
        }
        const int headerSize = int(IEGetLE32(data.data()));
        const int width = int32_t(IEGetLE32(data.data() + 4));
        // The stored height counts colour and mask rows together, so 64 becomes 32.
        const int height = int32_t(IEGetLE32(data.data() + 8)) / 2;
        const int bits = IEGetLE16(data.data() + 14);
        const int usedColours = int(IEGetLE32(data.data() + 32));
        // At 8 bits or fewer, the palette holds usedColours entries when that value lies between 1
        // and 2^bits−1, else the full 2^bits. For example, 4 bits with usedColours 0 gives 16
        // entries.
        const int paletteEntries = bits <= 8 ? (usedColours > 0 && usedColours < (1 << bits) ? usedColours : 1 << bits) : 0;
        // Here the pixel rows begin within the entry: a 40-byte header plus 16 four-byte entries
        // puts them at 104.
        const int64_t colourStart = int64_t(headerSize) + 4 * int64_t(paletteEntries);
        if (headerSize < 40 || headerSize > length || width <= 0 || height <= 0 ||
            !IEImageBytes(width, height, 32, params.MaxImageBytes)) {
            progress.Abort();
            return;
        }
        std::vector<uint8_t> bmp(14 + data.size());
        bmp[0] = 'B', bmp[1] = 'M';
        IEPutLE32(bmp.data() + 2, uint32_t(bmp.size()));
        // The 14-byte file header's pixel offset points past the header, info header and palette.
        IEPutLE32(bmp.data() + 10, uint32_t(14 + colourStart));
        std::memcpy(bmp.data() + 14, data.data(), data.size());
        // Overwrites the copied height field with the halved one.
        IEPutLE32(bmp.data() + 14 + 8, uint32_t(height));
        TMemoryStream bmpStream(bmp.data(), bmp.size());
        ReadBmp({bmpStream, args.Bitmap, params, progress, args.ParamsOnly, int64_t(bmp.size())});
        // With only parameters asked for, no mask is built.
        if (progress.Aborted() || args.ParamsOnly) return;
        mask = EntryMask(data, width, height, bits, int(colourStart));
    }
    if (progress.Aborted() || args.ParamsOnly) return;
    // A mask that is fully opaque is dropped, so the bitmap is left as decoded.
    if (mask && IEIsOpaqueMask(*mask)) mask.reset();
    if (!mask) return;
    if (args.Mask) *args.Mask = std::move(mask);
    else ComposeOver(args.Bitmap, *mask, background);
}
