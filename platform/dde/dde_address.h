#pragma once
// Where a conversation service lives: a socket named after the service in the user's runtime
// folder ($XDG_RUNTIME_DIR, else a private folder of our own below the temporary folder), and
// beside it the lock held by the copy that serves it.

#include <QString>

#include <optional>
#include <sys/types.h>

// The service of a program file: its file name up to the first "." ("scanner.exe" -> "scanner").
QString DdeServiceName(const QString& programFile);

// The folder for the sockets, created when missing. Empty, with the reason in error, when it
// exists but could be reached by another user (not ours, not a folder, or open to others).
QString DdeRuntimeFolder(QString* error = nullptr);

QString DdeSocketPath(const QString& folder, const QString& service);
QString DdeLockPath(const QString& folder, const QString& service);

// The user id of the process at the other end of a connected local socket.
std::optional<uid_t> DdePeerUserId(int socketDescriptor);
// Only the user who runs the program may talk to it.
bool DdePeerAllowed(int socketDescriptor);
