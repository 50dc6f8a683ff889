// ReadTga: colour-mapped, true-colour and grey images, raw or run-length coded, in any of the
// four row and column orders; the result is 24-bit, with the alpha of 32-bit images as a mask.

#include "formats/core/checked_size.h"
#include "formats/core/row_bits.h"
#include "formats/tga/tga.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

enum TTgaKind { tkNone, tkMapped, tkTrueColour, tkGrey };

TTgaKind KindOf(int imageType)
{
    // For example, type 10 masks to 2 and is run-length true colour, while 9 masks to 1 and is
    // run-length colour-mapped.
    switch (imageType & ~8) {  // 8 marks the run-length coded variants
        case 1: return tkMapped;
        case 2: return tkTrueColour;
        case 3: return tkGrey;
        default: return tkNone;
    }
}

bool DepthFits(TTgaKind kind, int depth)
{
    switch (kind) {
        case tkMapped: return depth == 8 || depth == 16;
        case tkTrueColour: return depth == 15 || depth == 16 || depth == 24 || depth == 32;
        case tkGrey: return depth == 8 || depth == 16;  // 16: grey and alpha
        default: return false;
    }
}

// Copies the top bits into the low ones, so 31 becomes 255, 16 becomes 132 and 0 stays 0.
inline uint8_t Expand5(unsigned v) { return uint8_t((v << 3) | (v >> 2)); }

// One stored colour (15, 16, 24 or 32 bits) as blue, green, red, alpha.
void DecodeColour(const uint8_t* p, int bytes, uint8_t out[4])
{
    // Two-byte colours, the 15- and 16-bit kinds alike, hold blue in bits 0-4, green in 5-9 and
    // red in 10-14; the top bit is not read and alpha is set to opaque.
    if (bytes == 2) {
        const unsigned v = IEGetLE16(p);
        out[0] = Expand5(v & 31), out[1] = Expand5((v >> 5) & 31), out[2] = Expand5((v >> 10) & 31), out[3] = 255;
    } else {
        out[0] = p[0], out[1] = p[1], out[2] = p[2], out[3] = bytes == 4 ? p[3] : 255;
    }
}

// Pixels one after another from raw or run-length coded data, independent of rows.
class TTgaPixelSource {
public:
    TTgaPixelSource(const std::vector<uint8_t>& data, int bytesPerPixel, bool runLength)
        : FData(data), FBytes(size_t(bytesPerPixel)), FRunLength(runLength) {}
    // The next pixel's bytes, or null once the data is used up.
    const uint8_t* Next()
    {
        // Run-length packets are read from the data as a whole, which is why a run can carry on
        // into the next row.
        if (!FRunLength) return Take();
        if (FLeft == 0) {
            if (FAt >= FData.size()) return nullptr;
            const uint8_t header = FData[FAt++];
            // The low 7 bits hold the count minus one: a header of 0x83 repeats the next pixel 4
            // times, and 0x02 is followed by 3 literal pixels.
            FLeft = (header & 0x7F) + 1;
            FRepeat = (header & 0x80) != 0;
            // A repeat packet whose pixel bytes are missing ends the data.
            if (FRepeat && !(FRun = Take())) return nullptr;
        }
        --FLeft;
        return FRepeat ? FRun : Take();
    }

private:
    const uint8_t* Take()
    {
        // FAt only ever advances by whole pixels that fit, so it never exceeds the size and the
        // subtraction cannot wrap.
        if (FData.size() - FAt < FBytes) return nullptr;
        const uint8_t* p = FData.data() + FAt;
        FAt += FBytes;
        return p;
    }
    // A reference: the source must not outlive the vector it reads.
    const std::vector<uint8_t>& FData;
    size_t FBytes;
    bool FRunLength;
    size_t FAt = 0;
    int FLeft = 0;
    bool FRepeat = false;
    const uint8_t* FRun = nullptr;
};

// The image ID: printable text up to the first zero.
std::string IdText(const uint8_t* p, size_t n)
{
    const auto* end = std::find(p, p + n, uint8_t(0));
    return std::string(reinterpret_cast<const char*>(p), size_t(end - p));
}

// The version 2 footer and, when it points at one inside the data, the extension area.
void ReadFooter(TStream& stream, int64_t dataStart, int64_t dataEnd, TIOParamsVals& params)
{
    // Anything shorter than the 18-byte header plus the footer cannot hold both.
    if (dataEnd - dataStart < 18 + kTgaFooterSize) return;
    uint8_t footer[kTgaFooterSize];
    stream.SetPosition(dataEnd - kTgaFooterSize);
    // The compare covers 18 bytes, the 17 signature characters and their terminating zero.
    if (!stream.ReadBuffer(footer, kTgaFooterSize) || std::memcmp(footer + 8, kTgaSignature, 18) != 0) return;
    const int64_t offset = IEGetLE32(footer);
    // The offset counts from the start of the image's data. The area must lie past the header and
    // end before the footer.
    if (offset < 18 || offset + kTgaExtensionSize > dataEnd - dataStart - kTgaFooterSize) return;
    uint8_t area[kTgaExtensionSize];
    stream.SetPosition(dataStart + offset);
    if (stream.ReadBuffer(area, kTgaExtensionSize) && IEGetLE16(area) >= kTgaExtensionSize)
        DecodeTgaExtension(area, params);
}

}  // namespace

void ReadTga(const TReadArgs& args)
{
    TStream& stream = args.Stream;
    TIEBitmap& bitmap = args.Bitmap;
    TIOParamsVals& params = args.Params;
    TProgressRec& progress = args.Progress;
    const int64_t dataStart = stream.Position();
    // A StreamSize of zero or less means the image runs to the end of the stream.
    const int64_t dataEnd = dataStart + (args.StreamSize > 0 ? args.StreamSize : stream.Remaining());

    uint8_t h[18];
    if (!stream.ReadBuffer(h, 18)) {
        progress.Abort();
        return;
    }
    const TTgaKind kind = KindOf(h[2]);
    const int mapType = h[1], mapFirst = IEGetLE16(h + 3), mapDepth = h[7];
    // Without a colour map its length field means nothing.
    const int mapLength = mapType == 1 ? IEGetLE16(h + 5) : 0;
    const int width = IEGetLE16(h + 12), height = IEGetLE16(h + 14), depth = h[16], descriptor = h[17];
    const bool mapDepthFits = mapDepth == 15 || mapDepth == 16 || mapDepth == 24 || mapDepth == 32;
    // Any colour map that is present must have a depth that DecodeColour can read, even when the
    // image does not use it.
    if (kind == tkNone || !DepthFits(kind, depth) || width == 0 || height == 0 || mapType > 1 ||
        (kind == tkMapped && (mapType != 1 || mapLength == 0 || !mapDepthFits)) ||
        (mapType == 1 && mapLength > 0 && !mapDepthFits)) {
        progress.Abort();
        return;
    }
    // h[0] is a byte, so 255 bytes always hold the ID.
    uint8_t id[255];
    if (!stream.ReadBuffer(id, h[0])) {
        progress.Abort();
        return;
    }
    // The colour map is read (or skipped) whatever the image type: it sits before the pixels.
    const int mapBytes = mapType == 1 ? (mapDepth + 7) / 8 : 0;
    std::vector<uint8_t> mapData(size_t(mapLength) * size_t(mapBytes));
    if (!stream.ReadBuffer(mapData.data(), int64_t(mapData.size()))) {
        progress.Abort();
        return;
    }
    const int64_t pixelStart = stream.Position();

    params.Width = width;
    params.Height = height;
    params.BitsPerSample = 8;
    // Mapped and grey images report one sample although the bitmap produced is always 24-bit.
    params.SamplesPerPixel = kind == tkTrueColour ? 3 : 1;
    params.DpiX = params.DpiY = IEDefaultDpi;
    params.TgaXPos = IEGetLE16(h + 8);
    params.TgaYPos = IEGetLE16(h + 10);
    params.TgaCompressed = (h[2] & 8) != 0;
    params.TgaGrayLevel = kind == tkGrey;
    params.TgaDescriptor = IdText(id, h[0]);
    params.FreeColorMap();
    // Every entry is decoded for the pixel lookup below, but at most 256 of them go into the
    // record's colour map.
    std::vector<TRGB> map(static_cast<size_t>(mapLength));
    for (int i = 0; i < mapLength; ++i) {
        uint8_t c[4];
        DecodeColour(mapData.data() + size_t(i) * size_t(mapBytes), mapBytes, c);
        map[size_t(i)] = CreateRGB(c[2], c[1], c[0]);
    }
    if (kind == tkMapped) params.SetColorMap(map.data(), std::min(mapLength, 256));
    ReadFooter(stream, dataStart, dataEnd, params);
    // A params-only read stops after the header, map and footer, before the size limit is checked
    // and before any pixel is read.
    if (args.ParamsOnly) return;

    if (!IEImageBytes(width, height, 24, params.MaxImageBytes)) {
        progress.Abort();
        return;
    }
    // ReadFooter moved the position to the end of the data, so this goes back to the pixels.
    stream.SetPosition(pixelStart);
    // A stated size beyond the stream must not size the buffer.
    std::vector<uint8_t> data(size_t(std::clamp<int64_t>(dataEnd - pixelStart, 0, stream.Remaining())));
    // A short or failed read shrinks the buffer to what arrived, and that is what makes pixels
    // past it stay black.
    data.resize(size_t(std::max<int64_t>(stream.Read(data.data(), int64_t(data.size())), 0)));

    const int alphaBits = descriptor & 15;
    // A mask is made only when the caller asks for one, the descriptor declares alpha bits and the
    // pixels actually carry an alpha byte.
    const bool hasAlpha = args.Mask && alphaBits > 0 && (depth == 32 || (kind == tkGrey && depth == 16));
    bitmap.Allocate(width, height, ipf24RGB);
    bitmap.Fill(0);
    std::unique_ptr<TIEBitmap> mask;
    if (hasAlpha) {
        mask = std::make_unique<TIEBitmap>();
        mask->Allocate(width, height, ipf8Gray);
        // Fully opaque, so pixels never reached by the data keep 255.
        mask->Fill(255);
    }
    // Descriptor bit 4 reverses columns and bit 5 puts the first row at the top; with both clear,
    // rows are stored bottom-up.
    const bool rightToLeft = descriptor & 0x10, topDown = descriptor & 0x20;
    const int bytesPerPixel = (depth + 7) / 8;
    TTgaPixelSource source(data, bytesPerPixel, (h[2] & 8) != 0);
    const double factor = 100.0 / height;
    bool ended = false;
    for (int r = 0; r < height && !ended; ++r) {
        if (progress.OnProgress) progress.Report(int(std::trunc(r * factor)));
        // An abort here returns before the mask is handed over, so args.Mask stays as it was.
        if (progress.Aborted()) return;
        const int y = topDown ? r : height - 1 - r;
        uint8_t* row = bitmap.ScanLine(y);
        uint8_t* alpha = mask ? mask->ScanLine(y) : nullptr;
        for (int i = 0; i < width; ++i) {
            const uint8_t* p = source.Next();
            if (!p) {
                ended = true;
                break;
            }
            const int x = rightToLeft ? width - 1 - i : i;
            uint8_t c[4] = {0, 0, 0, 255};
            if (kind == tkTrueColour) {
                DecodeColour(p, bytesPerPixel, c);
            } else if (kind == tkGrey) {
                c[0] = c[1] = c[2] = p[0];
                if (depth == 16) c[3] = p[1];
            } else {
                // Stored indexes start at mapFirst: with mapFirst 16, a stored 20 reads entry 4,
                // and anything below 16 or past the map stays black.
                const int index = (depth == 16 ? IEGetLE16(p) : p[0]) - mapFirst;
                if (index >= 0 && index < mapLength) {
                    const TRGB& m = map[size_t(index)];
                    c[0] = m.b, c[1] = m.g, c[2] = m.r;
                }
            }
            // c is blue, green, red, which is the byte order of the 24-bit rows.
            std::memcpy(row + 3 * x, c, 3);
            if (alpha) alpha[x] = c[3];
        }
    }
    if (mask) *args.Mask = std::move(mask);
}
