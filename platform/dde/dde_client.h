#pragma once
// TDdeClientConv: the shell's side of the hand-off, for numerak-open and the tests. Blocking:
// every call waits at most its timeout.

#include <QByteArray>
#include <QString>

#include <memory>

class QLocalSocket;

class TDdeClientConv {
public:
    TDdeClientConv();
    ~TDdeClientConv();
    TDdeClientConv(const TDdeClientConv&) = delete;
    TDdeClientConv& operator=(const TDdeClientConv&) = delete;

    enum class TResult { Done, NoServer, Refused };

    // Opens a conversation with the running program's service on topic. NoServer when no copy
    // serves the service (nothing listens, or the socket is stale); Refused when it answered no.
    TResult Connect(const QString& service, const QString& topic, int timeoutMs = 5000);
    // Sends one execute request and waits for its acknowledgement.
    TResult ExecuteMacro(const QString& command, int timeoutMs = 5000);
    // Raw bytes for tests of bad peers; appends nothing.
    bool SendRaw(const QByteArray& bytes, int timeoutMs = 5000);
    // The next reply line, empty when none came within the time (or the server hung up).
    QByteArray ReadReply(int timeoutMs = 5000);
    bool Connected() const;
    QString ErrorString() const { return FError; }

private:
    TResult Expect(int timeoutMs);
    std::unique_ptr<QLocalSocket> FSocket;
    QString FError;
};
