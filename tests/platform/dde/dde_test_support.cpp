/*
 * Gives conversation tests two helpers: a scoped runtime folder, and a client that runs on a
 * worker thread. TPrivateRuntimeFolder points XDG_RUNTIME_DIR at a fresh folder and puts the old
 * value back when destroyed. Converse runs its client through WhileServing, so the calling thread
 * keeps processing events and a server living on that thread can answer. Converse returns one
 * reply string per line the client sends.
 */
#include "tests/platform/dde/dde_test_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QDeadlineTimer>
#include <QStringList>

#include <atomic>
#include <thread>

TPrivateRuntimeFolder::TPrivateRuntimeFolder()
    : FPrevious(qgetenv("XDG_RUNTIME_DIR")), FHadPrevious(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
{
    // The folder is made owner-only before it is published through the environment.
    QFile::setPermissions(FDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", FDir.path().toLocal8Bit());
}

TPrivateRuntimeFolder::~TPrivateRuntimeFolder()
{
    // Unsetting rather than writing back an empty value keeps a variable that was absent absent.
    if (FHadPrevious)
        qputenv("XDG_RUNTIME_DIR", FPrevious);
    else
        qunsetenv("XDG_RUNTIME_DIR");
}

bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs)
{
    // The deadline starts here, and events are processed in slices of at most 10 ms. The final
    // done() is checked again so the result reflects the state at return.
    const QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

void WhileServing(const std::function<void()>& body)
{
    // The flag is atomic because the client thread writes it while this thread reads it.
    std::atomic<bool> finished = false;
    std::thread client([&] {
        body();
        finished = true;
    });
    // After 30 s this stops serving, but join still waits for body to end.
    ProcessEventsUntil([&] { return finished.load(); }, 30000);
    client.join();
    // Requests already acknowledged reach their handler on the next turns of the loop.
    QCoreApplication::processEvents();
}

QStringList Converse(const QString& service, const QString& topic, const QStringList& requests)
{
    QStringList replies;
    WhileServing([&] {
        TDdeClientConv conversation;
        // A failed connect gives a single "error" reply, and no request is sent.
        if (conversation.Connect(service, topic) != TDdeClientConv::TResult::Done) {
            replies << QStringLiteral("error ") + conversation.ErrorString();
            return;
        }
        replies << QStringLiteral("ok");
        for (const QString& request : requests) {
            const auto result = conversation.ExecuteMacro(request);
            replies << (result == TDdeClientConv::TResult::Done ? QStringLiteral("ok")
                                                                 : QStringLiteral("error ") + conversation.ErrorString());
        }
    });
    return replies;
}
