// The Qt side of a scan: the program's windows are disabled while the driver is modal and
// enabled again on every way out, and events keep flowing through the modal loop.

#include "platform/twain/qt_twain_host.h"
#include "tests/scan/twain/sim_fixture.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

using namespace twain_test;

namespace {

class QtHostTest : public TwainSimTest {
protected:
    static void SetUpTestSuite()
    {
        if (!qApp) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "qt_host_test";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }

    // Scans with the Qt host, recording on each progress step whether the window was enabled.
    bool ScanWhileShowing(QWidget& window, const TSimSource& source, std::vector<bool>& enabledDuring)
    {
        TSimScript script;
        script.Sources = {source};
        TwainSimReset(script);
        io = Scanner();
        io->ScannerParams().Host = &host;
        io->ScannerParams().ParentWindow = &window;
        io->OnProgress = [&](void*, int percent) {
            if (percent < 100) enabledDuring.push_back(window.isEnabled());
        };
        return io->ScanToImage();
    }

    TQtTwainHost host;
    std::unique_ptr<TImageIO> io;
};

TEST_F(QtHostTest, OtherWindowsAreDisabledDuringTheScanAndBackAfterwards)
{
    QWidget window;
    window.show();
    std::vector<bool> enabledDuring;
    EXPECT_TRUE(ScanWhileShowing(window, StandardSource(), enabledDuring));
    EXPECT_EQ(enabledDuring, (std::vector<bool>{false}));
    EXPECT_TRUE(window.isEnabled());

    TSimSource cancelling = StandardSource();
    cancelling.Strips[1].Return = TWRC_CANCEL;
    enabledDuring.clear();
    EXPECT_FALSE(ScanWhileShowing(window, cancelling, enabledDuring));
    EXPECT_EQ(enabledDuring, (std::vector<bool>{false}));
    EXPECT_TRUE(window.isEnabled());

    TSimSource refusing = StandardSource();
    refusing.EnableReturn = TWRC_FAILURE;
    EXPECT_FALSE(ScanWhileShowing(window, refusing, enabledDuring));
    EXPECT_TRUE(window.isEnabled());
}

TEST_F(QtHostTest, TimersRunWhileTheDriverIsOpenAndTheProxyLivesAsLongAsTheComponent)
{
    QWidget window;
    window.show();
    TSimSource slow = StandardSource();
    slow.Events = std::vector<TW_UINT16>(20, MSG_NULL);
    slow.Events.push_back(MSG_XFERREADY);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(1);
    std::vector<bool> enabledDuring;
    EXPECT_TRUE(ScanWhileShowing(window, slow, enabledDuring));
    EXPECT_GT(ticks, 0);
    void* proxy = io->ScannerParams().Shared.ProxyWindow;
    ASSERT_NE(proxy, nullptr);
    EXPECT_TRUE(QApplication::topLevelWidgets().contains(static_cast<QWidget*>(proxy)));
    EXPECT_FALSE(static_cast<QWidget*>(proxy)->isVisible());
    TSimScript again;
    again.Sources = {StandardSource()};
    TwainSimReset(again);
    EXPECT_TRUE(io->ScanToImage());
    EXPECT_EQ(io->ScannerParams().Shared.ProxyWindow, proxy) << "the proxy is kept between scans";
    io.reset();
    EXPECT_FALSE(QApplication::topLevelWidgets().contains(static_cast<QWidget*>(proxy)));
}

TEST_F(QtHostTest, QuittingTheProgramEndsTheModalLoop)
{
    QWidget window;
    window.show();
    TSimSource waiting = StandardSource();
    waiting.Events = std::vector<TW_UINT16>(100000, MSG_NULL);
    std::vector<bool> enabledDuring;
    bool scanned = true;
    // The scan runs inside the program's own event loop, as a command does, and the program
    // is asked to quit while the driver waits.
    QTimer::singleShot(0, [&] { scanned = ScanWhileShowing(window, waiting, enabledDuring); });
    QTimer::singleShot(30, [] { QCoreApplication::quit(); });
    QApplication::exec();
    EXPECT_FALSE(scanned);
    EXPECT_TRUE(window.isEnabled());
}

}  // namespace
