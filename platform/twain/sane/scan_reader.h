#pragma once
// Reads one image from an open SANE device on a thread of its own and hands out converted
// rows (see scan_rows.h) as they arrive, so that the window never waits on the scanner.
//
// Rows pass through a ring of fixed size: the reader waits when the taker falls behind, so a
// scan of known length never holds more than the ring. Three-pass frames are joined in one
// buffer of the whole image before their rows are handed out. A scan of unknown length
// (lines = -1) grows only up to MaxImageBytes; beyond it the scan fails. A row left short at
// the end, and rows missing from an announced length, are filled with white; data past the
// announced length is not read.
//
// Notify is called on the reader's thread whenever rows, the phase or the image size change;
// it must only wake the taker.

#include "platform/twain/sane/scan_rows.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct TScanImageInfo {
    TPixelKind Kind = TPixelKind::Rgb;
    int Width = 0;
    int Lines = -1;  // -1 until the end of a scan of unknown length
    bool LengthAnnounced = false;  // the device said the length before the scan
};

class TScanReader {
public:
    struct TLimits {
        std::size_t MaxImageBytes = std::size_t(1) << 30;
        std::size_t RingBytes = std::size_t(1) << 20;
    };
    enum class TPhase { Starting, Reading, Done, Failed };

    // Starts reading at once. blackIsZero: the convention of 1-bit rows.
    TScanReader(TSaneDevice& device, bool blackIsZero, TLimits limits, std::function<void()> notify);
    // Cancels a scan still running and waits for the thread.
    ~TScanReader();
    TScanReader(const TScanReader&) = delete;
    TScanReader& operator=(const TScanReader&) = delete;

    TPhase Phase() const;
    // Valid from the Reading phase; Lines is final once the phase is Done.
    TScanImageInfo Info() const;
    TSaneStatus Failure() const;
    std::string FailureDetail() const;
    // Rows handed out so far, and rows ready to be taken.
    int RowsTaken() const;
    int RowsReady() const;
    // True when the image is complete and every row was taken.
    bool AllTaken() const;

    // Copies up to maxRows ready rows into dest, stride bytes apart; returns how many.
    int TakeRows(std::uint8_t* dest, std::size_t stride, int maxRows);
    // Blocks until something changed or the time is up (for takers without an event loop).
    void WaitForChange(std::chrono::milliseconds timeout);
    void Cancel();

private:
    void Run();
    bool ReadFrame(const TSaneParameters& p, const std::function<bool(const std::uint8_t*)>& row);
    bool DeliverRow(const std::function<void(std::uint8_t*)>& fill);
    void Fail(TSaneStatus status, std::string detail);
    void SetPhase(TPhase phase);

    TSaneDevice& FDevice;
    const bool FBlackIsZero;
    const TLimits FLimits;
    std::function<void()> FNotify;

    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    TPhase FPhase = TPhase::Starting;
    TScanImageInfo FInfo;
    TSaneStatus FFailure = TSaneStatus::Good;
    std::string FFailureDetail;
    bool FCancelled = false;

    std::vector<std::uint8_t> FRing;
    std::size_t FRowBytes = 0;
    int FRingRows = 0;
    long FProduced = 0, FTaken = 0;

    std::thread FThread;
};
