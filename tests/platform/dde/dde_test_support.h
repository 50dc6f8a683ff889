#pragma once
// Helpers for tests of the hand-off conversation: a private runtime folder, and clients that
// run on a thread of their own while the test's thread serves.

#include "platform/dde/dde_client.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>

// Points $XDG_RUNTIME_DIR at a fresh private folder while it lives.
class TPrivateRuntimeFolder {
public:
    TPrivateRuntimeFolder();
    ~TPrivateRuntimeFolder();
    QString Path() const { return FDir.path(); }

private:
    QTemporaryDir FDir;
    QByteArray FPrevious;
    bool FHadPrevious;
};

// Runs body on another thread and processes this thread's events until it ends.
void WhileServing(const std::function<void()>& body);
// Processes events until done() holds or timeoutMs passed; returns done().
bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// One conversation: the topic, then each request; the replies, one per line sent, in order
// ("ok", "error ...", or "" when none came).
QStringList Converse(const QString& service, const QString& topic, const QStringList& requests);
