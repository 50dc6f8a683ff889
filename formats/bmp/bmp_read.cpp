#include "formats/bmp/bmp.h"

#include "formats/bmp/bmp_rle.h"
#include "formats/core/checked_size.h"
#include "formats/core/row_bits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t BiRgb = 0, BiRle8 = 1, BiRle4 = 2, BiBitFields = 3;

struct THeader {
    int64_t Width = 0, Height = 0;
    int BitCount = 0;
    uint32_t Compression = BiRgb;
    uint32_t ImageSize = 0;
    uint32_t Masks[3] = {};
    // Pixel data cannot start before this: the headers, masks and the palette the header declares.
    int64_t FirstPixelOffset = 0;
};

// Pixels per metre to dots per inch, rounding half to even; 0 or less gives the default.
int DpiFromPpm(int32_t ppm)
{
    const int dpi = int(std::nearbyint(double(ppm) / 100.0 * 2.54));
    return dpi > 0 ? dpi : IEDefaultDpi;
}

// One colour field of a 16- or 32-bit pixel: the lowest run of set bits of its mask, brought to
// 8 bits by dropping low bits or shifting up (no bit replication: 5-bit white reads as 248).
class TBitField {
public:
    explicit TBitField(uint32_t mask)
    {
        if (!mask) return;
        while (!((mask >> FShift) & 1)) ++FShift;
        while (FShift + FWidth < 32 && ((mask >> (FShift + FWidth)) & 1)) ++FWidth;
    }
    uint8_t operator()(uint32_t v) const
    {
        if (!FWidth) return 0;
        const uint32_t field = (v >> FShift) & (FWidth >= 32 ? ~0u : (1u << FWidth) - 1);
        return uint8_t(FWidth >= 8 ? field >> (FWidth - 8) : field << (8 - FWidth));
    }

private:
    int FShift = 0, FWidth = 0;
};

bool Supported(const THeader& h)
{
    switch (h.BitCount) {
    case 1: return h.Compression == BiRgb;
    case 4: return h.Compression == BiRgb || h.Compression == BiRle4;
    case 8: return h.Compression == BiRgb || h.Compression == BiRle8;
    // Embedded JPEG or PNG data (4, 5) and the like are not pixels.
    case 16: case 24: case 32: return h.Compression == BiRgb || h.Compression == BiBitFields;
    default: return false;
    }
}

class TBmpReader {
public:
    TBmpReader(TStream& s, TIEBitmap& b, TProgressRec& pr, TIOParamsVals& p) : S(s), B(b), Pr(pr), P(p) {}

    void Read(int64_t dataSize, bool paramsOnly)
    {
        const int64_t start = S.Position();
        uint8_t file[14];
        if (!S.ReadBuffer(file, 14) || file[0] != 'B' || file[1] != 'M') return Pr.Abort();
        const uint32_t fileSize = IEGetLE32(file + 2), pixelOffset = IEGetLE32(file + 10);
        if (fileSize != 0 && dataSize <= 0) dataSize = fileSize;

        uint8_t sizeField[4];
        if (!S.ReadBuffer(sizeField, 4)) return Pr.Abort();
        S.Seek(-4, soCurrent);
        const uint32_t headerSize = IEGetLE32(sizeField);
        P.FreeColorMap();
        THeader h;
        if (headerSize == 12) {
            if (!ReadCoreHeader(h)) return Pr.Abort();
        } else if (!ReadInfoHeader(h, headerSize)) {
            return Pr.Abort();
        }
        if (h.Compression == BiRle8 || h.Compression == BiRle4) P.BmpCompression = 1;
        else if (h.Compression == BiRgb || h.Compression == BiBitFields) P.BmpCompression = 0;

        // An offset back into the headers or the declared palette cannot be right: such a file
        // reads as if it had none, with the pixels after the palette.
        if (pixelOffset != 0 && pixelOffset >= h.FirstPixelOffset) S.SetPosition(start + pixelOffset);
        int64_t dataLength = dataSize > 0 ? dataSize - (S.Position() - start) : h.ImageSize;
        dataLength = std::clamp<int64_t>(dataLength > 0 ? dataLength : S.Remaining(), 0, S.Remaining());

        static const int Samples[][3] = {{1, 1, 1}, {4, 4, 1}, {8, 8, 1}, {16, 5, 3}, {24, 8, 3}, {32, 8, 3}};
        for (const auto& s : Samples)
            if (s[0] == h.BitCount) { P.BitsPerSample = s[1]; P.SamplesPerPixel = s[2]; }
        P.Width = int(h.Width);
        P.Height = int(std::abs(h.Height));
        if (paramsOnly) return;

        const bool topDown = h.Height < 0;
        const int64_t height = std::abs(h.Height);
        const TImagePixelFormat format = h.BitCount == 1 ? ipf1Bit : ipf24RGB;
        const int64_t stride = IERowLen(h.Width, uint32_t(h.BitCount));
        const bool compressed = h.Compression == BiRle8 || h.Compression == BiRle4;
        // Uncompressed rows must be in the stream (the last row's padding may be missing).
        const auto fileBytes = IECheckedMul(stride, height - 1);
        if (!Supported(h) || !IEImageBytes(h.Width, height, int(IEBitsPerPixel[format]), P.MaxImageBytes) ||
            h.Width > INT32_MAX || height > INT32_MAX ||
            (!compressed && (!fileBytes || *fileBytes + (h.Width * h.BitCount + 7) / 8 > S.Remaining())) ||
            (compressed && dataLength == 0))
            return Pr.Abort();

        B.Allocate(int32_t(h.Width), int32_t(height), format);
        if (compressed) {
            B.Fill(0);  // pixels that the runs skip stay black
            std::vector<uint8_t> data(static_cast<size_t>(dataLength));
            data.resize(size_t(S.Read(data.data(), dataLength)));
            if (h.Compression == BiRle8) DecodeRle8(data.data(), data.size(), B, P.ColorMap, topDown, Pr);
            else DecodeRle4(data.data(), data.size(), B, P.ColorMap, topDown, Pr);
            return;
        }
        ReadRows(h, stride, topDown);
    }

private:
    bool ReadCoreHeader(THeader& h)
    {
        uint8_t core[12];
        if (!S.ReadBuffer(core, 12)) return false;
        P.BmpVersion = 2;
        h.Width = IEGetLE16(core + 4);
        h.Height = IEGetLE16(core + 6);
        h.BitCount = IEGetLE16(core + 10);
        P.DpiX = P.DpiY = IEDefaultDpi;
        h.FirstPixelOffset = 14 + 12;  // short palettes occur: the offset may point into 2^bits entries
        if (h.BitCount <= 8) {
            const int count = 1 << h.BitCount;
            std::vector<uint8_t> entries(size_t(count) * 3);
            if (!S.ReadBuffer(entries.data(), int64_t(entries.size()))) return false;
            P.SetColorMap(reinterpret_cast<const TRGB*>(entries.data()), count);
        }
        return true;
    }

    bool ReadInfoHeader(THeader& h, uint32_t headerSize)
    {
        uint8_t info[64] = {};
        if (!S.ReadBuffer(info, std::min<int64_t>(headerSize, 64))) return false;
        if (headerSize > 64) S.Seek(int64_t(headerSize) - 64, soCurrent);
        P.BmpVersion = headerSize == 40 ? 1 : headerSize == 64 ? 3 : 0;
        h.Width = int32_t(IEGetLE32(info + 4));
        h.Height = int32_t(IEGetLE32(info + 8));
        h.BitCount = IEGetLE16(info + 14);
        h.Compression = IEGetLE32(info + 16);
        h.ImageSize = IEGetLE32(info + 20);
        P.DpiX = DpiFromPpm(int32_t(IEGetLE32(info + 24)));
        P.DpiY = DpiFromPpm(int32_t(IEGetLE32(info + 28)));
        if (h.Width <= 0 || h.Height == 0 || h.Height == INT32_MIN) return false;
        const uint32_t declared = IEGetLE32(info + 32);
        uint32_t used = declared > 256 ? 0 : declared;
        if (used == 0 && h.BitCount <= 8) used = 1u << h.BitCount;
        // Headers from 52 bytes on carry the masks themselves (not the OS/2 64-byte form); after
        // a shorter header they come next, before the palette.
        int64_t maskBytes = 0;
        if (h.Compression == BiBitFields) {
            if (headerSize >= 52 && headerSize != 64) {
                for (int i = 0; i < 3; ++i) h.Masks[i] = IEGetLE32(info + 40 + 4 * i);
            } else {
                uint8_t masks[12];
                if (!S.ReadBuffer(masks, 12)) return false;
                for (int i = 0; i < 3; ++i) h.Masks[i] = IEGetLE32(masks + 4 * i);
                maskBytes = 12;
            }
        }
        // Only palette images need their declared palette; others may announce one they lack.
        const bool needsPalette = h.BitCount <= 8 && declared == used;
        h.FirstPixelOffset = 14 + int64_t(headerSize) + maskBytes + (needsPalette ? 4 * int64_t(declared) : 0);
        if (used) {
            std::vector<uint8_t> entries(size_t(used) * 4);
            if (!S.ReadBuffer(entries.data(), int64_t(entries.size()))) return false;
            std::vector<TRGB> colors(used);
            for (uint32_t i = 0; i < used; ++i) colors[i] = TRGB{entries[i * 4], entries[i * 4 + 1], entries[i * 4 + 2]};
            P.SetColorMap(colors.data(), int(used));
        }
        return true;
    }

    // Reports before each row and stops once aborted; false means stop.
    bool BeforeRow(int64_t done, int64_t height)
    {
        Pr.Report(int(std::trunc(double(done) * (100.0 / double(height)))));
        return !Pr.Aborted();
    }

    // The last row may lack its padding: whatever is missing reads as zeros.
    void ReadRow(uint8_t* out, int64_t stride)
    {
        const int64_t n = S.Read(out, stride);
        if (n < stride) std::memset(out + n, 0, size_t(stride - n));
    }

    TRGB PaletteColor(unsigned index) const { return index < P.ColorMap.size() ? P.ColorMap[index] : TRGB{}; }

    void ReadRows(const THeader& h, int64_t stride, bool topDown)
    {
        const int32_t width = B.Width(), height = B.Height();
        auto rowOf = [&](int32_t fileRow) { return topDown ? fileRow : height - 1 - fileRow; };
        std::vector<uint8_t> row;
        if (h.BitCount == 8) {
            // The whole block at once; the size check above bounds it by the stream.
            row.assign(size_t(stride) * size_t(height), 0);
            S.Read(row.data(), int64_t(row.size()));
        } else if (h.BitCount != 1 && h.BitCount != 24) {
            row.resize(size_t(stride));
        }
        // Without bit fields: 5-5-5 for 16 bits, blue, green, red bytes for 32.
        const bool fields = h.Compression == BiBitFields;
        static const uint32_t Default16[3] = {0x7C00, 0x03E0, 0x001F}, Default32[3] = {0xFF0000, 0xFF00, 0xFF};
        const uint32_t* masks = fields ? h.Masks : h.BitCount == 16 ? Default16 : Default32;
        const TBitField red(masks[0]), green(masks[1]), blue(masks[2]);
        for (int32_t i = 0; i < height; ++i) {
            if (!BeforeRow(i, height)) return;
            uint8_t* out = B.ScanLine(rowOf(i));
            TRGB* rgb = reinterpret_cast<TRGB*>(out);
            switch (h.BitCount) {
            case 1:
            case 24:
                // Same stride in the file and the bitmap: straight into the row.
                ReadRow(out, stride);
                break;
            case 4:
                ReadRow(row.data(), stride);
                for (int32_t x = 0; x < width; ++x) rgb[x] = PaletteColor(IEGetNibble(row.data(), x));
                break;
            case 8: {
                const uint8_t* in = row.data() + size_t(i) * size_t(stride);
                for (int32_t x = 0; x < width; ++x) rgb[x] = PaletteColor(in[x]);
                break;
            }
            case 16:
                ReadRow(row.data(), stride);
                for (int32_t x = 0; x < width; ++x) {
                    const uint32_t v = IEGetLE16(row.data() + 2 * x);
                    rgb[x] = TRGB{blue(v), green(v), red(v)};
                }
                break;
            case 32:
                ReadRow(row.data(), stride);
                if (!fields) {
                    for (int32_t x = 0; x < width; ++x) rgb[x] = TRGB{row[4 * x], row[4 * x + 1], row[4 * x + 2]};
                    break;
                }
                for (int32_t x = 0; x < width; ++x) {
                    const uint32_t v = IEGetLE32(row.data() + 4 * x);
                    rgb[x] = TRGB{blue(v), green(v), red(v)};
                }
                break;
            }
        }
        // A (white, black) palette stores white as 0: flip so that a set bit is white.
        if (h.BitCount == 1 && P.ColorMapCount == 2 && P.ColorMap[0] == CreateRGB(255, 255, 255) &&
            P.ColorMap[1] == CreateRGB(0, 0, 0)) {
            for (int32_t y = 0; y < height; ++y) IEInvertBytes(B.ScanLine(y), B.ScanLine(y), size_t(B.RowLen()));
        }
    }

    TStream& S;
    TIEBitmap& B;
    TProgressRec& Pr;
    TIOParamsVals& P;
};

}  // namespace

void ReadBmp(const TReadArgs& a)
{
    TBmpReader(a.Stream, a.Bitmap, a.Progress, a.Params).Read(a.StreamSize, a.ParamsOnly);
}
