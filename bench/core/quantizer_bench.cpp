// NeuQuant at 256 colours on a 300 dpi A4 colour page: learning the palette, and the whole
// reduction a palette writer does (learning, then mapping every pixel).
#include "bench/core/photo_page.h"
#include "formats/quantizer/quantizer.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

TIEBitmap& Page()
{
    static TIEBitmap page;
    if (page.Empty()) MakePhotoPage(page, 2480, 3508);
    return page;
}

void BM_NeuQuantPalette(benchmark::State& state)
{
    TRGB palette[256];
    for (auto _ : state) {
        TIEQuantizer quantizer(Page(), palette, 256);
        benchmark::DoNotOptimize(palette);
    }
}

void BM_NeuQuantPalette_MapPage(benchmark::State& state)
{
    TIEBitmap& page = Page();
    TRGB palette[256];
    std::vector<uint8_t> indexes(size_t(page.Width()));
    for (auto _ : state) {
        TIEQuantizer quantizer(page, palette, 256);
        for (int32_t y = 0; y < page.Height(); ++y) {
            quantizer.MapRow(reinterpret_cast<const TRGB*>(page.ScanLine(y)), page.Width(), indexes.data());
            benchmark::DoNotOptimize(indexes.data());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * page.Width() * page.Height());
}

}  // namespace

BENCHMARK(BM_NeuQuantPalette)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NeuQuantPalette_MapPage)->Unit(benchmark::kMillisecond)->UseRealTime();
