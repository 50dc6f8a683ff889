/*
 * Sets up the shared fixture for the document tests: a visible main window, the C locale and the
 * harness's scripted dialogs, plus helpers that write coloured BMPs into a temporary work folder,
 * open files through the open command and read back pixels and control states. The harness must be
 * set up before Form is created, and Form is destroyed before the harness tears down.
 */
#include "tests/documents/form_fixture.h"

#include "formats/imageio/image_io.h"
#include "platform/view/image_view.h"

#include <QTabWidget>

void TFormTest::SetUp()
{
    TGuiTest::SetUp();
    // MakeBmp writes into this folder, so a failed temporary directory stops the test here.
    ASSERT_TRUE(FWork.isValid());
    // The C locale makes locale-dependent number and text formatting the same on every machine.
    QLocale::setDefault(QLocale::c());
    Script = &TGuiTest::Script();
    Form = CreateForm();
    Form->show();
}

void TFormTest::TearDown()
{
    // Destroys the window while the harness it was created under still exists.
    Form.reset();
    TGuiTest::TearDown();
}

QString TFormTest::WorkPath(const QString& name) const
{
    return FWork.filePath(name);
}

QString TFormTest::MakeBmp(const QString& name, int w, int h)
{
    TImageIO io;
    TIEBitmap& b = *io.IEBitmap();
    // Each pixel's bytes are stored as blue = x, green = y, red = 77, cut to 8 bits; for example
    // (3, 4) gives {3, 4, 77} and x = 300 gives blue 44.
    b.Allocate(w, h, ipf24RGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = b.ScanLine(y) + 3 * x;
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 77;
        }
    const QString path = WorkPath(name);
    io.SaveToFile(path.toStdString());
    // Aborting is the writer's failure flag; the path is still returned so the test can go on.
    EXPECT_FALSE(io.Aborting) << path.toStdString();
    return path;
}

void TFormTest::Open(const QString& path)
{
    // The open dialog's answer must be queued before the command runs and asks for it.
    Script->ChooseOpen(path);
    Form->Ouvrir1_oldClick();
}

TImageView* TFormTest::View() const
{
    return Form->ActiveView();
}

QString TFormTest::TabText(int index) const
{
    return Form->PageControl2->tabText(index);
}

bool TFormTest::Enabled(const char* objectName) const
{
    // Looks up an action first, then a widget, by object name; an unknown name fails the test and
    // reads as disabled.
    if (auto* action = Form->findChild<QAction*>(objectName)) return action->isEnabled();
    if (auto* widget = Form->findChild<QWidget*>(objectName)) return widget->isEnabled();
    ADD_FAILURE() << "no control " << objectName;
    return false;
}

std::array<uint8_t, 3> PixelAt(const TIEBitmap& bitmap, int x, int y)
{
    // Assumes 3 bytes per pixel, so it only suits 24-bit bitmaps; bytes are returned in stored
    // order.
    const uint8_t* p = bitmap.ScanLine(y) + 3 * x;
    return {p[0], p[1], p[2]};
}
