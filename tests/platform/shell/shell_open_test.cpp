#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "platform/shell/shell_open.h"
#include "tests/platform/shell/xdg_test_support.h"
#include "tests/support/application.h"
#include "tests/support/peer_required.h"

TEST(ShellOpen, RecorderTakesRequestsWhileItLives) {
    TShellRecorder outer;
    {
        TShellRecorder inner;
        EXPECT_TRUE(ShellOpen("/tmp/a.pdf"));
        EXPECT_EQ(inner.Requests(), QStringList{"/tmp/a.pdf"});
    }
    EXPECT_TRUE(ShellOpen("http://example.invalid/"));
    EXPECT_EQ(outer.Requests(), QStringList{"http://example.invalid/"});
}

namespace {

void WriteText(const QString& path, const QString& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

// An X server of the test's own (the offscreen platform has no desktop services to hand a
// request on), on a display number it picks itself.
class TPrivateDisplay {
public:
    TPrivateDisplay()
    {
        FServer.start("Xvfb", {"-displayfd", "1", "-screen", "0", "320x240x24", "-nolisten", "tcp"});
        if (FServer.waitForStarted(10000) && FServer.waitForReadyRead(10000))
            FName = ":" + QString::fromLatin1(FServer.readLine()).trimmed();
    }
    ~TPrivateDisplay()
    {
        FServer.terminate();
        FServer.waitForFinished(10000);
    }
    const QString& Name() const { return FName; }

private:
    QProcess FServer;
    QString FName;
};

}  // namespace

// Without a recorder the request goes through xdg-open to the desktop's default application for
// the file's type, here a handler registered with xdg-mime in private XDG folders. The handler
// finishes only once the test has seen ShellOpen return: a ShellOpen that waited for it would
// make it run out of patience and say so instead. Without xdg-open the request fails.
TEST(ShellOpen, RealDesktopRequestStartsTheHandlerWithoutWaitingForIt) {
    REQUIRE_TOOLS("Xvfb", "xdg-open", "xdg-mime");
    const TPrivateDisplay display;
    ASSERT_FALSE(display.Name().isEmpty());
    qputenv("DISPLAY", display.Name().toLocal8Bit());
    test_support::TestApplication([](int& argc, char** argv) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        return new QApplication(argc, argv);
    });
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");

    TTemporaryXdg xdg;
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString handler = work.filePath("handler.sh"), go = work.filePath("go"), seen = work.filePath("seen");
    WriteText(handler, "#!/bin/sh\n"
                       "for i in $(seq 200); do\n"
                       "  if [ -e '" + go + "' ]; then echo \"opened $1\" > '" + seen + ".part'; mv '" + seen + ".part' '" +
                           seen + "'; exit 0; fi\n"
                       "  sleep 0.1\n"
                       "done\n"
                       "echo 'the caller waited' > '" + seen + "'\n");
    QFile::setPermissions(handler, QFile::permissions(handler) | QFileDevice::ExeOwner);
    WriteText(xdg.Applications() + "/numerak-test-handler.desktop",
              "[Desktop Entry]\nType=Application\nName=Numerak test handler\nExec=" + handler +
                  " %f\nMimeType=text/plain;\nNoDisplay=true\n");
    const QString document = work.filePath("page.txt");
    WriteText(document, "some text\n");

    ASSERT_EQ(QProcess::execute("xdg-mime", {"default", "numerak-test-handler.desktop", "text/plain"}), 0);
    ASSERT_EQ(XdgMimeDefault("text/plain").toStdString(), "numerak-test-handler.desktop");

    // With no xdg-open to hand the request to, the failure is reported instead of success.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    EXPECT_FALSE(ShellOpen(document));
    qputenv("PATH", path);

    const bool accepted = ShellOpen(document);
    WriteText(go, "");
    for (int i = 0; i < 300 && !QFile::exists(seen); ++i) QThread::msleep(100);
    QFile result(seen);
    const QString outcome = result.open(QIODevice::ReadOnly) ? QString::fromUtf8(result.readAll()).trimmed() : QString();
    EXPECT_TRUE(accepted);
    EXPECT_EQ(outcome.toStdString(), ("opened " + document).toStdString());
}
