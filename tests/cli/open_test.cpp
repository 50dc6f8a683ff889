// numerak-open as the shell's side of the hand-off.

#include "platform/dde/dde_address.h"
#include "platform/dde/dde_server.h"
#include "tests/platform/dde/dde_test_support.h"
#include "tests/support/application.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace {
// Program is never started through this constant in the first three tests; its path only feeds
// DdeServiceName, so a server built with that name is found by the tool as if it were a running
// copy of the program.
const QString Program = QStringLiteral(NUMERAK_BINARY_DIR "/app/numerak");
const QString Tool = QStringLiteral(NUMERAK_BINARY_DIR "/app/numerak-open");

// Ends a process the test made, whatever the test finds.
struct TEndProcess {
    // Process id to end; it is built only after a positive id is confirmed, because kill with 0
    // would signal the whole process group.
    qint64 Pid;
    ~TEndProcess() { ::kill(pid_t(Pid), SIGTERM); }
};

class NumerakOpen : public ::testing::Test {
protected:
    // Builds the shared application once for the suite, so the event processing that Run and the
    // servers rely on has one to work in.
    static void SetUpTestSuite() { test_support::TestApplication(); }

    struct TRun {
        // Stays -1 only if the returned value is built without a run.
        int ExitCode = -1;
        QString Errors;
    };
    // Runs the tool in the work folder while this thread keeps serving.
    TRun Run(const QStringList& arguments)
    {
        QProcess process;
        process.setWorkingDirectory(Work.path());
        process.start(Tool, arguments);
        EXPECT_TRUE(process.waitForStarted());
        // Polls in 10 ms steps instead of blocking in waitForFinished, so this thread keeps
        // handling the server's incoming executes while the tool waits on them; the state check
        // ends the loop at once when the tool is already done, and 60000 bounds the wait.
        ProcessEventsUntil([&] { return process.state() == QProcess::NotRunning || process.waitForFinished(10); }, 60000);
        return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
    }

    QString MakeImage(const QString& name)
    {
        // A 16 by 8 red picture: valid input for the tool, and its content is never checked.
        QImage image(16, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        EXPECT_TRUE(image.save(Work.filePath(name)));
        return Work.filePath(name);
    }

    // Holds the private runtime folder under which the last test looks up the lock file of the
    // started program.
    TPrivateRuntimeFolder Runtime;
    QTemporaryDir Work;
};

TEST_F(NumerakOpen, HandsEveryFileOverAsAFullPathInOrder)
{
    TDdeServerConv server(QStringLiteral("Numer"), nullptr, DdeServiceName(Program));
    ASSERT_TRUE(server.Serving()) << server.LastError().toStdString();
    std::vector<QStringList> received;
    // Appends one entry per execute, so the tests below can check both the order and the number of
    // hand-offs.
    server.OnExecuteMacro = [&](QObject*, const QStringList& lines) { received.push_back(lines); };

    // Relative names are resolved against Work and normalised: "sub/../c.png" must arrive as
    // Work/c.png, and the space in "a b.tif" is passed inside Open(...) without quoting.
    const TRun run = Run({"a b.tif", "sub/../c.png"});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    // The tool may exit before this thread has handled both executes, so the test waits for them
    // rather than checking at once.
    ASSERT_TRUE(ProcessEventsUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received[0], QStringList{"[Open(" + Work.filePath("a b.tif") + ")]"});
    EXPECT_EQ(received[1], QStringList{"[Open(" + Work.filePath("c.png") + ")]"});
}

TEST_F(NumerakOpen, NameWithALineBreakIsRefusedAndTheOthersGo)
{
    TDdeServerConv server(QStringLiteral("Numer"), nullptr, DdeServiceName(Program));
    std::vector<QStringList> received;
    server.OnExecuteMacro = [&](QObject*, const QStringList& lines) { received.push_back(lines); };

    // The name with a line break is refused with exit 1 and a message, while "ok.tif" is still
    // handed over as the only execute.
    const TRun run = Run({"two\nlines.tif", "ok.tif"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Errors.contains("line break")) << run.Errors.toStdString();
    ASSERT_TRUE(ProcessEventsUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received[0], QStringList{"[Open(" + Work.filePath("ok.tif") + ")]"});
}

TEST_F(NumerakOpen, BadUsage)
{
    // An unknown option gives exit 2, and no server is needed for it.
    EXPECT_EQ(Run({"--frobnicate"}).ExitCode, 2);
}

// With no copy running, the tool starts the program and hands the file to it once it answers;
// the next file goes to that same copy.
TEST_F(NumerakOpen, StartsTheProgramWhenNoneRuns)
{
    QTemporaryDir registry;
    // QProcess children inherit this environment, so the program started by the tool uses the
    // temporary registry folder and the offscreen platform, which needs no display.
    qputenv("NUMERAK_REGISTRY_DIR", registry.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString lock = DdeLockPath(Runtime.Path(), DdeServiceName(Program));
    auto servingPid = [&] {
        QFile file(lock);
        // Reads the pid written in the lock file; a missing file or text that is not a number
        // gives 0.
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
    };

    const TRun first = Run({MakeImage("first.png")});
    const qint64 pid = servingPid();
    ASSERT_GT(pid, 0);
    const TEndProcess stop{pid};
    EXPECT_EQ(first.ExitCode, 0) << first.Errors.toStdString();
    const TRun second = Run({MakeImage("second.png")});
    EXPECT_EQ(second.ExitCode, 0) << second.Errors.toStdString();
    // The same pid in the lock file shows that the second file went to the copy the first run
    // started, and that no second copy was started.
    EXPECT_EQ(servingPid(), pid);

    // Only the registry variable is unset here; QT_QPA_PLATFORM stays set for the rest of the
    // process.
    qunsetenv("NUMERAK_REGISTRY_DIR");
}
}  // namespace
