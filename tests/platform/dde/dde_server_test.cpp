// The hand-off conversation over real local sockets: what reaches the handler, what is refused,
// and which copy serves.

#include "platform/dde/dde_address.h"
#include "platform/dde/dde_protocol.h"
#include "platform/dde/dde_server.h"
#include "tests/platform/dde/dde_test_support.h"
#include "tests/support/application.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>

#include <memory>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Both the servers and the conversations use this name; DdeSocketPath turns it into a socket path
// inside Runtime's folder.
const QString Service = QStringLiteral("numerak-dde-test");

class DdeServer : public ::testing::Test {
protected:
    // Sockets and event processing need an application object before any server is created.
    static void SetUpTestSuite() { test_support::TestApplication(); }

    // A server whose handler records each request's lines.
    std::unique_ptr<TDdeServerConv> Serve()
    {
        // The first argument becomes the object name that the handler's sender carries.
        auto server = std::make_unique<TDdeServerConv>(QStringLiteral("Numer"), nullptr, Service);
        server->OnExecuteMacro = [this](QObject* sender, const QStringList& lines) {
            EXPECT_EQ(sender->objectName(), QStringLiteral("Numer"));
            Received.push_back(lines);
        };
        return server;
    }

    bool ReceivedCount(std::size_t count) const
    {
        // Waits until at least count requests have arrived, then requires exactly that many, so
        // extra deliveries also fail.
        return ProcessEventsUntil([&] { return Received.size() >= count; }) && Received.size() == count;
    }

    // The folder DdeSocketPath puts the socket in; one test opens it to other users.
    TPrivateRuntimeFolder Runtime;
    std::vector<QStringList> Received;
};

struct TRequestCase {
    const char* Name;
    QString Topic;
    QString Request;
    QStringList Lines;  // what the handler receives
};

TEST_F(DdeServer, RequestsReachTheHandlerAsLines)
{
    // The expected lines show the split: a topic compared without regard to case, splitting at
    // both "\r\n" and "\n", a trailing newline giving an empty last line, and an empty request
    // giving one empty line.
    const TRequestCase cases[] = {
        {"spaces need no quoting", "Numer", "[Open(/tmp/My Images/a b.png)]", {"[Open(/tmp/My Images/a b.png)]"}},
        {"topic in capitals", "NUMER", "[Open(/a.tif)]", {"[Open(/a.tif)]"}},
        {"several lines", "Numer", "[Open(/a.tif)]\r\n[Open(/b.tif)]\n", {"[Open(/a.tif)]", "[Open(/b.tif)]", ""}},
        {"empty request", "numer", "", {""}},
        {"short and malformed", "Numer", "[Op", {"[Op"}},
        {"accented path", "Numer", QString::fromUtf8("[Open(/tmp/é è.jpeg)]"),
         {QString::fromUtf8("[Open(/tmp/é è.jpeg)]")}},
    };
    auto server = Serve();
    ASSERT_TRUE(server->Serving()) << server->LastError().toStdString();
    for (const TRequestCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Cleared per case, so that ReceivedCount(1) counts only this case's request.
        Received.clear();
        // One "ok" for the topic, then one for the request.
        EXPECT_EQ(Converse(Service, c.Topic, {c.Request}), QStringList({"ok", "ok"}));
        ASSERT_TRUE(ReceivedCount(1));
        EXPECT_EQ(Received[0], c.Lines);
    }
}

TEST_F(DdeServer, RequestsArriveInOrderAcrossConversations)
{
    auto server = Serve();
    // Two requests in one conversation give three replies.
    EXPECT_EQ(Converse(Service, "Numer", {"[Open(/1)]", "[Open(/2)]"}), QStringList({"ok", "ok", "ok"}));
    EXPECT_EQ(Converse(Service, "Numer", {"[Open(/3)]"}), QStringList({"ok", "ok"}));
    ASSERT_TRUE(ReceivedCount(3));
    EXPECT_EQ(Received[0], QStringList{"[Open(/1)]"});
    EXPECT_EQ(Received[1], QStringList{"[Open(/2)]"});
    EXPECT_EQ(Received[2], QStringList{"[Open(/3)]"});
}

// A handler that runs a nested loop (as a message box does) sees the next request only after
// it has returned.
TEST_F(DdeServer, HandlerRunsToCompletionBeforeTheNextRequest)
{
    auto server = std::make_unique<TDdeServerConv>(QStringLiteral("Numer"), nullptr, Service);
    int depth = 0;
    int deepest = 0;
    server->OnExecuteMacro = [&](QObject*, const QStringList& lines) {
        ++depth;
        deepest = std::max(deepest, depth);
        // A nested loop of up to 200 ms inside the first request. deepest staying 1 shows that the
        // second request was not delivered during it.
        if (lines.first() == QLatin1String("first")) QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
        Received.push_back(lines);
        --depth;
    };
    EXPECT_EQ(Converse(Service, "Numer", {"first", "second"}), QStringList({"ok", "ok", "ok"}));
    ASSERT_TRUE(ReceivedCount(2));
    EXPECT_EQ(Received[1], QStringList{"second"});
    EXPECT_EQ(deepest, 1);
}

TEST_F(DdeServer, UnknownTopicIsRefused)
{
    auto server = Serve();
    // An unknown topic gets a single error reply, with no "ok" before it.
    EXPECT_EQ(Converse(Service, "System", {"[Open(/a)]"}), QStringList{"error unknown topic"});
    QCoreApplication::processEvents();
    EXPECT_TRUE(Received.empty());
}

TEST_F(DdeServer, OversizedRequestIsRefusedAndTheServerGoesOn)
{
    auto server = Serve();
    // The brackets push the request past MaxRequestSize. The topic is still accepted, so the reply
    // is "ok" and then the error.
    const QString huge = QStringLiteral("[Open(") + QString(DdeProtocol::MaxRequestSize, QLatin1Char('x')) + ")]";
    EXPECT_EQ(Converse(Service, "Numer", {huge}), QStringList({"ok", "error request too large"}));
    const QString longTopic(DdeProtocol::MaxTopicSize + 10, QLatin1Char('N'));
    // A topic too long is refused before any "ok".
    EXPECT_EQ(Converse(Service, longTopic, {}), QStringList{"error request too large"});
    EXPECT_EQ(Converse(Service, "Numer", {"[Open(/after)]"}), QStringList({"ok", "ok"}));
    ASSERT_TRUE(ReceivedCount(1));
    EXPECT_EQ(Received[0], QStringList{"[Open(/after)]"});
}

// A peer that sends nothing, or a request without its end, is hung up on after the timeout
// and keeps no one else waiting meanwhile.
TEST_F(DdeServer, SilentPeersAreHungUpOnWithoutBlockingOthers)
{
    auto server = Serve();
    // 300 ms without a complete request ends a conversation.
    server->SetRequestTimeout(300);
    QByteArray silentReply, unfinishedReply;
    QStringList served;
    WhileServing([&] {
        TDdeClientConv silent, unfinished;
        ASSERT_EQ(silent.Connect(Service, "Numer"), TDdeClientConv::TResult::Done);
        ASSERT_EQ(unfinished.Connect(Service, "Numer"), TDdeClientConv::TResult::Done);
        unfinished.SendRaw("[Open(/never-ends");
        TDdeClientConv other;
        ASSERT_EQ(other.Connect(Service, "Numer"), TDdeClientConv::TResult::Done);
        // The third client is answered while the first two are still connected and idle.
        served << (other.ExecuteMacro("[Open(/meanwhile)]") == TDdeClientConv::TResult::Done ? "ok" : "refused");
        // Waits up to 3000 ms, well past the 300 ms request timeout.
        silentReply = silent.ReadReply(3000);
        unfinishedReply = unfinished.ReadReply(3000);
    });
    EXPECT_EQ(served, QStringList{"ok"});
    EXPECT_EQ(silentReply, "error timeout\n");
    EXPECT_EQ(unfinishedReply, "error timeout\n");
    ASSERT_TRUE(ReceivedCount(1));
    EXPECT_EQ(Received[0], QStringList{"[Open(/meanwhile)]"});
}

TEST_F(DdeServer, StaleSocketIsReplaced)
{
    const QString path = DdeSocketPath(Runtime.Path(), Service);
    {
        // A socket file nobody listens on any more, as a crashed copy leaves it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Zeroed, so that strncpy, copying at most size − 1 bytes, always leaves the path
        // terminated.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path - 1);
        // bind creates the socket file. Closing without ever listening leaves a file that refuses
        // connections.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    ASSERT_TRUE(QFile::exists(path));
    // Before any server exists, talking to the leftover file fails.
    EXPECT_TRUE(Converse(Service, "Numer", {}).value(0).startsWith("error"));

    auto server = Serve();
    // Serving means the server replaced the leftover file with its own socket.
    ASSERT_TRUE(server->Serving()) << server->LastError().toStdString();
    EXPECT_EQ(Converse(Service, "Numer", {"[Open(/a)]"}), QStringList({"ok", "ok"}));
    EXPECT_TRUE(ReceivedCount(1));
}

// A second copy runs without the service and takes it over once the first has ended.
TEST_F(DdeServer, SecondCopyWaitsForTheFirst)
{
    auto first = Serve();
    auto second = std::make_unique<TDdeServerConv>(QStringLiteral("Numer"), nullptr, Service);
    // Retries every 50 ms, so the takeover happens well within ProcessEventsUntil's wait.
    second->SetRetryInterval(50);
    std::vector<QStringList> secondReceived;
    second->OnExecuteMacro = [&](QObject*, const QStringList& lines) { secondReceived.push_back(lines); };
    ASSERT_TRUE(first->Serving());
    // The second copy cannot serve while the first holds the service.
    EXPECT_FALSE(second->Serving());

    EXPECT_EQ(Converse(Service, "Numer", {"[Open(/to-first)]"}), QStringList({"ok", "ok"}));
    ASSERT_TRUE(ReceivedCount(1));
    EXPECT_TRUE(secondReceived.empty());

    // Destroying the first server frees the service for the second's next retry.
    first.reset();
    ASSERT_TRUE(ProcessEventsUntil([&] { return second->Serving(); }));
    EXPECT_EQ(Converse(Service, "Numer", {"[Open(/to-second)]"}), QStringList({"ok", "ok"}));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !secondReceived.empty(); }));
    EXPECT_EQ(secondReceived[0], QStringList{"[Open(/to-second)]"});
}

TEST_F(DdeServer, RuntimeFolderOpenToOthersIsNotUsed)
{
    // Read and search rights for others on the runtime folder make the server refuse to start.
    QFile::setPermissions(Runtime.Path(), QFile::permissions(Runtime.Path()) | QFileDevice::ExeOther |
                                              QFileDevice::ReadOther);
    auto server = Serve();
    EXPECT_FALSE(server->Serving());
    EXPECT_TRUE(server->LastError().contains("open to other users")) << server->LastError().toStdString();
    // The refusal happens before any socket file is created.
    EXPECT_FALSE(QFile::exists(DdeSocketPath(Runtime.Path(), Service)));
}

TEST_F(DdeServer, ServiceIsTheProgramNameUpToTheFirstDot)
{
    // Only the file name is used, so the dot in the folder "x.y" is ignored, and "numerak.bin.old"
    // stops at its first dot.
    EXPECT_EQ(DdeServiceName("/opt/x.y/scanner.exe"), "scanner");
    EXPECT_EQ(DdeServiceName("/usr/bin/numerak"), "numerak");
    EXPECT_EQ(DdeServiceName("numerak.bin.old"), "numerak");
}

// The peer's user id comes from the kernel's credentials of the connection.
TEST_F(DdeServer, PeerCredentialsDecide)
{
    int pair[2];
    // Both ends belong to this process, so the peer is this same user.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_EQ(DdePeerUserId(pair[0]), ::geteuid());
    EXPECT_TRUE(DdePeerAllowed(pair[0]));
    ::close(pair[0]);
    ::close(pair[1]);
    // Not a socket, so there are no peer credentials and the peer is not allowed.
    const int notASocket = ::open("/dev/null", O_RDONLY);
    EXPECT_FALSE(DdePeerUserId(notASocket).has_value());
    EXPECT_FALSE(DdePeerAllowed(notASocket));
    ::close(notASocket);
}

// Another user who can reach the socket file (its folder opened on purpose) still gets no
// conversation: the server checks who is calling, not only who may open the file.
TEST_F(DdeServer, AnotherUserIsRefused)
{
    // Only root can switch to another user id.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    auto server = Serve();
    ASSERT_TRUE(server->Serving());
    const QByteArray path = QFile::encodeName(DdeSocketPath(Runtime.Path(), Service));
    // Search rights on the folder and full rights on the socket let another user connect, leaving
    // only the credential check to refuse them.
    ASSERT_EQ(::chmod(QFile::encodeName(Runtime.Path()).constData(), 0711), 0);
    ASSERT_EQ(::chmod(path.constData(), 0777), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Plain system calls only: this is a copy of a threaded process.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(4);
        // A topic line and then a request; sizeof also sends the terminating NUL.
        const char request[] = "Numer\n[Open(/etc/passwd)]";
        // A failed write means the server had already hung up, which counts as refused.
        if (::write(fd, request, sizeof request) < 0) ::_exit(0);  // hung up already
        char reply[64];
        // Any reply bytes make the exit status 1. End of file or an error gives 0. Exit codes 3
        // and 4 mark failures in the child's own setup.
        const ssize_t got = ::read(fd, reply, sizeof reply);
        ::_exit(got > 0 ? 1 : 0);  // 0: refused without a word
    }
    int status = -1;
    // waitpid is polled without blocking while events are processed, so the server can handle the
    // child's connection meanwhile; the wait is up to 10 s.
    ProcessEventsUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 10000);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Lets any late delivery show up in Received before it is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(Received.empty());
}
}  // namespace
