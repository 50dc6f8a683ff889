/*
 * Serves the conversation, one copy at a time. TryToServe takes a lock file with flock, removes a
 * stale socket and listens; until that works, it retries on a timer. Accept admits only peers of
 * the same user and a bounded number of conversations. Each one is wrapped in a TDdeConversation
 * child, which reads the topic line and then NUL-terminated requests under a deadline. Accepted
 * requests go through Enqueue into FPending, and ProcessNext passes them one at a time to
 * OnExecuteMacro, waiting while the program is busy. Conversations keep FConversations up to date,
 * so they must be deleted before this object is.
 */
#include "platform/dde/dde_server.h"

#include "platform/dde/dde_address.h"
#include "platform/dde/dde_protocol.h"
#include "platform/errors/errors.h"

#include <QApplication>
#include <QWidget>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
// Enough for every file a user can select at once; beyond it a flood is refused.
constexpr std::size_t MaxPendingRequests = 256;
// Peers talking at the same time; more are hung up on at once.
constexpr int MaxConversations = 16;

QByteArray Error(const char* reason)
{
    // For example, Error("busy") gives "error busy\n".
    return DdeProtocol::ErrorPrefix + reason + DdeProtocol::LineEnd;
}
}  // namespace

// One connected peer: its topic line first, then NUL-terminated requests.
class TDdeConversation : public QObject {
public:
    TDdeConversation(TDdeServerConv& server, QLocalSocket* socket) : QObject(&server), FServer(server), FSocket(socket)
    {
        // Counted here and uncounted in the destructor, so Accept sees how many are open.
        ++FServer.FConversations;
        // The conversation now owns the socket and deletes it with itself.
        socket->setParent(this);
        // What a peer sends beyond a request's size waits in its own buffers, not in ours.
        socket->setReadBufferSize(DdeProtocol::MaxRequestSize + 2);
        FDeadline.setSingleShot(true);
        // Restarted after every completed topic or request, so the deadline limits each part, not
        // the whole conversation.
        connect(&FDeadline, &QTimer::timeout, this, [this] { HangUp(Error("timeout")); });
        connect(socket, &QLocalSocket::readyRead, this, [this] { Read(); });
        connect(socket, &QLocalSocket::disconnected, this, &QObject::deleteLater);
        FDeadline.start(FServer.RequestTimeout());
        // Bytes may already be waiting before readyRead was connected.
        Read();
    }
    ~TDdeConversation() override { --FServer.FConversations; }

    void HangUp(const QByteArray& reply)
    {
        // Prevents a second reply, e.g. a timeout firing after "request too large".
        if (FClosed) return;
        FClosed = true;
        FDeadline.stop();
        if (!reply.isEmpty()) FSocket->write(reply);
        FSocket->disconnectFromServer();  // flushes the reply first
        // When the disconnect finished at once, the conversation goes now; otherwise the
        // disconnected signal deletes it once the reply is flushed.
        if (FSocket->state() == QLocalSocket::UnconnectedState) deleteLater();
    }

private:
    void Read()
    {
        while (!FClosed && FSocket->bytesAvailable() > 0) {
            // Never hold more than a request at its limit and its end mark.
            FBuffer += FSocket->read(Limit() + 2 - FBuffer.size());
            TakeComplete();
            // Complete parts are gone by now, so what remains above the limit has no end mark in
            // time, e.g. 257 topic bytes without "\n".
            if (!FClosed && FBuffer.size() > Limit()) HangUp(Error("request too large"));
        }
    }

    qsizetype Limit() const { return FTopicAccepted ? DdeProtocol::MaxRequestSize : DdeProtocol::MaxTopicSize; }

    void TakeComplete()
    {
        for (;;) {
            // The end mark changes once the topic is accepted: newline first, NUL after.
            const char end = FTopicAccepted ? DdeProtocol::RequestEnd : DdeProtocol::LineEnd;
            const qsizetype at = FBuffer.indexOf(end);
            if (at < 0 || FClosed) return;
            const QByteArray part = FBuffer.left(at);
            // Removes the end mark along with the part.
            FBuffer.remove(0, at + 1);
            if (!FTopicAccepted) {
                // A wrong topic ends the conversation with its reason.
                if (QString::fromUtf8(part).compare(FServer.Topic(), Qt::CaseInsensitive) != 0)
                    return HangUp(Error("unknown topic"));
                FTopicAccepted = true;
                FSocket->write(DdeProtocol::Ok);
            } else {
                // The extra two bytes of reading let a part one byte over the limit arrive with
                // its NUL; it is refused here.
                if (part.size() > Limit()) return HangUp(Error("request too large"));
                if (!FServer.Enqueue(part)) {
                    // A full queue drops this request but keeps the conversation; the deadline is
                    // not restarted for it.
                    FSocket->write(Error("busy"));
                    continue;
                }
                FSocket->write(DdeProtocol::Ok);
            }
            FDeadline.start(FServer.RequestTimeout());
        }
    }

    TDdeServerConv& FServer;
    QLocalSocket* FSocket;
    QTimer FDeadline;
    QByteArray FBuffer;
    bool FTopicAccepted = false;
    bool FClosed = false;
};

TDdeServerConv::TDdeServerConv(const QString& topic, QObject* parent, const QString& service)
    : QObject(parent),
      FTopic(topic),
      FService(service.isEmpty() ? DdeServiceName(QCoreApplication::applicationFilePath()) : service)
{
    setObjectName(topic);
    FRetry = new QTimer(this);
    FRetry->setInterval(1000);
    // A copy without the service retries every second until SetRetryInterval changes it.
    connect(FRetry, &QTimer::timeout, this, &TDdeServerConv::TryToServe);
    FWaitForIdle = new QTimer(this);
    FWaitForIdle->setSingleShot(true);
    // While the program is busy, the queue is looked at again every 100 ms.
    FWaitForIdle->setInterval(100);
    connect(FWaitForIdle, &QTimer::timeout, this, &TDdeServerConv::ProcessNext);
    TryToServe();
    // Retrying starts only when the first attempt failed.
    if (!Serving()) FRetry->start();
}

TDdeServerConv::~TDdeServerConv()
{
    // Conversations go first: they count themselves out of this object.
    const QObjectList all = children();  // a copy: deleting a child edits the list
    // Only conversations are deleted here; the timers and the server go with the QObject children
    // afterwards.
    for (QObject* child : all)
        if (auto* conversation = dynamic_cast<TDdeConversation*>(child)) delete conversation;
    if (FServer) FServer->close();
    if (FLockDescriptor >= 0) ::close(FLockDescriptor);  // releases the lock
}

bool TDdeServerConv::Serving() const
{
    return FServer && FServer->isListening();
}

void TDdeServerConv::SetRetryInterval(int milliseconds)
{
    FRetry->setInterval(milliseconds);
}

void TDdeServerConv::TryToServe()
{
    if (Serving()) return;
    const QString folder = DdeRuntimeFolder(&FLastError);
    // The reason is already in FLastError; the retry timer keeps running.
    if (folder.isEmpty()) return;
    const QString socketPath = DdeSocketPath(folder, FService);

    // Once held, the lock is kept across retries, and later attempts only retry listening.
    if (FLockDescriptor < 0) {
        // O_NOFOLLOW makes the open fail when the lock path is a symbolic link; O_CLOEXEC keeps
        // programs this one starts from inheriting the lock.
        const int lock = ::open(QFile::encodeName(DdeLockPath(folder, FService)).constData(),
                                O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lock < 0) {
            FLastError = QString::fromLocal8Bit(strerror(errno));
            return;
        }
        // LOCK_NB fails at once instead of waiting for the serving copy to end.
        if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
            ::close(lock);
            FLastError = QStringLiteral("served by another copy");
            return;
        }
        FLockDescriptor = lock;
        // The serving copy's process id, for whoever looks at the folder.
        QFile pid;
        // DontCloseHandle leaves the descriptor, and so the lock, open when the QFile goes;
        // truncating first keeps no digits of an older, longer id.
        if (pid.open(lock, QIODevice::WriteOnly, QFileDevice::DontCloseHandle) && pid.resize(0))
            pid.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n');
    }

    // Holding the lock, any socket still there was left by a copy that ended without removing it.
    QLocalServer::removeServer(socketPath);
    auto server = std::make_unique<QLocalServer>(this);
    // The socket file itself is limited to the user as well.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    server->setMaxPendingConnections(MaxConversations);
    if (!server->listen(socketPath)) {
        FLastError = server->errorString();
        return;
    }
    // Released only after a successful listen; on failure the unique_ptr deletes the server.
    // Ownership then rests with this QObject.
    FServer = server.release();
    FLastError.clear();
    FRetry->stop();
    connect(FServer, &QLocalServer::newConnection, this, &TDdeServerConv::Accept);
}

void TDdeServerConv::Accept()
{
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        // A stranger is cut off without any reply.
        if (!DdePeerAllowed(static_cast<int>(socket->socketDescriptor()))) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (FConversations >= MaxConversations) {
            // The refused socket deletes itself once the "busy" reply is flushed.
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            socket->write(Error("busy"));
            socket->disconnectFromServer();
            continue;
        }
        // Parented to this object, the conversation lives until its peer hangs up or this object
        // ends.
        new TDdeConversation(*this, socket);
    }
}

bool TDdeServerConv::ProgramBusy() const
{
    const auto* owner = qobject_cast<const QWidget*>(parent());
    if (owner && !owner->isEnabled()) return true;
    // The modal check is made only under a QApplication; under a bare QCoreApplication, only a
    // disabled owner counts as busy.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) && QApplication::activeModalWidget();
}

bool TDdeServerConv::Enqueue(const QByteArray& request)
{
    if (FPending.size() >= MaxPendingRequests) return false;
    // Any line break style splits, e.g. "a\r\nb\nc" gives "a", "b", "c".
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    FPending.push_back(QString::fromUtf8(request).split(lineBreak));
    // Deferred to the event loop, so the handler never runs inside a conversation's read.
    QTimer::singleShot(0, this, &TDdeServerConv::ProcessNext);
    return true;
}

void TDdeServerConv::ProcessNext()
{
    // A handler showing a box runs a nested loop: the next request waits until it returns.
    if (FProcessing || FPending.empty()) return;
    // Nothing is lost while waiting; the same front request is tried again when the timer fires.
    if (ProgramBusy()) {
        FWaitForIdle->start();
        return;
    }
    const QStringList lines = std::move(FPending.front());
    FPending.pop_front();
    // Set around the handler so that a ProcessNext reached through a nested event loop returns at
    // once.
    FProcessing = true;
    if (OnExecuteMacro) Guarded([&] { OnExecuteMacro(this, lines); });
    FProcessing = false;
    // One request per turn of the event loop; the rest follow by the same path.
    if (!FPending.empty()) QTimer::singleShot(0, this, &TDdeServerConv::ProcessNext);
}
