// Files handed over by the shell through the running window's own conversation server, and
// files dropped on the window.

#include "platform/dde/dde_address.h"
#include "platform/dde/dde_server.h"
#include "platform/view/image_view.h"
#include "tests/harness/gui_test.h"
#include "tests/platform/dde/dde_test_support.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>

namespace {
class HandOff : public TGuiTest {
protected:
    void SetUp() override
    {
        TGuiTest::SetUp();
        ASSERT_TRUE(FWork.isValid());
        Form = CreateForm();
        Form->show();
        ASSERT_TRUE(Form->Numer->Serving()) << Form->Numer->LastError().toStdString();
    }
    void TearDown() override
    {
        Form.reset();
        TGuiTest::TearDown();
    }

    // A w x h picture written by Qt's own writer.
    QString MakeImage(const QString& relative, int w, int h)
    {
        const QString path = FWork.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        return path;
    }

    // Sends each request as the shell does and waits until the window has taken them all.
    void Send(const QStringList& requests, int tabsAfter)
    {
        const QString service = DdeServiceName(QCoreApplication::applicationFilePath());
        QStringList expected(requests.size() + 1, QStringLiteral("ok"));
        EXPECT_EQ(Converse(service, QStringLiteral("Numer"), requests), expected);
        EXPECT_TRUE(ProcessEventsUntil([&] { return Form->PageControl2->count() >= tabsAfter; }, 5000));
        QCoreApplication::processEvents();
        EXPECT_EQ(Form->PageControl2->count(), tabsAfter);
    }

    TImageView* ViewAt(int index) const { return TForm1::ViewOfSheet(Form->PageControl2->widget(index)); }
    int WidthAt(int index) const { return ViewAt(index)->IO().IEBitmap()->Width(); }

    void Drop(QMimeData* data)
    {
        const QPoint at = Form->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Form.get(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Form.get(), &drop);
        delete data;
    }

    TPrivateRuntimeFolder Runtime;
    QTemporaryDir FWork;
    std::unique_ptr<TForm1> Form;
};

TEST_F(HandOff, OpensThePathAsSentAtFullSizeAndTouchesNothingElse)
{
    const QString path = MakeImage("My Images/a b.png", 40, 30);
    Form->LastImageWidth = 7;
    Form->SetStatusText("before");
    Send({"[Open(" + path + ")]"}, 1);

    EXPECT_EQ(TabCaptions(*Form), QStringList{"Image 0"});
    EXPECT_EQ(WidthAt(0), 40);
    EXPECT_FALSE(ViewAt(0)->AutoFit());
    EXPECT_EQ(ViewAt(0)->Zoom(), 100.0);
    EXPECT_EQ(ViewAt(0)->Tag, 0);
    EXPECT_EQ(Form->windowTitle(), "Numerak! 3.0");
    EXPECT_EQ(Form->StatusText(), "before");
    EXPECT_EQ(Form->LastImageWidth, 7);
    // The hand-off column: close all even with one tab; save all, rotate and PDF untouched.
    for (QObject* on : std::initializer_list<QObject*>{Form->toutfermer, Form->fermer, Form->Copier1,
                                                       Form->Enregistrersous1, Form->Imprimer1, Form->SpeedButton6,
                                                       Form->zoom, Form->hor, Form->SpeedButton10, Form->Annuler1})
        EXPECT_TRUE(on->property("enabled").toBool()) << on->objectName().toStdString();
    EXPECT_TRUE(Form->Image1->menuAction()->isEnabled());
    for (QObject* kept : std::initializer_list<QObject*>{Form->CustomItem1, Form->retour45, Form->pdf})
        EXPECT_FALSE(kept->property("enabled").toBool()) << kept->objectName().toStdString();
    EXPECT_FALSE(Form->PopupMenu1AutoPopup);
}

TEST_F(HandOff, RequestsOpenTabsInArrivalOrderAndOnlyTheFirstLine)
{
    const QString a = MakeImage("a.png", 40, 30);
    const QString b = MakeImage("b.bmp", 20, 10);
    const QString c = MakeImage("c.png", 12, 12);
    Send({"[Open(" + a + ")]", "[Open(" + b + ")]"}, 2);
    Send({"[Open(" + c + ")]\r\n[Open(" + a + ")]"}, 3);
    EXPECT_EQ(WidthAt(0), 40);
    EXPECT_EQ(WidthAt(1), 20);
    EXPECT_EQ(WidthAt(2), 12);
    EXPECT_EQ(TabCaptions(*Form), QStringList({"Image 0", "Image 1", "Image 2"}));
}

// Malformed requests are cut all the same: an empty first line does nothing, a short one
// leaves an empty tab without a word, a path that cannot be opened shows the error box.
TEST_F(HandOff, MalformedRequests)
{
    Script().AcceptError();
    Send({"[Open(" + FWork.filePath("missing.png") + ")]"}, 1);
    ASSERT_EQ(Script().Shown().size(), 1u);
    EXPECT_EQ(Script().Shown()[0].Kind, TDialogKind::dkError);
    // The tab of the failed load can be closed again.
    EXPECT_TRUE(Form->fermer->isEnabled());

    Send({"", "\n[Open(/ignored.png)]"}, 1);
    Send({"[Op"}, 2);
    EXPECT_TRUE(ViewAt(1)->IO().IEBitmap()->Empty());
    EXPECT_EQ(Script().Shown().size(), 1u);
}

// A request that arrives inside another command (a modal window open, the window disabled as
// during an acquisition) waits until that command is over.
TEST_F(HandOff, RequestsWaitWhileACommandRuns)
{
    const QString a = MakeImage("a.png", 40, 30);
    auto waitedInVain = [&] {
        ProcessEventsUntil([] { return false; }, 300);
        return Form->PageControl2->count();
    };
    {
        QDialog dialog(Form.get());
        dialog.setModal(true);
        dialog.show();
        Send({"[Open(" + a + ")]"}, 0);
        EXPECT_EQ(waitedInVain(), 0);
    }
    EXPECT_TRUE(ProcessEventsUntil([&] { return Form->PageControl2->count() == 1; }));

    Form->setEnabled(false);
    Send({"[Open(" + a + ")]"}, 1);
    EXPECT_EQ(waitedInVain(), 1);
    Form->setEnabled(true);
    EXPECT_TRUE(ProcessEventsUntil([&] { return Form->PageControl2->count() == 2; }));
}

TEST_F(HandOff, DroppedFilesOpenOneTabEach)
{
    const QString a = MakeImage("drop/a.png", 40, 30);
    const QString b = MakeImage("drop/b c.bmp", 20, 10);
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    Drop(data);

    ASSERT_EQ(Form->PageControl2->count(), 2);
    EXPECT_EQ(WidthAt(0), 40);
    EXPECT_EQ(WidthAt(1), 20);
    EXPECT_TRUE(ViewAt(0)->AutoFit());
    EXPECT_TRUE(ViewAt(1)->AutoFit());
    EXPECT_EQ(Form->windowTitle(), "Numerak! 3.0 : " + b);
    EXPECT_EQ(Form->TrackBar1->value(), 0);
    EXPECT_TRUE(Form->toutfermer->isEnabled());
}

// Plain text: one path per line; blank lines are no files. An unreadable file is reported and
// the next one still opens.
TEST_F(HandOff, DroppedTextOpensEachLine)
{
    const QString a = MakeImage("a.png", 40, 30);
    auto* data = new QMimeData;
    data->setText(FWork.filePath("missing.png") + "\r\n\r\n" + a + "\n");
    Script().AcceptError();
    Drop(data);

    ASSERT_EQ(Form->PageControl2->count(), 2);
    EXPECT_TRUE(ViewAt(0)->IO().IEBitmap()->Empty());
    EXPECT_EQ(WidthAt(1), 40);
    EXPECT_EQ(Form->windowTitle(), "Numerak! 3.0 : " + a);
}
}  // namespace
