#include "platform/twain/sane/reader_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

struct TReaderWait::TContext : QObject {};

namespace {

bool OnGuiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

TReaderWait::TReaderWait() : FContext(OnGuiThread() ? new TContext : nullptr) {}

TReaderWait::~TReaderWait() { delete FContext; }

void TReaderWait::Wake()
{
    if (!FContext || FPending.exchange(true)) return;
    // Queued on the context: dropped with it if the wait is gone first.
    QMetaObject::invokeMethod(FContext, [this] {
        FPending = false;
        if (FLoop) FLoop->quit();
    }, Qt::QueuedConnection);
}

void TReaderWait::Until(const std::function<bool()>& done, TScanReader& reader)
{
    if (!FContext || !OnGuiThread()) {
        while (!done()) reader.WaitForChange(std::chrono::milliseconds(50));
        return;
    }
    while (!done()) {
        QEventLoop loop;
        FLoop = &loop;
        // A backstop in case a wake is missed: look again now and then.
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
        if (!done()) loop.exec();
        FLoop = nullptr;
    }
}
