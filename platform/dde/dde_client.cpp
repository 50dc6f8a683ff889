/*
 * The client end of the conversation, in which every step blocks for at most its timeout. Connect
 * finds the socket through DdeRuntimeFolder and DdeSocketPath, sends the topic line and waits for
 * "ok\n". After that, ExecuteMacro sends NUL-terminated requests and waits for each
 * acknowledgement. Connect must succeed first; otherwise SendRaw fails with "not connected". Each
 * failure leaves its reason in FError for ErrorString.
 */
#include "platform/dde/dde_client.h"

#include "platform/dde/dde_address.h"
#include "platform/dde/dde_protocol.h"

#include <QDeadlineTimer>
#include <QLocalSocket>

TDdeClientConv::TDdeClientConv() = default;
TDdeClientConv::~TDdeClientConv() = default;

bool TDdeClientConv::Connected() const
{
    return FSocket && FSocket->state() == QLocalSocket::ConnectedState;
}

TDdeClientConv::TResult TDdeClientConv::Connect(const QString& service, const QString& topic, int timeoutMs)
{
    const QString folder = DdeRuntimeFolder(&FError);
    // An unsuitable runtime folder counts as Refused, not NoServer.
    if (folder.isEmpty()) return TResult::Refused;
    FSocket = std::make_unique<QLocalSocket>();
    FSocket->connectToServer(DdeSocketPath(folder, service));
    if (!FSocket->waitForConnected(timeoutMs)) {
        FError = FSocket->errorString();
        const auto error = FSocket->error();
        // Dropping the socket makes Connected false, so later sends fail at once.
        FSocket.reset();
        // Only a missing socket file or a refused connection means nobody serves; a timeout or
        // other error is Refused.
        const bool nobody = error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError;
        return nobody ? TResult::NoServer : TResult::Refused;
    }
    // The topic is ended by a newline, as the server reads it line by line.
    if (!SendRaw(topic.toUtf8() + DdeProtocol::LineEnd, timeoutMs)) return TResult::Refused;
    return Expect(timeoutMs);
}

TDdeClientConv::TResult TDdeClientConv::ExecuteMacro(const QString& command, int timeoutMs)
{
    if (!SendRaw(command.toUtf8() + DdeProtocol::RequestEnd, timeoutMs)) return TResult::Refused;
    return Expect(timeoutMs);
}

bool TDdeClientConv::SendRaw(const QByteArray& bytes, int timeoutMs)
{
    if (!Connected()) {
        FError = QStringLiteral("not connected");
        return false;
    }
    FSocket->write(bytes);
    // One deadline covers every wait of the loop, so the whole send stays within timeoutMs; a
    // negative timeout never expires.
    const QDeadlineTimer deadline(timeoutMs);
    while (FSocket->bytesToWrite() > 0) {
        if (!FSocket->waitForBytesWritten(int(deadline.remainingTime()))) {
            FError = FSocket->errorString();
            return false;
        }
    }
    return true;
}

QByteArray TDdeClientConv::ReadReply(int timeoutMs)
{
    if (!FSocket) return {};
    const QDeadlineTimer deadline(timeoutMs);
    while (!FSocket->canReadLine()) {
        // The server hung up and nothing is left to read.
        if (FSocket->state() != QLocalSocket::ConnectedState && FSocket->bytesAvailable() == 0) return {};
        if (deadline.hasExpired() || !FSocket->waitForReadyRead(int(deadline.remainingTime()))) {
            // The last reply may have come with the hang-up.
            if (FSocket->canReadLine()) break;
            return {};
        }
    }
    // A longer reply is cut short, and the rest stays in the socket for the next call.
    return FSocket->readLine(DdeProtocol::MaxTopicSize);
}

TDdeClientConv::TResult TDdeClientConv::Expect(int timeoutMs)
{
    const QByteArray reply = ReadReply(timeoutMs);
    // The comparison is exact, newline included.
    if (reply == DdeProtocol::Ok) return TResult::Done;
    // For example, "error busy\n" gives "busy"; an empty or unrecognised reply gives "no answer".
    FError = reply.startsWith(DdeProtocol::ErrorPrefix)
                 ? QString::fromUtf8(reply.mid(DdeProtocol::ErrorPrefix.size()).trimmed())
                 : QStringLiteral("no answer");
    return TResult::Refused;
}
