// ReadGif: decodes the image GifImageIndex of a GIF file, counts the images and collects the
// comments of all of them. The damage it tolerates is listed in gif.h.

#include "formats/core/checked_size.h"
#include "formats/core/huge_pages.h"
#include "formats/core/row_bits.h"
#include "formats/gif/gif.h"
#include "formats/gif/gif_sub_blocks.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr uint8_t kCommentLabel = 0xFE;

// Most pixels one byte of LZW data can yield: a 3-bit code standing for a 4095-pixel string.
constexpr int64_t kMaxPixelsPerDataByte = 8 * 4096 / 3 + 1;

// A global or local colour table; present stays false for a table the file did not contain.
struct TColourTable {
    bool present = false;
    int sizeCode = 0;  // the table has 2^(sizeCode + 1) entries
    std::vector<TRGB> colours;

    // sizeCode 0 gives 2 entries and 7 gives 256; the count comes from the code, even when the
    // file supplies fewer bytes.
    int Count() const { return 2 << sizeCode; }
    // Entry i, or black for an index beyond the table.
    TRGB At(int i) const { return i >= 0 && size_t(i) < colours.size() ? colours[size_t(i)] : TRGB{}; }
};

struct TGraphicControl {
    uint8_t packed = 0;
    int delay = 0;
    uint8_t transparentIndex = 0;
};

int ReadByte(TStream& stream) {
    uint8_t b;
    return stream.Read(&b, 1) == 1 ? b : -1;
}

// Reads a table of file-order red, green, blue entries into blue, green, red triples.
TColourTable ReadColourTable(TStream& stream, int sizeCode) {
    TColourTable table;
    table.present = true;
    table.sizeCode = sizeCode;
    // rgb is zeroed and sized for the largest table, so entries a short read misses become black.
    uint8_t rgb[256 * 3] = {};
    stream.Read(rgb, table.Count() * 3);
    table.colours.resize(size_t(table.Count()));
    for (int i = 0; i < table.Count(); ++i) table.colours[size_t(i)] = CreateRGB(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    return table;
}

void SkipSubBlocks(TStream& stream) { ReadGifSubBlocks(stream, nullptr); }

void ReadComments(TStream& stream, std::vector<std::string>& comments) {
    int size;
    uint8_t block[255];
    while ((size = ReadByte(stream)) > 0) {
        const int64_t got = stream.Read(block, size);
        // Each sub-block becomes its own comment, cut at its first zero byte; empty pieces are
        // dropped, and a short read keeps what arrived, then stops.
        const size_t len = strnlen(reinterpret_cast<const char*>(block), size_t(got > 0 ? got : 0));
        if (len > 0) comments.emplace_back(reinterpret_cast<const char*>(block), len);
        if (got < size) break;
    }
}

TGraphicControl ReadGraphicControl(TStream& stream) {
    TGraphicControl control;
    const int size = ReadByte(stream);
    // Zeroed so that a missing or short block yields packed 0, delay 0 and transparent index 0.
    // SkipSubBlocks then consumes any further sub-blocks and the terminator.
    uint8_t data[255] = {};
    if (size > 0) stream.Read(data, size);
    control.packed = data[0];
    control.delay = IEGetLE16(data + 1);
    control.transparentIndex = data[3];
    SkipSubBlocks(stream);
    return control;
}

// Pixel indexes, zeroed by the allocator: a large calloc comes as fresh zero pages, so the
// buffer is not written twice.
struct TFreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};
using TIndexBuffer = std::unique_ptr<uint8_t[], TFreeDeleter>;

// Index 1 sets the bit, every other index leaves it clear; eight pixels make one byte, and the
// row's padding is cleared.
void PackBlackWhiteRow(const uint8_t* in, int width, uint8_t* row, int rowLen) {
    // For width 10 and rowLen 4, bytes 2 and 3 are cleared; one full byte is packed, and the last
    // two pixels fill the high bits of byte 1.
    std::memset(row + (width + 7) / 8, 0, size_t(rowLen - (width + 7) / 8));
    int x = 0;
    for (; x + 8 <= width; x += 8, in += 8) {
        unsigned byte = 0;
        for (int i = 0; i < 8; ++i) byte = byte << 1 | unsigned(in[i] == 1);
        *row++ = uint8_t(byte);
    }
    if (x == width) return;
    unsigned byte = 0;
    for (int i = 0; i < 8; ++i) byte = byte << 1 | unsigned(x + i < width && in[i] == 1);
    *row = uint8_t(byte);
}

// Table entries as blue, green, red bytes in one word; all pixels but the last are stored as
// four-byte moves whose fourth byte the next pixel overwrites.
void IndexRowToRgb(const uint8_t* in, int width, const uint32_t* words, uint8_t* row) {
    // The last pixel is copied with 3 bytes so that no write goes past the row's end.
    for (int x = 0; x + 1 < width; ++x, row += 3) std::memcpy(row, &words[in[x]], 4);
    if (width > 0) std::memcpy(row, &words[in[width - 1]], 3);
}

// Fills the bitmap (and the mask) from the decoded indexes.
void StoreImage(const uint8_t* indexes, int width, int height, const TColourTable& table,
                const TGraphicControl& control, bool transparent, bool noMask, std::unique_ptr<TIEBitmap>& mask,
                TIEBitmap& bitmap) {
    // Built through table.At, so indexes beyond a short table read as black.
    uint32_t words[256];
    for (int i = 0; i < 256; ++i) {
        const TRGB c = table.At(i);
        const uint8_t bgr[4] = {c.b, c.g, c.r, 0};
        std::memcpy(&words[i], bgr, 4);
    }
    const TRGB black = CreateRGB(0, 0, 0), white = CreateRGB(255, 255, 255);
    // Only a two-entry table that is exactly black then white gives a 1-bit bitmap, with index 1
    // as a set bit; any other table, even of two colours, gives 24-bit.
    const bool blackAndWhite = table.Count() == 2 && table.colours[0] == black && table.colours[1] == white;

    bitmap.Allocate(width, height, blackAndWhite ? ipf1Bit : ipf24RGB);
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = indexes + int64_t(y) * width;
        if (blackAndWhite) PackBlackWhiteRow(in, width, bitmap.ScanLine(y), bitmap.RowLen());
        else IndexRowToRgb(in, width, words, bitmap.ScanLine(y));
    }
    // A requested mask is rebuilt at the image size and made fully opaque. Pixels are cleared to 0
    // only when the graphic control marks transparency and their index matches.
    if (noMask) return;
    if (!mask) mask = std::make_unique<TIEBitmap>();
    mask->IsAlphaChannel = true;
    mask->Allocate(width, height, ipf8Gray);
    mask->Fill(255);
    if (!transparent) return;
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = indexes + int64_t(y) * width;
        uint8_t* row = mask->ScanLine(y);
        for (int x = 0; x < width; ++x)
            if (in[x] == control.transparentIndex) row[x] = 0;
    }
}

// A table with no colours of its own: indexes read as an even grey ramp.
TColourTable GreyRamp(int sizeCode) {
    TColourTable table;
    table.sizeCode = sizeCode;
    const int count = table.Count();
    table.colours.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        // count is at least 2, so the divisor is never zero; sizeCode 1 gives 0, 85, 170 and 255.
        const auto v = uint8_t(i * 255 / (count - 1));
        table.colours[size_t(i)] = CreateRGB(v, v, v);
    }
    return table;
}

class TGifReader {
public:
    TGifReader(TStream& stream, TIEBitmap& bitmap, bool noMask, std::unique_ptr<TIEBitmap>& mask, bool paramsOnly,
               TProgressRec& progress, TIOParamsVals& params)
        : FStream(stream), FBitmap(bitmap), FNoMask(noMask), FMask(mask), FParamsOnly(paramsOnly),
          FProgress(progress), FParams(params) {}

    // Walks the blocks in file order and passes over any unknown byte. imageCount counts every
    // image separator, including those after the selected image. A failed read ends the walk just
    // as the trailer does.
    void Run(int& imageCount) {
        imageCount = 0;
        if (FProgress.Aborted()) return;
        FProgress.Report(0);
        if (!ReadScreen()) return;
        while (!FProgress.Aborted()) {
            const int b = ReadByte(FStream);
            if (b < 0 || b == kTrailer) break;
            if (b == kExtensionIntroducer) ReadExtension(imageCount);
            else if (b == kImageSeparator) ReadImage(imageCount++);
        }
        FParams.GifImageCount = imageCount;
        if (!FProgress.Aborted()) FProgress.Report(100);
    }

private:
    bool ReadScreen() {
        uint8_t screen[13];
        // All 13 bytes must arrive: signature and version, screen width and height, packed flags,
        // background index and aspect byte.
        if (!FStream.ReadBuffer(screen, 13) || std::memcmp(screen, "GIF", 3) != 0) {
            FProgress.Abort();
            return false;
        }
        // The six signature bytes plus a NUL, seven characters in all.
        FParams.GifVersion = std::string(reinterpret_cast<const char*>(screen), 6) + '\0';
        FParams.GifWinWidth = IEGetLE16(screen + 6);
        FParams.GifWinHeight = IEGetLE16(screen + 8);
        FParams.GifRatio = screen[12];
        FParams.DpiX = FParams.DpiY = IEDefaultDpi;
        FParams.SamplesPerPixel = 1;
        const uint8_t packed = screen[10];
        // Kept even without a global table, so GreyRamp can size the ramp from it.
        FGlobal.sizeCode = packed & 7;
        if (packed & 0x80) {
            FGlobal = ReadColourTable(FStream, packed & 7);
            FParams.GifBackground = FGlobal.At(screen[11]);
        }
        // A stream that ends right after the header and table is refused, unlike truncation later
        // on.
        if (FStream.Remaining() == 0) {
            FProgress.Abort();
            return false;
        }
        return true;
    }

    void ReadExtension(int imageCount) {
        const int label = ReadByte(FStream);
        // Only a graphic control met while imageCount equals the selected index is kept, that is,
        // one placed before the selected image; a second such block replaces the first. Comments
        // are gathered from every image.
        if (label == kGraphicControlLabel && imageCount == FParams.GifImageIndex) FControl = ReadGraphicControl(FStream);
        else if (label == kCommentLabel) ReadComments(FStream, FParams.GifComments);
        else if (label >= 0) SkipSubBlocks(FStream);
    }

    void ReadImage(int imageIndex) {
        uint8_t descriptor[9] = {};
        FStream.Read(descriptor, 9);
        const uint8_t packed = descriptor[8];
        TColourTable local;
        // The local table is consumed before deciding, so the stream stands at the minimum code
        // size byte either way.
        if (packed & 0x80) local = ReadColourTable(FStream, packed & 7);
        if (imageIndex == FParams.GifImageIndex) {
            DecodeSelected(descriptor, local);
        } else {
            FStream.Seek(1, soCurrent);  // minimum code size
            SkipSubBlocks(FStream);
        }
    }

    void DecodeSelected(const uint8_t* descriptor, const TColourTable& local) {
        FProgress.Report(30);
        if (FProgress.Aborted()) return;
        const TColourTable& used = local.present ? local : FGlobal;
        const int width = IEGetLE16(descriptor + 4), height = IEGetLE16(descriptor + 6);
        // Looked up even when transparency is off; an index beyond the table gives black.
        FParams.GifTranspColor = used.At(FControl.transparentIndex);
        FParams.GifXPos = IEGetLE16(descriptor);
        FParams.GifYPos = IEGetLE16(descriptor + 2);
        FParams.Width = width;
        FParams.Height = height;
        FParams.GifDelayTime = FControl.delay;
        FParams.GifTransparent = FControl.packed & 1;
        FParams.GifInterlaced = descriptor[8] & 0x40;

        TIndexBuffer indexes;
        // ParamsOnly still fills the header fields and the palette, but skips the image data
        // undecoded.
        if (FParamsOnly) {
            FStream.Seek(1, soCurrent);
            SkipSubBlocks(FStream);
        } else if (!DecodeIndexes(width, height, indexes)) {
            FProgress.Abort();
            return;
        } else {
            FProgress.Report(70);
            if (FProgress.Aborted()) return;
        }

        // When neither a local nor a global table exists, indexes go through a grey ramp of the
        // declared size. BitsPerSample follows the table, so 256 entries give 8.
        const TColourTable table = used.present ? used : GreyRamp(used.sizeCode);
        FParams.SetColorMap(table.colours.data(), table.Count());
        FParams.BitsPerSample = table.sizeCode + 1;
        FParams.ColorMapCount = table.Count();
        if (!FParamsOnly)
            StoreImage(indexes.get(), width, height, table, FControl, FParams.GifTransparent, FNoMask, FMask, FBitmap);
    }

    bool DecodeIndexes(int width, int height, TIndexBuffer& indexes) {
        // pixels is empty when width × height overflows.
        const auto pixels = IECheckedMul(width, height);
        const TGifLzwDecompressor decode =
            FParams.GifLzwDecompressor ? FParams.GifLzwDecompressor : IEGlobalLzwSlots().GifDecompressor;
        // These refusals come before any allocation: no decoder, an empty image, a size failing
        // IEImageBytes against MaxImageBytes, or more pixels than the remaining bytes could yield.
        // With 100 bytes left, at most 1,092,300 pixels pass, so a 2000 × 2000 header is refused.
        if (!decode || !pixels || *pixels == 0 || !IEImageBytes(width, height, 24, FParams.MaxImageBytes) ||
            *pixels > FStream.Remaining() * kMaxPixelsPerDataByte)
            return false;
        indexes.reset(static_cast<uint8_t*>(std::calloc(size_t(*pixels), 1)));
        if (!indexes) return false;
        IEAdviseHugePages(indexes.get(), size_t(*pixels));
        const int64_t before = FStream.Position();
        decode(FStream, height, width, indexes.get(), FParams.GifInterlaced);
        // Decoders signal failure by leaving the stream where it was, so an unmoved position
        // counts as refusal.
        return FStream.Position() != before;
    }

    TStream& FStream;
    TIEBitmap& FBitmap;
    bool FNoMask;
    std::unique_ptr<TIEBitmap>& FMask;
    bool FParamsOnly;
    TProgressRec& FProgress;
    TIOParamsVals& FParams;
    TColourTable FGlobal;
    TGraphicControl FControl;
};

}  // namespace

int ReadGif(const TReadArgs& a) {
    // unused only gives the mask reference something to bind to when no mask was asked for; noMask
    // keeps StoreImage from touching it.
    std::unique_ptr<TIEBitmap> unused;
    int imageCount = 0;
    TGifReader(a.Stream, a.Bitmap, /*noMask=*/a.Mask == nullptr, a.Mask ? *a.Mask : unused, a.ParamsOnly, a.Progress,
               a.Params)
        .Run(imageCount);
    // Read from the record even after an abort, so it then holds whatever the header or an earlier
    // read left there.
    if (a.Background) *a.Background = a.Params.GifTransparent ? a.Params.GifTranspColor : a.Params.GifBackground;
    return imageCount;
}
