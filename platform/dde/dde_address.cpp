/*
 * Works out where the local conversation socket and its lock live, and who may use them. The
 * folder comes from XDG_RUNTIME_DIR, or else a per-user folder below the temporary folder that is
 * created with mode 0700. Either way, the folder is accepted only after lstat shows a folder owned
 * by the effective user with no group or other permission bits. Socket and lock paths are built
 * from that folder and the service name. Peers are let in by comparing their SO_PEERCRED user id
 * with our own.
 */
#include "platform/dde/dde_address.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A folder only its owner, who must be us, can enter.
bool IsPrivateFolder(const QString& folder, QString* error)
{
    struct stat info {};
    // lstat, not stat: a symbolic link standing in the folder's place is reported as a link and
    // fails the folder test instead of being followed.
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0) {
        if (error) *error = QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    const char* problem = nullptr;
    if (!S_ISDIR(info.st_mode))
        problem = "not a folder";
    else if (info.st_uid != ::geteuid())
        problem = "owned by another user";
    else if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        problem = "open to other users";
    // With a null error the folder is still refused; only the reason is lost.
    if (problem && error) *error = folder + QStringLiteral(": ") + QString::fromLatin1(problem);
    return problem == nullptr;
}
}  // namespace

QString DdeServiceName(const QString& programFile)
{
    // Drops everything up to the last "/", so "/opt/bin/scanner.exe" gives "scanner.exe", and a
    // bare name stays whole.
    const QString name = programFile.section(QLatin1Char('/'), -1);
    return name.section(QLatin1Char('.'), 0, 0);
}

QString DdeRuntimeFolder(QString* error)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A set but unsuitable XDG_RUNTIME_DIR gives an empty result; there is no fallback to the
    // temporary folder then.
    if (!runtime.isEmpty()) return IsPrivateFolder(runtime, error) ? runtime : QString();

    // The effective user id in the name keeps each user's folder apart, e.g. uid 1000 gives
    // ".../numerak-1000".
    const QString folder = QDir::tempPath() + QStringLiteral("/numerak-%1").arg(::geteuid());
    // mkdir, not mkpath: an existing folder must be checked, never adopted blindly.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
        if (error) *error = QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(strerror(errno)));
        return QString();
    }
    // An already existing folder (EEXIST) reaches this check like a fresh one.
    return IsPrivateFolder(folder, error) ? folder : QString();
}

QString DdeSocketPath(const QString& folder, const QString& service)
{
    return folder + QLatin1Char('/') + service + QStringLiteral(".dde");
}

QString DdeLockPath(const QString& folder, const QString& service)
{
    return DdeSocketPath(folder, service) + QStringLiteral(".lock");
}

std::optional<uid_t> DdePeerUserId(int socketDescriptor)
{
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    // A short or failed answer gives no id rather than a partly filled one.
    if (::getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

bool DdePeerAllowed(int socketDescriptor)
{
    const std::optional<uid_t> peer = DdePeerUserId(socketDescriptor);
    // No id means no access.
    return peer && *peer == ::geteuid();
}
