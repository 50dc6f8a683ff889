// ReadPxm: P1 to P6 into ipf1Bit (bitmaps) or ipf24RGB (greymaps and pixmaps).

#include "formats/core/checked_size.h"
#include "formats/pxm/pxm.h"
#include "formats/pxm/pxm_token.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct TPxmHeader {
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
};

// Reads tokens until magic, width, height and (except for bitmaps) the maximum are known.
bool ReadHeader(TPxmByteSource& source, TPxmHeader& header, std::vector<std::string>& comments) {
    int filled = 0;  // 0 magic, 1 width, 2 height, 3 maximum
    for (;;) {
        const std::string token = source.Token();
        if (token.empty()) return false;
        if (token[0] == '#') {
            comments.push_back(token.substr(1));
            continue;
        }
        if (filled == 0) {
            header.magic = token;
            if (token == "P1" || token == "P4") header.maxValue = 1;
            filled = 1;
        } else if (filled == 1) {
            header.width = PxmTokenValue(token);
            if (header.width != 0) filled = 2;
        } else if (filled == 2) {
            header.height = PxmTokenValue(token);
            if (header.height != 0) filled = 3;
            if (filled == 3 && header.maxValue == 1) return true;
        } else {
            header.maxValue = PxmTokenValue(token);
            return true;
        }
    }
}

// trunc(value / maximum × 255), low 8 bits; integer arithmetic keeps exact multiples exact.
inline uint8_t Scale(int64_t value, int maxValue) { return uint8_t((value * 255 / maxValue) & 0xFF); }

// Raw grey (1) or red, green, blue (3) samples of one or, above 255, two big-endian bytes,
// a file line at a time, made into colour triples.
class TRawSampleRows {
public:
    TRawSampleRows(const TPxmHeader& header, int samples)
        : FWidth(header.width), FSamples(samples), FMaxValue(header.maxValue),
          FSampleBytes(header.maxValue > 255 ? 2 : 1), FRowBytes(size_t(header.width) * samples * FSampleBytes) {
        for (int v = 0; v < 256; ++v) FLookup[v] = FMaxValue == 255 ? uint8_t(v) : Scale(v, FMaxValue);
    }
    size_t RowBytes() const { return FRowBytes; }
    // Red-green-blue bytes that are the file's own, so a reader asking that order takes the line as it is.
    bool Verbatim(TRowOrder order) const { return order == TRowOrder::Rgb && FSamples == 3 && FMaxValue == 255; }

    // The next count file lines; what is past the end of the file reads as zeros. Returns
    // whether every byte was there.
    bool ReadLines(TStream& stream, uint8_t* lines, int32_t count = 1) const {
        const int64_t bytes = int64_t(FRowBytes) * count;
        const int64_t got = std::max<int64_t>(stream.Read(lines, bytes), 0);
        std::memset(lines + got, 0, size_t(bytes - got));
        return got == bytes;
    }

    void Convert(const uint8_t* in, uint8_t* row, TRowOrder order) const {
        const int w = FWidth;
        const int first = order == TRowOrder::Rgb ? 0 : 2, last = 2 - first;
        if (FSampleBytes == 1 && FSamples == 3) {
            for (int x = 0; x < w; ++x, in += 3, row += 3) {
                row[first] = FLookup[in[0]];
                row[1] = FLookup[in[1]];
                row[last] = FLookup[in[2]];
            }
        } else if (FSampleBytes == 1) {
            for (int x = 0; x < w; ++x, row += 3) row[0] = row[1] = row[2] = FLookup[in[x]];
        } else {
            for (int x = 0; x < w; ++x, row += 3) {
                uint8_t rgb[3] = {};
                for (int s = 0; s < FSamples; ++s, in += 2) rgb[s] = Scale(in[0] << 8 | in[1], FMaxValue);
                if (FSamples == 1) rgb[1] = rgb[2] = rgb[0];
                row[first] = rgb[0];
                row[1] = rgb[1];
                row[last] = rgb[2];
            }
        }
    }

private:
    int FWidth, FSamples, FMaxValue, FSampleBytes;
    size_t FRowBytes;
    uint8_t FLookup[256];
};

// Raw greymaps and pixmaps row by row. A short raster ends in black rows, as in the bitmap.
class TPxmRowSource : public TRowSource {
public:
    TPxmRowSource(TStream& stream, const TPxmHeader& header)
        : FStream(stream), FRows(header, header.magic[1] == '6' ? 3 : 1), FWidth(header.width), FHeight(header.height) {}
    int32_t Width() const override { return FWidth; }
    int32_t Height() const override { return FHeight; }
    bool ProducesRgb() const override { return true; }
    // Whether the file's raster has run out; the rows since are black.
    bool Ended() const { return FEnded; }
    void Start(TRowOrder order) override {
        FOrder = order;
        if (!FRows.Verbatim(order)) FLine.resize(FRows.RowBytes());
    }
    bool ReadRows(uint8_t* rows, int32_t count) override {
        const size_t rowBytes = size_t(FWidth) * 3;
        if (FEnded) {
            std::memset(rows, 0, rowBytes * size_t(count));
        } else if (FLine.empty()) {
            // The file's bytes are the rows: read them all in one go, straight into place.
            FEnded = !FRows.ReadLines(FStream, rows, count);
        } else {
            for (int32_t i = 0; i < count; ++i, rows += rowBytes) {
                if (FEnded) {
                    std::memset(rows, 0, rowBytes);
                    continue;
                }
                FEnded = !FRows.ReadLines(FStream, FLine.data());
                FRows.Convert(FLine.data(), rows, FOrder);
            }
        }
        return true;
    }

private:
    TStream& FStream;
    TRawSampleRows FRows;
    int32_t FWidth, FHeight;
    TRowOrder FOrder = TRowOrder::Bgr;
    std::vector<uint8_t> FLine;
    bool FEnded = false;
};

class TPxmRasterReader {
public:
    TPxmRasterReader(TStream& stream, TPxmByteSource& source, TIEBitmap& bitmap, const TPxmHeader& header,
                     TProgressRec& progress)
        : FStream(stream), FSource(source), FBitmap(bitmap), FHeader(header), FProgress(progress),
          FFactor(100.0 / header.height) {}

    void Run() {
        switch (FHeader.magic[1]) {
            case '1': return ReadTextBits();
            case '2': return ReadTextSamples(1);
            case '3': return ReadTextSamples(3);
            case '4': return ReadRawBits();
            case '5':
            case '6': return ReadRawSamples();
        }
    }

private:
    void RowDone(int& count) {
        ++count;
        if (FProgress.OnProgress) FProgress.Report(int(std::trunc(count * FFactor)));
    }

    void ReadTextBits() {
        const int w = FHeader.width, h = FHeader.height;
        int count = 0;
        for (int y = 0; y < h; ++y) {
            uint8_t* row = FBitmap.ScanLine(y);
            for (int x = 0; x < w;) {
                const int b = FSource.Next();
                if (b < 0) return;
                if (b == '0') row[x >> 3] |= uint8_t(0x80 >> (x & 7)), ++x;
                else if (b == '1') row[x >> 3] &= uint8_t(~(0x80 >> (x & 7))), ++x;
            }
            if (y + 1 < h) RowDone(count);
        }
    }

    void ReadTextSamples(int samples) {
        const int w = FHeader.width, h = FHeader.height;
        int count = 0;
        for (int y = 0; y < h; ++y) {
            uint8_t* row = FBitmap.ScanLine(y);
            for (int x = 0; x < w; ++x) {
                uint8_t rgb[3];
                for (int s = 0; s < samples; ++s) {
                    const std::string token = FSource.Token();
                    if (token.empty()) return;
                    const int value = PxmTokenValue(token);
                    rgb[s] = Scale(value < 0 ? 0 : value, FHeader.maxValue);
                }
                if (samples == 1) rgb[1] = rgb[2] = rgb[0];
                row[3 * x] = rgb[2];
                row[3 * x + 1] = rgb[1];
                row[3 * x + 2] = rgb[0];
            }
            RowDone(count);
        }
    }

    void ReadRawBits() {
        FSource.Sync();
        const int bytes = (FHeader.width + 7) / 8;
        int count = 0;
        for (int y = 0; y < FHeader.height; ++y) {
            uint8_t* row = FBitmap.ScanLine(y);
            const int64_t got = std::max<int64_t>(FStream.Read(row, bytes), 0);
            // The file's 1 is black, the bitmap's 1 is white; bytes not in the file are white.
            std::memset(row + got, 0, size_t(bytes - got));
            for (int i = 0; i < bytes; ++i) row[i] = uint8_t(~row[i]);
            ClearPadding(row, bytes);
            RowDone(count);
        }
    }

    // Through the row reader of conversions, into the bitmap's own rows.
    void ReadRawSamples() {
        FSource.Sync();
        TPxmRowSource rows(FStream, FHeader);
        rows.Start(TRowOrder::Bgr);
        int count = 0;
        for (int y = 0; y < FHeader.height; ++y) {
            const bool inFile = !rows.Ended();
            rows.ReadRows(FBitmap.ScanLine(y), 1);
            ClearPadding(FBitmap.ScanLine(y), 3 * FHeader.width);
            if (inFile) RowDone(count);
        }
    }

    void ClearPadding(uint8_t* row, int used) { std::memset(row + used, 0, size_t(FBitmap.RowLen() - used)); }

    TStream& FStream;
    TPxmByteSource& FSource;
    TIEBitmap& FBitmap;
    const TPxmHeader& FHeader;
    TProgressRec& FProgress;
    double FFactor;
};

}  // namespace

namespace {

// Reads the header into params; the bits and raw flags describe the raster that follows.
bool ReadPxmHeader(TPxmByteSource& source, TIOParamsVals& params, TPxmHeader& header, bool& bits, bool& raw) {
    params.PxmComments.clear();
    if (!ReadHeader(source, header, params.PxmComments) || header.width <= 0 || header.height <= 0) return false;
    params.FreeColorMap();
    params.Width = header.width;
    params.Height = header.height;
    params.DpiX = params.DpiY = IEDefaultDpi;

    const std::string& m = header.magic;
    const bool known = m.size() == 2 && m[0] == 'P' && m[1] >= '1' && m[1] <= '6';
    bits = known && (m[1] == '1' || m[1] == '4');
    raw = known && m[1] >= '4';
    // Raw samples are one or two bytes; text samples may use any positive maximum.
    if (!known || header.maxValue <= 0 || (raw && header.maxValue > 65535)) return false;
    params.BitsPerSample = bits ? 1 : 8;
    params.SamplesPerPixel = m[1] == '3' || m[1] == '6' ? 3 : 1;
    return true;
}


}  // namespace

void ReadPxm(const TReadArgs& args) {
    TStream& stream = args.Stream;
    TIEBitmap& bitmap = args.Bitmap;
    TIOParamsVals& params = args.Params;
    TProgressRec& progress = args.Progress;
    TPxmByteSource source(stream);
    TPxmHeader header;
    bool bits = false, raw = false;
    if (!ReadPxmHeader(source, params, header, bits, raw)) {
        progress.Abort();
        return;
    }
    if (args.ParamsOnly) return;

    const TImagePixelFormat format = bits ? ipf1Bit : ipf24RGB;
    if (!IEImageBytes(header.width, header.height, int(IEBitsPerPixel[format]), params.MaxImageBytes)) {
        progress.Abort();
        return;
    }
    bitmap.Allocate(header.width, header.height, format);
    // Unread pixels: white bitmaps, black others. The raw readers write every row themselves.
    if (!raw) bitmap.Fill(bits ? 0xFF : 0x00);
    TPxmRasterReader(stream, source, bitmap, header, progress).Run();
}

std::unique_ptr<TRowSource> OpenPxmRows(TStream& stream, TIOParamsVals& params, TProgressRec& progress) {
    TPxmByteSource source(stream);
    TPxmHeader header;
    bool bits = false, raw = false;
    if (!ReadPxmHeader(source, params, header, bits, raw)) {
        progress.Abort();
        return nullptr;
    }
    if (bits || !raw || !IEImageBytes(header.width, header.height, 24, params.MaxImageBytes)) return nullptr;
    source.Sync();
    return std::make_unique<TPxmRowSource>(stream, header);
}
