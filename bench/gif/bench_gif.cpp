// GIF decoding of a 2480 × 3508 palette page, ours against giflib, on the same bytes in memory:
// the LZW decoder alone (DecodeGifLzw against DGifSlurp) and the whole read into 24-bit pixels
// (ReadGif against DGifSlurp and a colour-table lookup). Two pages: a scan (text strokes on a
// paper tone with sensor noise) and a photo (smooth colour fields with noise), both written by
// giflib with true LZW. The counters give the encoded sizes of our run-length encoder and of
// giflib's LZW for the same pixels.

#include "formats/gif/gif.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kWidth = 2480, kHeight = 3508;

struct TPage {
    std::vector<uint8_t> indexes;
    std::vector<GifColorType> palette;
    std::vector<uint8_t> lzwFile;  // written by giflib
};

// A scan: grey ramp palette, paper tone drifting down the page, noise, lines of dark strokes.
std::vector<uint8_t> ScanIndexes() {
    std::mt19937 random(1);
    std::vector<uint8_t> p(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int paper = 236 - y * 12 / kHeight;
            const int line = (y - 300) / 60, inLine = (y - 300) % 60;
            const bool ink = y >= 300 && line < 50 && inLine < 22 && x > 250 && x < 2230 &&
                             ((x / 9 + line * 7) % 13) < 8 && ((x * 31 + inLine * 17 + line) % 23) < 15;
            const int noise = int(random() % 5) - 2;
            p[size_t(y) * kWidth + x] = uint8_t(ink ? 20 + int(random() % 24) : paper + noise);
        }
    return p;
}

// A photo: smooth fields over a 256-colour palette, with noise.
std::vector<uint8_t> PhotoIndexes() {
    std::mt19937 random(2);
    std::vector<uint8_t> p(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double v = 128 + 60 * std::sin(x / 170.0) * std::cos(y / 230.0) + 50 * std::sin((x + y) / 410.0);
            p[size_t(y) * kWidth + x] = uint8_t(std::lround(v) + int(random() % 7) - 3);
        }
    return p;
}

int WriteToVector(GifFileType* gif, const GifByteType* bytes, int n) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + n);
    return n;
}

std::vector<uint8_t> GiflibEncode(const std::vector<uint8_t>& indexes, const std::vector<GifColorType>& palette) {
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
    ColorMapObject* map = GifMakeMapObject(256, palette.data());
    bool ok = gif && map && EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < kHeight; ++y)
        ok = EGifPutLine(gif, const_cast<uint8_t*>(indexes.data()) + size_t(y) * kWidth, kWidth) == GIF_OK;
    if (gif) EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    if (!ok) throw std::runtime_error("giflib could not encode the page");
    return out;
}

TPage MakePage(bool scan) {
    TPage page;
    page.indexes = scan ? ScanIndexes() : PhotoIndexes();
    page.palette.resize(256);
    for (int i = 0; i < 256; ++i) {
        page.palette[size_t(i)] = scan ? GifColorType{uint8_t(i), uint8_t(i), uint8_t(i)}
                                       : GifColorType{uint8_t(i), uint8_t(255 - i), uint8_t((i * 7) & 255)};
    }
    page.lzwFile = GiflibEncode(page.indexes, page.palette);
    return page;
}

const TPage& Page(bool scan) {
    static const TPage pages[2] = {MakePage(false), MakePage(true)};
    return pages[scan];
}

// Offset of the image data (minimum code size byte) in giflib's file: header, screen, global
// table, then the image descriptor with nothing before it.
constexpr size_t kImageDataOffset = 13 + 3 * 256 + 10;

struct TMemoryReader {
    const std::vector<uint8_t>* data;
    size_t at = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* bytes, int n) {
    auto* r = static_cast<TMemoryReader*>(gif->UserData);
    const int left = int(r->data->size() - r->at);
    n = n < left ? n : left;
    std::memcpy(bytes, r->data->data() + r->at, size_t(n));
    r->at += size_t(n);
    return n;
}

GifFileType* GiflibSlurp(const std::vector<uint8_t>& file, TMemoryReader& reader) {
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, ReadFromMemory, &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) throw std::runtime_error("giflib could not decode the page");
    return gif;
}

void PixelCounters(benchmark::State& state) {
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

void BM_OurLzwDecode(benchmark::State& state) {
    const TPage& page = Page(state.range(0));
    const size_t at = kImageDataOffset;
    TMemoryStream stream(page.lzwFile.data() + at, page.lzwFile.size() - at);
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight);
    for (auto _ : state) {
        stream.SetPosition(0);
        DecodeGifLzw(stream, kHeight, kWidth, pixels.data(), false);
        benchmark::DoNotOptimize(pixels.data());
    }
    if (pixels != page.indexes) state.SkipWithError("decoded pixels differ");
    PixelCounters(state);
}

void BM_GiflibLzwDecode(benchmark::State& state) {
    const TPage& page = Page(state.range(0));
    for (auto _ : state) {
        TMemoryReader reader{&page.lzwFile};
        GifFileType* gif = GiflibSlurp(page.lzwFile, reader);
        benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
        int error = 0;
        DGifCloseFile(gif, &error);
    }
    PixelCounters(state);
}

void BM_OurReadGif(benchmark::State& state) {
    const TPage& page = Page(state.range(0));
    IEGlobalLzwSlots().GifDecompressor = DecodeGifLzw;
    TMemoryStream stream(page.lzwFile.data(), page.lzwFile.size());
    TIEBitmap bitmap;
    for (auto _ : state) {
        TIOParamsVals params;
        params.SetDefaultParams();
        std::unique_ptr<TIEBitmap> mask;
        bool aborting = false;
        TProgressRec progress;
        progress.Aborting = &aborting;
        int count = 0;
        stream.SetPosition(0);
        count = ReadGif({stream, bitmap, params, progress, /*paramsOnly=*/false, 0, &mask});
        if (aborting) state.SkipWithError("ReadGif failed");
        benchmark::DoNotOptimize(bitmap.ScanLine(0));
    }
    PixelCounters(state);
}

// giflib's own read into 24-bit pixels: slurp, then look every index up in the colour table.
void BM_GiflibReadToRgb(benchmark::State& state) {
    const TPage& page = Page(state.range(0));
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    for (auto _ : state) {
        TMemoryReader reader{&page.lzwFile};
        GifFileType* gif = GiflibSlurp(page.lzwFile, reader);
        const GifColorType* colours = gif->SColorMap->Colors;
        const uint8_t* in = gif->SavedImages[0].RasterBits;
        for (size_t i = 0, n = size_t(kWidth) * kHeight; i < n; ++i) {
            rgb[3 * i] = colours[in[i]].Blue;
            rgb[3 * i + 1] = colours[in[i]].Green;
            rgb[3 * i + 2] = colours[in[i]].Red;
        }
        benchmark::DoNotOptimize(rgb.data());
        int error = 0;
        DGifCloseFile(gif, &error);
    }
    PixelCounters(state);
}

// Not a timing: the encoded sizes, as counters.
void BM_EncodedSize(benchmark::State& state) {
    const TPage& page = Page(state.range(0));
    size_t ours = 0;
    for (auto _ : state) {
        TMemoryStream stream;
        EncodeGifRunLength(stream, kHeight, kWidth, 8, page.indexes.data(), false);
        ours = size_t(stream.Size());
    }
    const double lzw = double(page.lzwFile.size() - kImageDataOffset - 1);
    state.counters["run_length_bytes"] = double(ours);
    state.counters["giflib_lzw_bytes"] = lzw;
    state.counters["size_ratio"] = double(ours) / lzw;
}

// Argument 1: the scan page, 0: the photo page.
BENCHMARK(BM_OurLzwDecode)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GiflibLzwDecode)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurReadGif)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GiflibReadToRgb)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodedSize)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
