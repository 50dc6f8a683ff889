/*
 * Runs one SANE scan on its own thread and hands the image out row by row through a ring buffer.
 * The constructor starts Run, which starts the device, reads its parameters, sizes the ring and
 * moves the phase from Starting to Reading, then to Done or Failed. The consumer polls Phase,
 * RowsReady and AllTaken and copies rows out with TakeRows. FProduced and FTaken count rows
 * written and taken, guarded by FMutex, and FChanged signals every change to either. Single-pass
 * frames are converted a row at a time, while three-pass colour is gathered into a whole image and
 * delivered after its last pass.
 */
#include "platform/twain/sane/scan_reader.h"

#include <algorithm>
#include <cstring>

TScanReader::TScanReader(TSaneDevice& device, bool blackIsZero, TLimits limits, std::function<void()> notify)
    : FDevice(device), FBlackIsZero(blackIsZero), FLimits(limits), FNotify(std::move(notify))
{
    // Reading starts at once, after every member Run uses has been initialised.
    FThread = std::thread([this] { Run(); });
}

TScanReader::~TScanReader()
{
    // Cancelling first lets a Run blocked in a device read or waiting for ring space end, so the
    // join returns.
    Cancel();
    FThread.join();
}

TScanReader::TPhase TScanReader::Phase() const
{
    std::lock_guard lock(FMutex);
    return FPhase;
}

TScanImageInfo TScanReader::Info() const
{
    std::lock_guard lock(FMutex);
    return FInfo;
}

TSaneStatus TScanReader::Failure() const
{
    std::lock_guard lock(FMutex);
    return FFailure;
}

std::string TScanReader::FailureDetail() const
{
    std::lock_guard lock(FMutex);
    return FFailureDetail;
}

int TScanReader::RowsTaken() const
{
    std::lock_guard lock(FMutex);
    return int(FTaken);
}

int TScanReader::RowsReady() const
{
    std::lock_guard lock(FMutex);
    // Rows written into the ring and not yet taken.
    return int(FProduced - FTaken);
}

bool TScanReader::AllTaken() const
{
    std::lock_guard lock(FMutex);
    // True only after Run reached Done and every produced row was taken; a failed scan never
    // counts as all taken.
    return FPhase == TPhase::Done && FTaken == FProduced;
}

int TScanReader::TakeRows(std::uint8_t* dest, std::size_t stride, int maxRows)
{
    long first = 0;
    int count = 0;
    {
        std::lock_guard lock(FMutex);
        first = FTaken;
        // At most maxRows: 5 ready with maxRows 3 gives 3. Only the counts are read under the
        // lock; the copy runs outside it.
        count = int(std::min<long>(FProduced - FTaken, maxRows));
    }
    // The reader does not touch these slots until FTaken moves past them.
    for (int i = 0; i < count; ++i)
        std::memcpy(dest + std::size_t(i) * stride, FRing.data() + std::size_t((first + i) % FRingRows) * FRowBytes, FRowBytes);
    if (count > 0) {
        std::lock_guard lock(FMutex);
        FTaken += count;
    }
    // Wakes the reader if it was waiting for ring space.
    FChanged.notify_all();
    return count;
}

void TScanReader::WaitForChange(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(FMutex);
    const long taken = FTaken, produced = FProduced;
    const TPhase phase = FPhase;
    // Returns on any change to produced, taken or phase, or once the timeout passes.
    FChanged.wait_for(lock, timeout, [&] { return FProduced != produced || FTaken != taken || FPhase != phase; });
}

void TScanReader::Cancel()
{
    {
        std::lock_guard lock(FMutex);
        // Does nothing once finished or already cancelled, so the destructor's call after Done
        // does not cancel the device again.
        if (FCancelled || FPhase == TPhase::Done || FPhase == TPhase::Failed) return;
        FCancelled = true;
    }
    FChanged.notify_all();
    // Called outside the lock; SANE allows it while Run is inside a device read.
    FDevice.Cancel();
}

void TScanReader::SetPhase(TPhase phase)
{
    {
        std::lock_guard lock(FMutex);
        FPhase = phase;
    }
    FChanged.notify_all();
    // The callback runs on the reader thread, outside the lock.
    if (FNotify) FNotify();
}

void TScanReader::Fail(TSaneStatus status, std::string detail)
{
    {
        std::lock_guard lock(FMutex);
        if (FPhase == TPhase::Failed) return;
        // A cancel the consumer asked for is reported as Cancelled, whatever error it caused in
        // the device.
        FFailure = FCancelled ? TSaneStatus::Cancelled : status;
        FFailureDetail = std::move(detail);
    }
    // Stops the device before the phase becomes Failed.
    FDevice.Cancel();
    SetPhase(TPhase::Failed);
}

bool TScanReader::DeliverRow(const std::function<void(std::uint8_t*)>& fill)
{
    std::uint8_t* slot = nullptr;
    {
        std::unique_lock lock(FMutex);
        // Waits while the ring holds FRingRows untaken rows: with 64 ring rows, 64 produced and 0
        // taken, it waits for TakeRows.
        FChanged.wait(lock, [&] { return FCancelled || FProduced - FTaken < FRingRows; });
        if (FCancelled) {
            lock.unlock();
            Fail(TSaneStatus::Cancelled, {});
            return false;
        }
        // With no announced length, the running size is checked row by row against MaxImageBytes.
        if (FInfo.Lines < 0 && std::size_t(FProduced + 1) * FRowBytes > FLimits.MaxImageBytes) {
            lock.unlock();
            Fail(TSaneStatus::NoMem, "the scan is longer than the program can hold");
            return false;
        }
        slot = FRing.data() + std::size_t(FProduced % FRingRows) * FRowBytes;
    }
    // Filled without the lock; TakeRows does not read the slot until FProduced counts it.
    fill(slot);
    {
        std::lock_guard lock(FMutex);
        ++FProduced;
    }
    FChanged.notify_all();
    if (FNotify) FNotify();
    return true;
}

bool TScanReader::ReadFrame(const TSaneParameters& p, const std::function<bool(const std::uint8_t*)>& row)
{
    const std::size_t lineBytes = std::size_t(p.BytesPerLine);
    // Holds a whole number of lines in about 64 KiB: 3000-byte lines give 21 lines, 63000 bytes; a
    // line above 65536 bytes gets one.
    std::vector<std::uint8_t> staging(lineBytes * std::max<std::size_t>(1, 65536 / lineBytes));
    std::size_t fill = 0;
    int rows = 0;
    // A negative line count means the length is unknown, so reading goes on until Eof.
    const auto wanted = [&] { return p.Lines < 0 || rows < p.Lines; };
    while (wanted()) {
        int got = 0;
        const TSaneStatus status = FDevice.Read(staging.data() + fill, int(staging.size() - fill), got);
        if (status == TSaneStatus::Eof) break;
        if (status != TSaneStatus::Good) {
            Fail(status, {});
            return false;
        }
        // A Good read with no data waits a millisecond instead of spinning.
        if (got == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        fill += std::size_t(got);
        std::size_t used = 0;
        for (; fill - used >= lineBytes && wanted(); used += lineBytes, ++rows)
            if (!row(staging.data() + used)) return false;
        if (!wanted()) break;  // the rest of the announced image is not read
        // A partial line is moved to the front for the next read to complete.
        std::memmove(staging.data(), staging.data() + used, fill - used);
        fill -= used;
    }
    // No data at all is an error rather than an empty image.
    if (rows == 0 && fill == 0) {
        Fail(TSaneStatus::IoError, "the scanner sent an empty image");
        return false;
    }
    // A partial last line is completed with white and delivered.
    if (fill > 0 && wanted()) {
        FillWhite(p, staging.data() + fill, lineBytes - fill);
        if (!row(staging.data())) return false;
        ++rows;
    }
    FillWhite(p, staging.data(), lineBytes);
    // A frame shorter than announced is padded with white rows up to its length.
    for (; p.Lines > 0 && rows < p.Lines; ++rows)
        if (!row(staging.data())) return false;
    return true;
}

void TScanReader::Run()
{
    TSaneStatus status = FDevice.Start();
    TSaneParameters p;
    if (status == TSaneStatus::Good) status = FDevice.GetParameters(p);
    // A failed start or parameter read ends the scan before any buffer is sized.
    if (status != TSaneStatus::Good) return Fail(status, {});
    if (std::string why = CheckFrame(p); !why.empty()) return Fail(TSaneStatus::Inval, why);

    const bool planes = IsPlaneFrame(p);
    const TPixelKind kind = planes ? TPixelKind::Rgb : KindOf(p);
    FRowBytes = RowBytes(kind, p.PixelsPerLine);
    if (p.Lines > 0 && std::size_t(p.Lines) * FRowBytes > FLimits.MaxImageBytes)
        return Fail(TSaneStatus::NoMem, "the scan is larger than the program can hold");
    // The ring holds RingBytes' worth of rows, at least one and at most the image's lines
    // (MaxFrameLines when unknown); a 4 MiB RingBytes with 6000-byte rows gives 699 rows.
    FRingRows = int(std::clamp<std::size_t>(FLimits.RingBytes / FRowBytes, 1, p.Lines > 0 ? p.Lines : MaxFrameLines));
    FRing.resize(std::size_t(FRingRows) * FRowBytes);
    {
        std::lock_guard lock(FMutex);
        // Published under the lock before the phase becomes Reading, so the consumer sees width
        // and kind once it leaves Starting.
        FInfo = {kind, p.PixelsPerLine, p.Lines, p.Lines > 0};
    }
    SetPhase(TPhase::Reading);

    long rows = 0;
    if (!planes) {
        if (!ReadFrame(p, [&](const std::uint8_t* raw) {
                return DeliverRow([&](std::uint8_t* out) { ConvertRow(p, raw, out, FBlackIsZero); });
            }))
            return;
        // For a single pass the height is the number of rows produced.
        rows = FProduced;
    } else {
        // Three-pass: each frame fills its channel of the whole image, handed out after the last.
        const int width = p.PixelsPerLine, lines = p.Lines;
        // Sized once when the length is known; grown (within the limit) when it is not.
        std::vector<std::uint8_t> image(lines > 0 ? std::size_t(lines) * FRowBytes : 0, 0xFF);
        for (;;) {
            long frameRows = 0;
            const bool read = ReadFrame(p, [&](const std::uint8_t* raw) {
                const std::size_t end = std::size_t(frameRows + 1) * FRowBytes;
                if (end > FLimits.MaxImageBytes) {
                    Fail(TSaneStatus::NoMem, "the scan is longer than the program can hold");
                    return false;
                }
                // Grows by doubling, filled with white, so unknown-length passes do not reallocate
                // on every row.
                if (end > image.size()) image.resize(std::max(end, image.size() * 2), 0xFF);
                ConvertPlaneRow(p, raw, image.data() + std::size_t(frameRows++) * FRowBytes);
                return true;
            });
            if (!read) return;
            // The longest pass sets the height; channels from shorter passes stay white beyond
            // their last row.
            rows = std::max(rows, frameRows);
            if (p.LastFrame) break;
            status = FDevice.Start();
            if (status == TSaneStatus::Good) status = FDevice.GetParameters(p);
            if (status != TSaneStatus::Good) return Fail(status, {});
            if (std::string why = CheckFrame(p); !why.empty()) return Fail(TSaneStatus::Inval, why);
            // Each later pass must be a plane frame with the first pass's width and length.
            if (!IsPlaneFrame(p) || p.PixelsPerLine != width || p.Lines != lines)
                return Fail(TSaneStatus::Inval, "the scanner's colour passes do not match");
        }
        // Trims to the rows seen, dropping the doubling slack.
        image.resize(std::size_t(rows) * FRowBytes, 0xFF);
        {
            std::lock_guard lock(FMutex);
            FInfo.Lines = int(rows);
        }
        for (long r = 0; r < rows; ++r)
            if (!DeliverRow([&](std::uint8_t* out) { std::memcpy(out, image.data() + std::size_t(r) * FRowBytes, FRowBytes); }))
                return;
    }
    FDevice.Cancel();  // ends the image for the backend
    {
        std::lock_guard lock(FMutex);
        // The final row count is published before Done, so a consumer of an unknown-length scan
        // sees the height.
        FInfo.Lines = int(rows);
    }
    SetPhase(TPhase::Done);
}
