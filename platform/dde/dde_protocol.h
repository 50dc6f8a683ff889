#pragma once
// The conversation over the local socket, both ends.
//
//   client: topic, "\n"              server: "ok\n", or "error <reason>\n" and hang-up
//   client: execute text, "\0"       server: "ok\n", or "error <reason>\n" (and hang-up when
//   ... (any number of requests)              the request was too large)
//
// Texts are UTF-8. A topic line or request longer than its limit is refused, and a peer that
// completes nothing within the request timeout is hung up on.

#include <QByteArray>

namespace DdeProtocol {
inline constexpr qsizetype MaxTopicSize = 256;
// Far beyond any path; bounds what a stranger can make the program hold.
inline constexpr qsizetype MaxRequestSize = 64 * 1024;
inline constexpr char LineEnd = '\n';
inline constexpr char RequestEnd = '\0';
inline const QByteArray Ok = QByteArrayLiteral("ok\n");
inline const QByteArray ErrorPrefix = QByteArrayLiteral("error ");
}  // namespace DdeProtocol
