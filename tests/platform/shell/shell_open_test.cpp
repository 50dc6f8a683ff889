#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include "platform/shell/shell_open.h"
#include "tests/support/application.h"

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

// With no xdg-open to hand the request to, ShellOpen reports the failure instead of success
// (the application object is the offscreen one, whose desktop services hand nothing on).
TEST(ShellOpen, MissingDesktopToolIsAFailure) {
    test_support::TestApplication();
    QTemporaryDir dir;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    EXPECT_FALSE(ShellOpen(dir.filePath("missing.numerak-test")));
    qputenv("PATH", path);
}
