/*
 * Allocates, reshapes, copies and frees the pixel storage of TIEBitmap, holding its pixels either
 * in a heap block or in a mapped temporary file. Allocate picks the storage from the byte size and
 * MinFileSize, and ScanLine hides the row order that differs between the two stores. Resize,
 * Assign and AlphaChannel build a second bitmap and copy rows through ScanLine, so they work
 * across both stores. An alpha plane is itself a TIEBitmap that takes its owner's storage and
 * follows its resizes.
 */
#include "formats/core/ie_bitmap.h"

#include "formats/core/checked_size.h"
#include "formats/core/huge_pages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <string>
#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace {

// Half of the physical memory free at creation; 32 MiB when the figure is unknown.
// Asked once per process: scratch bitmaps are made by the thousand and must not each pay for
// a system call.
int64_t DefaultMinFileSize()
{
    static const int64_t size = [] {
        struct sysinfo info{};
        int64_t avail = 0;
        // sysinfo counts freeram in units of mem_unit bytes, so the product is in bytes; a failed
        // call or a zero figure falls back to 32 MiB.
        if (::sysinfo(&info) == 0) avail = int64_t(info.freeram) * info.mem_unit;
        return avail > 0 ? avail / 2 : int64_t(33554432);
    }();
    return size;
}

}  // namespace

// An unlinked temporary file mapped whole: the pixels stay pageable to disk, and nothing is
// left behind if the process dies.
struct TIEBitmap::TMapping {
    void* Address = MAP_FAILED;
    size_t Size = 0;

    // Returns null on any failure, and Allocate then falls back to the heap. The descriptor is
    // closed before returning because the mapping alone keeps the unlinked file alive.
    static std::unique_ptr<TMapping> Create(size_t size)
    {
        const char* dir = std::getenv("TMPDIR");
        std::string name = std::string(dir && *dir ? dir : "/tmp") + "/numerak-bitmap-XXXXXX";
        int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) return nullptr;
        ::unlink(name.c_str());
        std::unique_ptr<TMapping> m;
        if (::ftruncate(fd, off_t(size)) == 0) {
            void* address = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (address != MAP_FAILED) {
                m = std::make_unique<TMapping>();
                m->Address = address;
                m->Size = size;
            }
        }
        ::close(fd);
        return m;
    }
    ~TMapping()
    {
        if (Address != MAP_FAILED) ::munmap(Address, Size);
    }
};

// The bsMemory block. Large blocks are anonymous mappings aligned to 2 MiB and marked for
// transparent huge pages: a 600 dpi page otherwise costs some 26000 page faults on first touch,
// more than reading or writing its bytes. Small blocks come from the heap.
struct TIEBitmap::THeapBlock {
    static constexpr size_t HugePage = size_t(2) << 20;
    uint8_t* Address = nullptr;
    size_t Size = 0;
    bool Mapped = false;

    explicit THeapBlock(size_t size)
    {
        if (size < HugePage) {
            Address = new uint8_t[size];
            return;
        }
        // Over-allocate by one huge page and trim, so that the kept range starts on a boundary.
        const size_t length = (size + HugePage - 1) / HugePage * HugePage;
        void* raw = ::mmap(nullptr, length + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) throw std::bad_alloc();
        auto* base = static_cast<uint8_t*>(raw);
        // Bytes from the mapping's start to the next 2 MiB boundary. For size 5 MiB, length is 6
        // MiB and 8 MiB are mapped; a base 0.5 MiB past a boundary gives head 1.5 MiB, and the
        // last 0.5 MiB is trimmed.
        const size_t head = (HugePage - reinterpret_cast<uintptr_t>(base) % HugePage) % HugePage;
        if (head) ::munmap(base, head);
        ::munmap(base + head + length, HugePage - head);
        // IEAdviseHugePages skips ranges under two huge pages, so a block that rounds to exactly 2
        // MiB gets no advice.
        IEAdviseHugePages(base + head, length);
        Address = base + head;
        Size = length;
        Mapped = true;
    }
    ~THeapBlock()
    {
        if (Mapped) ::munmap(Address, Size);
        else delete[] Address;
    }
    THeapBlock(const THeapBlock&) = delete;
    THeapBlock& operator=(const THeapBlock&) = delete;
};

TIEBitmap::TIEBitmap() : MinFileSize(DefaultMinFileSize()) {}

TIEBitmap::~TIEBitmap() = default;

void TIEBitmap::ReleasePixels()
{
    FPixels = nullptr;
    FHeap.reset();
    FMapping.reset();
}

// Storage choice, MinFileSize, BlackWhiteMethod and IsAlphaChannel survive, so the next Allocate
// reuses them.
void TIEBitmap::FreeImage()
{
    ReleasePixels();
    FPalette.reset();
    FAlpha.reset();
    FWidth = FHeight = 0;
    FBitCount = 0;
    FRowLen = 0;
    FPixelFormat = ipfNone;
}

void TIEBitmap::Allocate(int32_t width, int32_t height, TImagePixelFormat format)
{
    FreeImage();
    // The format bound keeps the IEBitsPerPixel lookup inside its six entries. Invalid input
    // leaves the bitmap empty, not throwing.
    if (width <= 0 || height <= 0 || format == ipfNone || format > ipf24RGB) return;
    const uint32_t bits = IEBitsPerPixel[format];
    // Rows are addressed with 32-bit lengths; the whole block with size_t.
    const std::optional<int64_t> bytes = IEImageBytes(width, height, int(bits), std::numeric_limits<int64_t>::max());
    if (!bytes || IERowLen(width, bits) > std::numeric_limits<int32_t>::max() ||
        uint64_t(*bytes) > std::numeric_limits<size_t>::max())
        throw std::bad_alloc();
    const int64_t size = *bytes;

    // The choice is written back to FStorage, so it sticks for later calls. With MinFileSize 32
    // MiB, a 24-bit 4960 × 7016 page takes 14880 × 7016 ≈ 99.6 MiB and goes to a file, while the
    // same page at 1 bit takes 624 × 7016 ≈ 4.2 MiB and stays in memory.
    if (FStorage == bsMappedFile && size <= std::numeric_limits<uint32_t>::max() && size < MinFileSize)
        FStorage = bsMemory;
    else if (FStorage == bsMemory && (size > std::numeric_limits<uint32_t>::max() || size > MinFileSize))
        FStorage = bsMappedFile;

    if (FStorage == bsMappedFile) {
        FMapping = TMapping::Create(size_t(size));
        if (FMapping) FPixels = static_cast<uint8_t*>(FMapping->Address);
        else FStorage = bsMemory;
    }
    if (FStorage == bsMemory) {
        FHeap = std::make_unique<THeapBlock>(size_t(size));  // pixels stay undefined, as documented
        FPixels = FHeap->Address;
    }
    // TRGB members default to zero, so a new palette is all black.
    if (format == ipf8Palette) FPalette = std::make_unique<TRGB[]>(256);
    FWidth = width;
    FHeight = height;
    FBitCount = bits;
    FRowLen = int32_t(IERowLen(width, bits));
    FPixelFormat = format;
}

uint8_t* TIEBitmap::ScanLine(int32_t y)
{
    // Heap rows are bottom-up: with height 100, y 0 is stored row 99. Callers keep y within
    // 0..Height()-1.
    const int64_t row = FStorage == bsMemory ? int64_t(FHeight - 1 - y) : int64_t(y);
    return FPixels + row * FRowLen;
}

const uint8_t* TIEBitmap::ScanLine(int32_t y) const
{
    return const_cast<TIEBitmap*>(this)->ScanLine(y);
}

void TIEBitmap::Fill(uint8_t value)
{
    // Goes row by row because heap rows are stored in reverse; padding bytes are set as well.
    for (int32_t y = 0; y < FHeight; ++y) std::memset(ScanLine(y), value, size_t(FRowLen));
}

namespace {

// Copies the overlapping rows of source into a freshly allocated target.
void CopyOverlap(const TIEBitmap& source, TIEBitmap& target)
{
    const int32_t rows = std::min(source.Height(), target.Height());
    // Whole bytes are copied, padding included, and each side is addressed through its own
    // ScanLine, so differing row orders still line up.
    const size_t bytes = size_t(std::min(source.RowLen(), target.RowLen()));
    for (int32_t y = 0; y < rows; ++y) std::memcpy(target.ScanLine(y), source.ScanLine(y), bytes);
}

}  // namespace

// Only from's pixel pointer is cleared, which makes from.Empty() true; its other shape fields,
// MinFileSize and alpha plane stay as they were.
void TIEBitmap::TakeImage(TIEBitmap& from)
{
    FHeap = std::move(from.FHeap);
    FMapping = std::move(from.FMapping);
    FPalette = std::move(from.FPalette);
    FPixels = from.FPixels;
    FStorage = from.FStorage;
    FWidth = from.FWidth;
    FHeight = from.FHeight;
    FBitCount = from.FBitCount;
    FRowLen = from.FRowLen;
    FPixelFormat = from.FPixelFormat;
    from.FPixels = nullptr;
}

// Works on a separate bitmap, so an allocation that throws leaves this one untouched. Pixels
// outside the overlap are undefined afterwards.
void TIEBitmap::Resize(int32_t width, int32_t height)
{
    if (width == FWidth && height == FHeight) return;
    TIEBitmap resized;
    resized.SetStorage(FStorage);
    resized.MinFileSize = MinFileSize;
    resized.Allocate(width, height, FPixelFormat);
    CopyOverlap(*this, resized);
    if (FPalette && resized.FPalette) std::copy_n(FPalette.get(), 256, resized.FPalette.get());
    std::unique_ptr<TIEBitmap> alpha = std::move(FAlpha);
    TakeImage(resized);
    // A resize to zero width or height leaves the image empty, and the alpha plane is then
    // dropped.
    if (alpha && !Empty()) {
        alpha->Resize(width, height);
        FAlpha = std::move(alpha);
    }
}

void TIEBitmap::SetWidth(int32_t width) { Resize(width, FHeight); }

void TIEBitmap::SetHeight(int32_t height) { Resize(FWidth, height); }

void TIEBitmap::Assign(const TIEBitmap& source)
{
    if (&source == this) return;
    // Allocate frees the old alpha plane first, so the result has one only when source has one.
    Allocate(source.FWidth, source.FHeight, source.FPixelFormat);
    CopyOverlap(source, *this);
    if (source.FPalette && FPalette) std::copy_n(source.FPalette.get(), 256, FPalette.get());
    BlackWhiteMethod = source.BlackWhiteMethod;
    if (source.FAlpha) {
        // The copied plane follows this bitmap's storage but keeps the default MinFileSize.
        FAlpha = std::make_unique<TIEBitmap>();
        FAlpha->IsAlphaChannel = true;
        FAlpha->SetStorage(FStorage);
        FAlpha->Assign(*source.FAlpha);
    }
}

TIEBitmap* TIEBitmap::AlphaChannel()
{
    if (IsAlphaChannel) return nullptr;  // an alpha plane has no plane of its own
    // Created on first call as an opaque plane. On an empty owner, Allocate gets zero sizes and
    // the plane stays empty.
    if (!FAlpha) {
        FAlpha = std::make_unique<TIEBitmap>();
        FAlpha->IsAlphaChannel = true;
        FAlpha->SetStorage(FStorage);
        FAlpha->MinFileSize = MinFileSize;
        FAlpha->Allocate(FWidth, FHeight, ipf8Gray);
        FAlpha->Fill(255);
    }
    return FAlpha.get();
}

void TIEBitmap::ReplaceAlphaChannel(std::unique_ptr<TIEBitmap> mask)
{
    if (!mask || IsAlphaChannel) {
        FAlpha.reset();
        return;
    }
    mask->IsAlphaChannel = true;
    // The mask is made grey and sized to the owner, so AlphaChannel users can rely on one byte per
    // pixel.
    if (mask->PixelFormat() != ipf8Gray) mask->ConvertTo(ipf8Gray);
    mask->Resize(FWidth, FHeight);
    FAlpha = std::move(mask);
}

bool IEIsGreyImage(const TIEBitmap& bitmap)
{
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        // Reads each row as width triples, so it holds only for ipf24RGB; it stops at the first
        // coloured pixel.
        const TRGB* row = reinterpret_cast<const TRGB*>(bitmap.ScanLine(y));
        for (int32_t x = 0; x < bitmap.Width(); ++x)
            if (row[x].r != row[x].g || row[x].g != row[x].b) return false;
    }
    return true;
}

bool IEIsOpaqueMask(const TIEBitmap& mask)
{
    for (int32_t y = 0; y < mask.Height(); ++y) {
        const uint8_t* row = mask.ScanLine(y);
        // Checks only the width bytes of each row, so padding never counts as transparent.
        if (std::any_of(row, row + mask.Width(), [](uint8_t a) { return a != 255; })) return false;
    }
    return true;
}
