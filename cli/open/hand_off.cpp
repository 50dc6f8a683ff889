/*
 * Hands files to a running program over a DDE conversation. HandOff turns each file into an
 * absolute path and an "[Open(path)]" request and drops names that hold a line break. Converse
 * then connects to the service named after the program. When no server answers, it starts the
 * program and retries every 100 ms until StartTimeoutMs runs out. Once connected, the requests are
 * executed in order, each with a 10 s answer limit, counting the ones that succeed and collecting
 * one error line per file that fails.
 */
#include "cli/open/hand_off.h"

#include "platform/dde/dde_address.h"
#include "platform/dde/dde_client.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

namespace {
constexpr int RetryPauseMs = 100;
constexpr int AnswerTimeoutMs = 10000;

// The conversation with the running program, started when none answers.
TDdeClientConv::TResult Converse(TDdeClientConv& conversation, const THandOffOptions& options, QString* error)
{
    const QString service = DdeServiceName(options.Program);
    // Each retry reuses the same service, topic and answer timeout.
    auto connect = [&] { return conversation.Connect(service, options.Topic, AnswerTimeoutMs); };
    TDdeClientConv::TResult result = connect();
    if (result == TDdeClientConv::TResult::NoServer) {
        // The reason is left in error by StartProgram.
        if (!StartProgram(options.Program, error)) return TDdeClientConv::TResult::Refused;
        const QDeadlineTimer deadline(options.StartTimeoutMs);
        // The deadline is checked only between attempts, so the last attempt can run past it.
        while (result == TDdeClientConv::TResult::NoServer && !deadline.hasExpired()) {
            QThread::msleep(RetryPauseMs);
            result = connect();
        }
        if (result == TDdeClientConv::TResult::NoServer) {
            *error = QStringLiteral("%1 was started but did not answer within %2 s")
                         .arg(options.Program)
                         .arg(options.StartTimeoutMs / 1000);
            return result;
        }
    }
    *error = conversation.ErrorString();
    return result;
}
}  // namespace

bool StartProgram(const QString& program, QString* error)
{
    QProcess process;
    process.setProgram(program);
    // Detached: it outlives us, and holds none of our output open.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (process.startDetached()) return true;
    *error = QStringLiteral("cannot start %1: %2").arg(program, process.errorString());
    return false;
}

THandOffResult HandOff(const QStringList& files, const THandOffOptions& options)
{
    THandOffResult result;
    QStringList requests;
    QStringList paths;
    for (const QString& file : files) {
        const QString path = QFileInfo(file).absoluteFilePath();
        // The program takes the first line of a request as the file: a line break cannot travel.
        if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r'))) {
            result.Errors << QStringLiteral("%1: a file name with a line break cannot be handed over").arg(file);
            continue;
        }
        paths << path;
        requests << QStringLiteral("[Open(") + path + QStringLiteral(")]");
    }
    // When no file survives, nothing is connected or started.
    if (requests.isEmpty()) return result;

    TDdeClientConv conversation;
    QString error;
    if (Converse(conversation, options, &error) != TDdeClientConv::TResult::Done) {
        // Every file gets the same connection error, and Handed stays 0.
        for (const QString& path : std::as_const(paths)) result.Errors << QStringLiteral("%1: %2").arg(path, error);
        return result;
    }
    for (qsizetype i = 0; i < requests.size(); ++i) {
        // paths[i] matches requests[i]; a failed request does not stop the ones after it.
        if (conversation.ExecuteMacro(requests[i], AnswerTimeoutMs) == TDdeClientConv::TResult::Done)
            ++result.Handed;
        else
            result.Errors << QStringLiteral("%1: %2").arg(paths[i], conversation.ErrorString());
    }
    return result;
}
