// WritePxm: P4, P5 or P6 chosen from the bitmap and BitsPerSample × SamplesPerPixel.

#include "formats/core/write_check_stream.h"
#include "formats/pxm/pxm.h"

#include "formats/core/two_colour.h"

#include <algorithm>
#include <memory>
#include <cmath>
#include <string>
#include <vector>

namespace {

// A line break inside a comment would end it and turn the rest into header tokens, so each
// piece between breaks becomes a comment line of its own.
void AppendComment(std::string& header, const std::string& line) {
    size_t at = 0;
    do {
        const size_t end = std::min(line.find_first_of("\r\n", at), line.size());
        header += "\n# " + line.substr(at, end - at) + "\n";
        at = end + (line.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    } while (at < line.size());
}

std::string PxmHeader(char kind, const TIOParamsVals& params, int width, int height) {
    std::string header = std::string("P") + kind + " ";
    for (const std::string& line : params.PxmComments) AppendComment(header, line);
    header += std::to_string(width) + " " + std::to_string(height);
    if (kind != '4') header += " 255";
    return header + "\n";
}

// What the record asks for instead of a pixmap: a bitmap (P4), or a greymap (P5) when every
// pixel is grey.
bool AsksOneBit(const TIOParamsVals& params) { return params.BitsPerSample == 1 && params.SamplesPerPixel == 1; }
bool AsksOneGreySample(const TIOParamsVals& params) {
    return params.BitsPerSample == 8 && params.SamplesPerPixel == 1;
}

// P6 rows: red, green, blue, as rows of that order already are.
class TPixmapRowSink : public TRowSink {
public:
    TPixmapRowSink(TStream& stream, const TIOParamsVals& params, int32_t width, int32_t height, TProgressRec& progress)
        : FStream(stream), FProgress(progress), FWidth(width), FFactor(100.0 / height) {
        const std::string header = PxmHeader('6', params, width, height);
        FStream.Write(header.data(), int64_t(header.size()));
    }
    bool AcceptsRgb() const override { return true; }
    void Start(TRowOrder order) override {
        if (order == TRowOrder::Bgr) FLine.resize(size_t(FWidth) * 3);
    }
    bool WriteRow(const uint8_t* row) override {
        const int64_t bytes = int64_t(FWidth) * 3;
        if (!FLine.empty()) {
            uint8_t* out = FLine.data();
            for (int x = 0; x < FWidth; ++x, row += 3, out += 3) {
                out[0] = row[2];
                out[1] = row[1];
                out[2] = row[0];
            }
            row = FLine.data();
        }
        FStream.Write(row, bytes);
        if (FProgress.OnProgress) FProgress.Report(int(std::trunc(++FRows * FFactor)));
        return !FStream.Failed();
    }
    bool Finish() override {
        if (FStream.Failed()) FProgress.Abort();
        return !FStream.Failed();
    }

private:
    TWriteCheckStream FStream;
    TProgressRec& FProgress;
    int32_t FWidth;
    double FFactor;
    int FRows = 0;
    std::vector<uint8_t> FLine;
};

}  // namespace

std::unique_ptr<TRowSink> CreatePxmRows(TStream& stream, TIOParamsVals& params, int32_t width, int32_t height,
                                        TProgressRec& progress) {
    // One bit needs 1-bit rows; one grey sample depends on whether every pixel is grey.
    if (width <= 0 || height <= 0 || AsksOneBit(params) || AsksOneGreySample(params)) return nullptr;
    return std::make_unique<TPixmapRowSink>(stream, params, width, height, progress);
}

void WritePxm(const TWriteArgs& args) {
    const TIEBitmap& bitmap = args.Bitmap;
    TIOParamsVals& params = args.Params;
    TProgressRec& progress = args.Progress;
    if (bitmap.Empty()) {
        progress.Abort();
        return;
    }
    const bool bits = AsksOneBit(params) || bitmap.PixelFormat() == ipf1Bit;

    // Work on a copy when the bitmap is not in the form the kind needs.
    TIEBitmap copy;
    const TIEBitmap* source = &IEWorkingCopy(bitmap, bits ? ipf1Bit : ipf24RGB, copy);
    // 8 x 1 is also what every palette file loads as: a colour image keeps its colours in a
    // pixmap rather than being flattened to grey.
    const bool grey = !bits && AsksOneGreySample(params) && IEIsGreyImage(*source);
    const int w = source->Width(), h = source->Height();
    if (!bits && !grey) {
        TPixmapRowSink pixmap(args.Stream, params, w, h, progress);
        pixmap.Start(TRowOrder::Bgr);
        for (int y = 0; y < h; ++y) pixmap.WriteRow(source->ScanLine(y));
        pixmap.Finish();
        return;
    }

    TWriteCheckStream stream(args.Stream);
    const std::string header = PxmHeader(bits ? '4' : '5', params, w, h);
    stream.Write(header.data(), int64_t(header.size()));
    const int rowBytes = bits ? (w + 7) / 8 : w;
    std::vector<uint8_t> line(static_cast<size_t>(rowBytes));
    const double factor = 100.0 / h;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = source->ScanLine(y);
        if (bits) {
            for (int i = 0; i < rowBytes; ++i) line[size_t(i)] = uint8_t(~row[i]);
            if (w % 8) line[size_t(rowBytes - 1)] &= uint8_t(0xFF << (8 - w % 8));  // clean padding bits
        } else {
            for (int x = 0; x < w; ++x) line[size_t(x)] = uint8_t(IELuminance(TRGB{row[3 * x], row[3 * x + 1], row[3 * x + 2]}));
        }
        stream.Write(line.data(), rowBytes);
        if (progress.OnProgress) progress.Report(int(std::trunc((y + 1) * factor)));
    }
    if (stream.Failed()) progress.Abort();
}
