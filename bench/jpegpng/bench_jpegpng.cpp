// Our JPEG and PNG codecs against libjpeg and libpng driven directly from memory with the same
// settings, on a 2480 × 3508 colour page: the difference is what our wrapper costs.
#include "formats/jpeg/jpeg.h"
#include "formats/png/png.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <jpeglib.h>
#include <png.h>
#include <vector>

namespace {

// The same 2480 × 3508 size is given straight to libjpeg and libpng, and LibjpegDecodeJpeg sizes
// its output buffer and its row offsets from it rather than from the decoded header.
constexpr int PageWidth = 2480, PageHeight = 3508;

// Smooth shading with fine texture, like a photograph: neither flat nor noise.
const TIEBitmap& Page()
{
    // Built on the first call only and then kept, so every benchmark sees identical pixels and
    // none of them pays for generating the page.
    static TIEBitmap page;
    if (page.Empty()) {
        TIEBitmap& b = page;
        b.Allocate(PageWidth, PageHeight, ipf24RGB);
        uint32_t seed = 7;
        for (int y = 0; y < PageHeight; ++y) {
            uint8_t* row = b.ScanLine(y);
            for (int x = 0; x < PageWidth; ++x) {
                // A fixed-seed linear congruential step keeps the grain the same on every run; the
                // top four bits minus 8 give grain from -8 to 7.
                seed = seed * 1664525u + 1013904223u;
                const int grain = int(seed >> 28) - 8;
                const double u = x / 180.0, v = y / 240.0;
                // The library benchmarks declare these rows as BGR (JCS_EXT_BGR, png_set_bgr), so
                // to them the first byte of each pixel is blue.
                row[3 * x] = uint8_t(std::clamp(128 + 90 * std::sin(u + 0.7 * v) + grain, 0.0, 255.0));
                row[3 * x + 1] = uint8_t(std::clamp(128 + 80 * std::cos(0.5 * u - v) + grain, 0.0, 255.0));
                row[3 * x + 2] = uint8_t(std::clamp(120 + 100 * std::sin(0.3 * u * v) + grain, 0.0, 255.0));
            }
        }
    }
    return page;
}

void JpegSettings(TIOParamsVals& params)
{
    // Must stay in step with LibjpegEncodeJpeg, which sets quality 80, JDCT_ISLOW and 300 dots per
    // inch (density unit 1); otherwise the two encoders produce different work.
    params.JpegQuality = 80;
    params.JpegDctMethod = 0;
    params.DpiX = params.DpiY = 300;
}

const std::vector<uint8_t>& PageJpeg()
{
    // A function-local static, so this lambda encodes the page once on first use, and both
    // decoders read exactly these bytes.
    static std::vector<uint8_t> bytes = [] {
        TMemoryStream stream;
        TIEBitmap page;
        page.Assign(Page());
        TIOParamsVals params;
        JpegSettings(params);
        bool aborting = false;
        TProgressRec progress;
        progress.Aborting = &aborting;
        WriteJpeg({stream, page, params, progress});
        return stream.Bytes();
    }();
    return bytes;
}

void OursDecodeJpeg(benchmark::State& state)
{
    const std::vector<uint8_t>& file = PageJpeg();
    TIEBitmap bitmap;
    for (auto _ : state) {
        // The stream is rebuilt each iteration so that decoding starts at byte 0 of the file; the
        // bitmap lives outside the loop and is reused.
        TMemoryStream stream(file.data(), file.size());
        TIOParamsVals params;
        bool aborting = false;
        TProgressRec progress;
        progress.Aborting = &aborting;
        ReadJpeg({stream, bitmap, params, progress});
        if (aborting) state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(bitmap.ScanLine(0));
    }
}

void LibjpegDecodeJpeg(benchmark::State& state)
{
    const std::vector<uint8_t>& file = PageJpeg();
    // Allocated once, so only decoding is timed; each scanline lands at output_scanline ×
    // PageWidth × 3.
    std::vector<uint8_t> pixels(size_t(PageWidth) * 3 * PageHeight);
    for (auto _ : state) {
        jpeg_decompress_struct info{};
        jpeg_error_mgr error{};
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, file.data(), file.size());
        jpeg_read_header(&info, TRUE);
        // Set after jpeg_read_header and before jpeg_start_decompress, since libjpeg fixes its
        // output format at start.
        info.out_color_space = JCS_EXT_BGR;
        info.dct_method = JDCT_ISLOW;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = pixels.data() + size_t(info.output_scanline) * PageWidth * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void OursEncodeJpeg(benchmark::State& state)
{
    TIEBitmap page;
    // The copy is taken before the loop, so only the encoding is measured.
    page.Assign(Page());
    for (auto _ : state) {
        TMemoryStream stream;
        TIOParamsVals params;
        JpegSettings(params);
        bool aborting = false;
        TProgressRec progress;
        progress.Aborting = &aborting;
        WriteJpeg({stream, page, params, progress});
        benchmark::DoNotOptimize(stream.Memory());
    }
}

void LibjpegEncodeJpeg(benchmark::State& state)
{
    const TIEBitmap& page = Page();
    for (auto _ : state) {
        jpeg_compress_struct info{};
        jpeg_error_mgr error{};
        info.err = jpeg_std_error(&error);
        jpeg_create_compress(&info);
        unsigned char* out = nullptr;
        unsigned long size = 0;
        // With out null, libjpeg allocates the buffer itself with malloc, which is why it is
        // released with std::free after the struct is destroyed.
        jpeg_mem_dest(&info, &out, &size);
        info.image_width = PageWidth;
        info.image_height = PageHeight;
        info.input_components = 3;
        info.in_color_space = JCS_EXT_BGR;
        // jpeg_set_defaults depends on in_color_space, so it has to follow that line, and the
        // density, DCT and quality settings have to follow it or they would be reset.
        jpeg_set_defaults(&info);
        info.density_unit = 1;
        info.X_density = info.Y_density = 300;
        info.dct_method = JDCT_ISLOW;
        jpeg_set_quality(&info, 80, TRUE);
        jpeg_start_compress(&info, TRUE);
        for (int y = 0; y < PageHeight; ++y) {
            // jpeg_write_scanlines takes non-const rows, but it only reads from them.
            JSAMPROW row = const_cast<JSAMPROW>(page.ScanLine(y));
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
}

void OursWritePng(benchmark::State& state)
{
    TIEBitmap page;
    page.Assign(Page());
    for (auto _ : state) {
        TMemoryStream stream;
        TIOParamsVals params;
        // Matched by LibpngWritePng's compression level 5 and PNG_FILTER_NONE.
        params.PngCompression = 5;
        params.PngFilter = 0;
        bool aborting = false;
        TProgressRec progress;
        progress.Aborting = &aborting;
        WritePng({stream, page, params, progress});
        benchmark::DoNotOptimize(stream.Memory());
    }
}

void AppendToVector(png_structp png, png_bytep data, png_size_t length)
{
    // The io pointer is the vector passed to png_set_write_fn, so each chunk of output is appended
    // to that iteration's buffer.
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void LibpngWritePng(benchmark::State& state)
{
    const TIEBitmap& page = Page();
    for (auto _ : state) {
        std::vector<uint8_t> out;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_write_fn(png, &out, AppendToVector, nullptr);
        png_set_IHDR(png, info, PageWidth, PageHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_compression_level(png, 5);
        png_write_info(png, info);
        // Set after png_write_info, as libpng's own example does for write transformations; the
        // rows are then read as B, G, R.
        png_set_bgr(png);
        for (int y = 0; y < PageHeight; ++y)
            png_write_row(png, page.ScanLine(y));
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        benchmark::DoNotOptimize(out.data());
    }
}

}  // namespace

// Without UseRealTime, Google Benchmark chooses iteration counts from CPU time.
BENCHMARK(OursDecodeJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(LibjpegDecodeJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(OursEncodeJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(LibjpegEncodeJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(OursWritePng)->Unit(benchmark::kMillisecond);
BENCHMARK(LibpngWritePng)->Unit(benchmark::kMillisecond);
