// The bridge's own windows, driven as a TWAIN application drives the source: the device dialog
// (preview, an area dragged on it, Scan or Cancel) and its texts in both languages.

#include "platform/twain/sane/data_source.h"
#include "scanimage_peer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QThread>
#include <QLabel>
#include <QLibraryInfo>
#include <QMouseEvent>
#include <QPushButton>
#include <QTranslator>

#include <cstdlib>

namespace {

// Creates one QApplication for the whole test process on first use. Later calls return the same
// object.
QApplication& App()
{
    // An offscreen platform lets the dialogs open without a display, unless the environment has
    // already chosen one.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "scan_dialog_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's own globals may already be gone at exit.
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// Finds the visible SaneScanDialog among the top-level widgets. It returns null once the dialog is
// hidden, which is how the tests check that it has closed.
QDialog* Dialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "SaneScanDialog" && w->isVisible()) return qobject_cast<QDialog*>(w);
    return nullptr;
}

// Matches on the shown text, which is translated, so the French test looks up French labels. It
// returns null when no button has that text.
QPushButton* Button(QDialog* dialog, const QString& text)
{
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

class ScanDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The dialog is a widget, so the application must exist before the source is enabled.
        App();
        setenv("SANE_CONFIG_DIR", NUMERAK_SANE_CONFIG, 1);
        // Resolution 50 keeps the preview and the scans small. The bridge reads these options when
        // the device is opened and enabled.
        setenv("NUMERAK_SANE_OPTIONS", "test-picture=Color pattern;resolution=50", 1);
        Library = TSaneLibrary::Acquire();
        TSaneStatus status;
        auto device = TSaneDevice::Open(Library, "test:0", status);
        ASSERT_TRUE(device);
        Source = std::make_unique<TSaneDataSource>(std::move(device), TW_IDENTITY{});
        // In order: show the user interface, make it modal, and no parent window. Enabling then
        // opens the device dialog.
        TW_USERINTERFACE ui{1, 1, nullptr};
        ASSERT_EQ(Source->Entry(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
        ASSERT_TRUE(Dialog());
    }

    void TearDown() override
    {
        TW_USERINTERFACE ui{};
        // The source is disabled before it is destroyed, so the dialog is closed while the device
        // is still open.
        Source->Entry(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
        Source.reset();
        // Removed so the next test, or the French test that has no fixture, does not inherit these
        // options.
        unsetenv("NUMERAK_SANE_OPTIONS");
    }

    // Polls as the session's modal loop does, until the source says something (or 20 s).
    TW_UINT16 NextMessage()
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000) {
            // Lets the dialog and the scan thread's signals run for up to 10 ms before asking the
            // source for a message.
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            TW_EVENT event{};
            // An empty TW_EVENT is enough here. TWRC_DSEVENT means the source has put a message
            // such as MSG_XFERREADY or MSG_CLOSEDSREQ into TWMessage.
            if (Source->Entry(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) == TWRC_DSEVENT) return event.TWMessage;
            QThread::msleep(2);
        }
        // MSG_NULL on timeout makes the callers' comparisons fail instead of hanging.
        return MSG_NULL;
    }

    std::shared_ptr<TSaneLibrary> Library;
    std::unique_ptr<TSaneDataSource> Source;
};

// A left-button press at from, a move to to with the button held, and a release at to, all sent
// straight to the widget so no window system is needed.
void Drag(QWidget* area, QPointF from, QPointF to)
{
    QMouseEvent press(QEvent::MouseButtonPress, from, area->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(area, &press);
    QMouseEvent move(QEvent::MouseMove, to, area->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(area, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, area->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(area, &release);
}

TEST_F(ScanDialog, PreviewThenDraggedAreaIsWhatGetsScanned)
{
    QDialog* dialog = Dialog();
    // Clicking Preview first puts an image in the area, so the later drag has something to select
    // on.
    Button(dialog, "Preview")->click();
    QWidget* area = nullptr;
    // The preview area and the Preview button share an accessible name, so buttons are skipped.
    for (QWidget* w : dialog->findChildren<QWidget*>())
        if (w->accessibleName() == "Preview" && !qobject_cast<QPushButton*>(w)) area = w;
    ASSERT_TRUE(area);
    for (QLabel* label : dialog->findChildren<QLabel*>()) EXPECT_FALSE(label->text().startsWith("Preview failed"));
    area->resize(200, 200);  // the bed is 200 mm square: one pixel a millimetre, less the frame
    // From (21, 31) to (101, 131) on a 200-pixel area over a 200 mm bed, which should select about
    // 20 to 100 mm across and 30 to 130 mm down. The checks below allow 2 mm either way.
    Drag(area, {21, 31}, {101, 131});
    Button(dialog, "Scan")->click();
    // The dialog hides on Scan, before the transfer is reported ready.
    EXPECT_FALSE(Dialog());
    ASSERT_EQ(NextMessage(), MSG_XFERREADY);
    TW_IMAGEINFO info{};
    ASSERT_EQ(Source->Entry(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
    TW_IMAGELAYOUT layout{};
    ASSERT_EQ(Source->Entry(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout), TWRC_SUCCESS);
    // The layout frame is in inches as TW_FIX32 values, so multiplying by 25.4 gives millimetres
    // for comparison with the drag.
    const double left = Fix32ToDouble(layout.Frame.Left) * 25.4, top = Fix32ToDouble(layout.Frame.Top) * 25.4;
    const double right = Fix32ToDouble(layout.Frame.Right) * 25.4, bottom = Fix32ToDouble(layout.Frame.Bottom) * 25.4;
    EXPECT_NEAR(left, 20, 2);
    EXPECT_NEAR(top, 30, 2);
    EXPECT_NEAR(right, 100, 2);
    EXPECT_NEAR(bottom, 130, 2);
    // scanimage is asked for exactly the frame the source reported. Matching sizes show that the
    // source scans that area and not the rough one that was dragged.
    const TPeerScan peer = Scanimage("test:0", "--resolution 50 --test-picture 'Color pattern' -l " + std::to_string(left)
                                                   + " -t " + std::to_string(top) + " -x " + std::to_string(right - left)
                                                   + " -y " + std::to_string(bottom - top));
    EXPECT_EQ(info.ImageWidth, peer.Width);
    EXPECT_EQ(info.ImageLength, peer.Height);
    TW_PENDINGXFERS pending{};
    // Ending the pending transfer lets TearDown disable the source from an idle state.
    EXPECT_EQ(Source->Entry(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
}

TEST_F(ScanDialog, ModeChosenInTheDialogIsTheImagesPixelType)
{
    QComboBox* mode = nullptr;
    for (QComboBox* c : Dialog()->findChildren<QComboBox*>())
        if (c->accessibleName() == "Mode") mode = c;
    ASSERT_TRUE(mode);
    // "Black and white" is the dialog's entry for 1-bit lineart.
    mode->setCurrentIndex(mode->findText("Black and white"));
    Button(Dialog(), "Scan")->click();
    ASSERT_EQ(NextMessage(), MSG_XFERREADY);
    TW_IMAGEINFO info{};
    ASSERT_EQ(Source->Entry(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
    EXPECT_EQ(info.PixelType, TWPT_BW);
    EXPECT_EQ(info.BitsPerPixel, 1);
    TW_PENDINGXFERS pending{};
    Source->Entry(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
}

TEST_F(ScanDialog, CancelAsksToCloseTheSource)
{
    Button(Dialog(), "Cancel")->click();
    // Cancel does not close the source itself. It asks the application to close it.
    EXPECT_EQ(NextMessage(), MSG_CLOSEDSREQ);
    EXPECT_FALSE(Dialog());
}

TEST(ScanDialogLanguage, FrenchWhenTheProgramSpeaksFrench)
{
    App();
    QTranslator french;
    // Loads Qt's own French catalogue, not one belonging to the bridge. The message names the
    // package that supplies it when it is missing.
    ASSERT_TRUE(french.load(QLocale(QLocale::French), "qt", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        << "Qt's French catalogue (qt6-translations-l10n)";
    QApplication::installTranslator(&french);
    setenv("SANE_CONFIG_DIR", NUMERAK_SANE_CONFIG, 1);
    auto library = TSaneLibrary::Acquire();
    TSaneStatus status;
    // This test does not use the fixture, so it opens and enables its own source.
    TSaneDataSource source(TSaneDevice::Open(library, "test:0", status), TW_IDENTITY{});
    TW_USERINTERFACE ui{1, 1, nullptr};
    ASSERT_EQ(source.Entry(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
    ASSERT_TRUE(Dialog());
    // The Scan and Cancel buttons must show Qt's French texts.
    EXPECT_TRUE(Button(Dialog(), "Scanner"));
    EXPECT_TRUE(Button(Dialog(), "Annuler"));
    Button(Dialog(), "Annuler")->click();
    source.Entry(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
    // Removed so later tests in the same process find the English texts again.
    QApplication::removeTranslator(&french);
}

} // namespace
