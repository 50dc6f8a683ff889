// A 600 dpi A4 colour page (4960 x 7016, 104 MB) through the TWAIN session and the simulated
// source manager, by memory strips of 1 MiB and as one DIB, against memcpy of the same bytes
// into a bitmap (the floor: every byte must be copied once).

#include "formats/imageio/image_io.h"
#include "platform/twain/sim/twain_sim.h"
#include "scan/twain/twain_params.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kWidth = 4960, kHeight = 7016;
constexpr int kRowBytes = kWidth * 3;

TSimSource PageSource(bool memory)
{
    TSimSource s;
    s.ProductName = "Bench";
    TSimCapability mech;
    mech.ConType = TWON_ENUMERATION;
    mech.Items = {0, 2};
    s.Capabilities[ICAP_XFERMECH] = mech;
    TSimCapability type;
    type.Current = TWPT_RGB;
    s.Capabilities[ICAP_PIXELTYPE] = type;
    s.Capabilities[ICAP_PLANARCHUNKY] = TSimCapability{};
    s.ImageInfo.XResolution = s.ImageInfo.YResolution = DoubleToFix32(600);
    s.ImageInfo.ImageWidth = kWidth;
    s.ImageInfo.ImageLength = kHeight;
    s.ImageInfo.BitsPerPixel = 24;
    s.ImageInfo.SamplesPerPixel = 3;
    s.ImageInfo.PixelType = TWPT_RGB;
    if (memory) {
        const int rowsPerStrip = (1 << 20) / kRowBytes;
        s.SetupMem.Preferred = TW_UINT32(rowsPerStrip * kRowBytes);
        for (int y = 0; y < kHeight; y += rowsPerStrip) {
            TSimStrip strip;
            strip.Rows = TW_UINT32(std::min(rowsPerStrip, kHeight - y));
            strip.Return = y + rowsPerStrip >= kHeight ? TWRC_XFERDONE : TWRC_SUCCESS;
            strip.BytesPerRow = kRowBytes;
            strip.Columns = kWidth;
            strip.YOffset = TW_UINT32(y);
            strip.Data.assign(size_t(strip.Rows) * kRowBytes, uint8_t(y));
            s.Strips.push_back(std::move(strip));
        }
    } else {
        s.Dib = SimPackedDib(kWidth, kHeight, 24, 0x80);
    }
    return s;
}

void Scan(benchmark::State& state, bool memory)
{
    setenv("NUMERAK_TWAIN_DSM", NUMERAK_TWAIN_SIM_PATH, 1);
    TSimScript script;
    script.Sources = {PageSource(memory)};
    TImageIO io;
    TIETWainParams& params = io.ScannerParams();
    params.ShowSourceDialog = false;
    params.MemoryTransfer = memory;
    params.Caps.PixelTypes.SetCurrent(TWPT_RGB);
    for (auto _ : state) {
        state.PauseTiming();
        TwainSimReset(script);
        state.ResumeTiming();
        if (!io.ScanToImage()) state.SkipWithError("scan failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kRowBytes * kHeight);
}

void BM_ScanByMemoryStrips(benchmark::State& state) { Scan(state, true); }
void BM_ScanAsNativeDib(benchmark::State& state) { Scan(state, false); }

void BM_MemcpyFloor(benchmark::State& state)
{
    std::vector<uint8_t> source(size_t(kRowBytes) * kHeight, 0x80);
    TIEBitmap bitmap;
    bitmap.Allocate(kWidth, kHeight, ipf24RGB);
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) std::memcpy(bitmap.ScanLine(y), source.data() + size_t(y) * kRowBytes, kRowBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kRowBytes * kHeight);
}

}  // namespace

BENCHMARK(BM_ScanByMemoryStrips)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanAsNativeDib)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
