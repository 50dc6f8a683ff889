#pragma once
// TDdeServerConv: the program's side of the hand-off. It serves the conversation named by its
// topic for the service named after the executable, over a local socket that only the same
// user can reach. Each execute request is split into lines and passed to OnExecuteMacro;
// every accepted request is acknowledged as processed, whatever the handler then does.
//
// One copy of the program serves a service at a time: the one holding its lock. A copy that
// finds the service taken runs on without it and takes over once the serving copy has ended;
// a socket left by a copy that crashed is replaced. Requests reach the handler one at a time,
// in arrival order, between commands: while a modal window is open, or while the window that
// owns the server is disabled (as during an acquisition), they wait.

#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>

class QLocalServer;
class QTimer;
class TDdeConversation;

class TDdeServerConv : public QObject {
    Q_OBJECT
public:
    // topic: the conversation's name, compared without regard to case. service: empty for the
    // running executable's.
    explicit TDdeServerConv(const QString& topic, QObject* parent = nullptr, const QString& service = QString());
    ~TDdeServerConv() override;

    std::function<void(QObject* Sender, const QStringList& Lines)> OnExecuteMacro;

    QString Topic() const { return FTopic; }
    // True while this copy holds the service.
    bool Serving() const;
    // Why the service is not served, for diagnostics.
    QString LastError() const { return FLastError; }

    // A peer that completes no request within this time is hung up on.
    void SetRequestTimeout(int milliseconds) { FRequestTimeout = milliseconds; }
    int RequestTimeout() const { return FRequestTimeout; }
    // How often a copy without the service looks whether it is free again.
    void SetRetryInterval(int milliseconds);

private:
    friend class TDdeConversation;
    void TryToServe();
    void Accept();
    // Queues a request's lines; false when too many are waiting.
    bool Enqueue(const QByteArray& request);
    void ProcessNext();
    bool ProgramBusy() const;

    QString FTopic;
    QString FService;
    QString FLastError;
    int FRequestTimeout = 5000;
    int FLockDescriptor = -1;
    QLocalServer* FServer = nullptr;
    QTimer* FRetry = nullptr;
    QTimer* FWaitForIdle = nullptr;
    std::deque<QStringList> FPending;
    bool FProcessing = false;
    int FConversations = 0;
};
