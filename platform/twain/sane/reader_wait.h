#pragma once
// Waits on the GUI thread for the reader thread while the program's events keep flowing, so
// the window repaints and the progress window's Cancel works during a transfer. Without a Qt
// application (or off its thread) it simply sleeps on the reader.

#include "platform/twain/sane/scan_reader.h"

#include <atomic>
#include <functional>

class QEventLoop;

class TReaderWait {
public:
    TReaderWait();
    ~TReaderWait();
    TReaderWait(const TReaderWait&) = delete;
    TReaderWait& operator=(const TReaderWait&) = delete;

    // From any thread: wakes a waiting Until. Wakes in quick succession fold into one.
    void Wake();
    // Returns once done() holds.
    void Until(const std::function<bool()>& done, TScanReader& reader);

private:
    struct TContext;
    TContext* FContext;  // a QObject living on the GUI thread, or null
    std::atomic<bool> FPending{false};
    QEventLoop* FLoop = nullptr;
};
