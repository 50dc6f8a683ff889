// Reading and writing an uncompressed 24-bit BMP of a 600 dpi A4 page through the BMP codec,
// against memcpy of the same byte count: the codec should cost little more than the copy.
// Files go to a folder under TMPDIR; point it at a real disk, not tmpfs.
#include "bench/core/photo_page.h"
#include "formats/bmp/bmp.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int32_t PageWidth = 4960, PageHeight = 7016;

// The page as a bitmap and as BMP bytes, with a folder for the file cases; made once.
struct TPage {
    TIEBitmap Bitmap;
    TIOParamsVals Params;
    std::vector<uint8_t> Bmp;
    fs::path Folder;

    TPage()
    {
        MakePhotoPage(Bitmap, PageWidth, PageHeight);
        TMemoryStream out;
        bool aborting = false;
        TProgressRec progress;
        progress.Aborting = &aborting;
        WriteBmp({out, Bitmap, Params, progress});
        Bmp = std::move(out.Bytes());
        std::string pattern = (fs::temp_directory_path() / "numerak-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        Folder = pattern;
        Write(Folder / "page.bmp");
    }
    ~TPage() { fs::remove_all(Folder); }

    // Plain write of the bytes, as a copying tool does it: no temporary file, no sync.
    void Write(const fs::path& name) const
    {
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, Bmp.data(), Bmp.size()) != ssize_t(Bmp.size())) std::abort();
        ::close(fd);
    }
};

TPage& Page()
{
    static TPage page;
    return page;
}

void Finish(benchmark::State& state, bool aborting)
{
    if (aborting) state.SkipWithError("the codec gave up");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Page().Bmp.size()));
}

TProgressRec Progress(bool& aborting)
{
    TProgressRec progress;
    progress.Aborting = &aborting;
    return progress;
}

void BM_Memcpy(benchmark::State& state)
{
    const std::vector<uint8_t>& source = Page().Bmp;
    std::vector<uint8_t> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }
    Finish(state, false);
}

// What any loader pays at least: a new page-sized bitmap and one copy into it.
void BM_MemcpyIntoNewBitmap(benchmark::State& state)
{
    const TIEBitmap& page = Page().Bitmap;
    const size_t bytes = size_t(page.RowLen()) * size_t(page.Height());
    for (auto _ : state) {
        TIEBitmap bitmap;
        bitmap.Allocate(page.Width(), page.Height(), ipf24RGB);
        std::memcpy(bitmap.ScanLine(page.Height() - 1), page.ScanLine(page.Height() - 1), bytes);
        benchmark::ClobberMemory();
    }
    Finish(state, false);
}

void BM_ReadBmpMemory(benchmark::State& state)
{
    TMemoryStream stream(Page().Bmp.data(), Page().Bmp.size());
    bool aborting = false;
    for (auto _ : state) {
        stream.SetPosition(0);
        TIEBitmap bitmap;
        TIOParamsVals params;
        TProgressRec progress = Progress(aborting);
        ReadBmp({stream, bitmap, params, progress, /*paramsOnly=*/false, stream.Size()});
        benchmark::DoNotOptimize(bitmap.ScanLine(0));
    }
    Finish(state, aborting);
}

void BM_ReadBmpFile(benchmark::State& state)
{
    const std::string name = (Page().Folder / "page.bmp").string();
    bool aborting = false;
    for (auto _ : state) {
        TFileReadStream stream(name);
        TIEBitmap bitmap;
        TIOParamsVals params;
        TProgressRec progress = Progress(aborting);
        ReadBmp({stream, bitmap, params, progress, /*paramsOnly=*/false, stream.Size()});
        benchmark::DoNotOptimize(bitmap.ScanLine(0));
    }
    Finish(state, aborting);
}

void BM_WriteBmpMemory(benchmark::State& state)
{
    TMemoryStream stream;
    stream.Bytes().reserve(Page().Bmp.size());
    bool aborting = false;
    for (auto _ : state) {
        stream.Clear();
        TProgressRec progress = Progress(aborting);
        WriteBmp({stream, Page().Bitmap, Page().Params, progress});
        benchmark::DoNotOptimize(stream.Memory());
    }
    Finish(state, aborting);
}

// The file as saving writes it: a temporary file, synced and renamed over the old one.
void BM_WriteBmpFile(benchmark::State& state)
{
    const std::string name = (Page().Folder / "out.bmp").string();
    bool aborting = false;
    for (auto _ : state) {
        TAtomicFileWriteStream stream(name);
        TProgressRec progress = Progress(aborting);
        WriteBmp({stream, Page().Bitmap, Page().Params, progress});
        if (!stream.Commit()) aborting = true;
    }
    Finish(state, aborting);
}

// The same bytes written plainly and atomically: the difference is the cost of the safe save.
void BM_PlainFileWrite(benchmark::State& state)
{
    const fs::path name = Page().Folder / "plain.bmp";
    for (auto _ : state) Page().Write(name);
    Finish(state, false);
}

void BM_AtomicFileWrite(benchmark::State& state)
{
    const std::string name = (Page().Folder / "atomic.bmp").string();
    bool failed = false;
    for (auto _ : state) {
        TAtomicFileWriteStream stream(name);
        failed |= !stream.WriteBuffer(Page().Bmp.data(), int64_t(Page().Bmp.size())) || !stream.Commit();
    }
    Finish(state, failed);
}

}  // namespace

// Off-CPU waits (page faults served by the host, the disk) are part of the cost: real time.
#define PAGE_BENCHMARK(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)
PAGE_BENCHMARK(BM_Memcpy);
PAGE_BENCHMARK(BM_MemcpyIntoNewBitmap);
PAGE_BENCHMARK(BM_ReadBmpMemory);
PAGE_BENCHMARK(BM_ReadBmpFile);
PAGE_BENCHMARK(BM_WriteBmpMemory);
PAGE_BENCHMARK(BM_WriteBmpFile);
PAGE_BENCHMARK(BM_PlainFileWrite);
PAGE_BENCHMARK(BM_AtomicFileWrite);
