/*
 * Tests the print preview command and dialog. With no document, no dialog opens. When it does
 * open, it is maximised with its defaults. Its controls redraw the preview, and its print button
 * sends one job placed by its settings. The dialog is reached either through the form's menu
 * handler, with test_support::WhenModal acting on it once it is modal, or built directly on a
 * view's I/O component so that its snapshots can be compared.
 */
#include "output/print_preview_dialog.h"
#include "platform/printer/printer.h"
#include "platform/view/image_view.h"
#include "print_job_support.h"
#include "tests/harness/gui_test.h"
#include "tests/support/modal_step.h"

#include <QApplication>
#include <QTimer>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>

namespace {

class PrintPreview : public TGuiTest {
protected:
    void SetUp() override
    {
        TGuiTest::SetUp();
        Form = CreateForm();
        Printer().Settings().setPrinterName(QPrinterInfo::defaultPrinterName());
    }
    void TearDown() override
    {
        Form.reset();
        TGuiTest::TearDown();
    }
    TImageView* AddPage() { return AddPrintPage(*Form); }
    std::unique_ptr<TForm1> Form;
};

}  // namespace

TEST_F(PrintPreview, NoDocumentNoPreview)
{
    bool shown = false;
    // Whatever modal window would come up is closed again and counted.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            shown = true;
            dialog->reject();
        }
    });
    Call(*Form, &TForm1::AperuavantImpression1_oldClick);
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);
    EXPECT_TRUE(Script().Shown().empty());
}

TEST_F(PrintPreview, OpensMaximisedOnTheDocumentWithItsDefaults)
{
    TImageView* view = AddPage();
    bool checked = false;
    const auto step = test_support::WhenModal<TPrintPreviewDialog>([&](TPrintPreviewDialog& dialog) {
        checked = true;
        EXPECT_TRUE(dialog.windowState() & Qt::WindowMaximized);
        // Position buttons have ids of vertical × 3 + horizontal.
        EXPECT_EQ(dialog.Positions->checkedId(), vpCentre * 3 + hpCentre);
        for (QDoubleSpinBox* margin : {dialog.LeftMargin, dialog.TopMargin, dialog.RightMargin, dialog.BottomMargin})
            EXPECT_EQ(margin->value(), 1.0);
        ASSERT_EQ(dialog.SizeMode->count(), 4);
        EXPECT_EQ(dialog.SizeMode->itemText(0), QStringLiteral("Normal"));
        EXPECT_EQ(dialog.SizeMode->itemText(1), QStringLiteral("Fit to page"));
        EXPECT_EQ(dialog.SizeMode->itemText(2), QStringLiteral("Stretch to page"));
        EXPECT_EQ(dialog.SizeMode->itemText(3), QStringLiteral("Specified size"));
        EXPECT_EQ(dialog.GivenWidth->value(), 6.0);
        EXPECT_EQ(dialog.GivenHeight->value(), 4.0);
        EXPECT_EQ(dialog.Gamma->value(), 1.0);
        // Width and height matter only for the specified size.
        EXPECT_FALSE(dialog.GivenWidth->isEnabled());
        // Choosing the specified size enables the width field.
        dialog.SizeMode->setCurrentIndex(smGivenSize);
        EXPECT_TRUE(dialog.GivenWidth->isEnabled());
        for (QAbstractButton* button : dialog.Positions->buttons()) EXPECT_FALSE(button->accessibleName().isEmpty());
        dialog.CloseButton->click();
    });
    Call(*Form, &TForm1::AperuavantImpression1_oldClick);
    EXPECT_TRUE(checked);
    EXPECT_EQ(view->Tag, 0);
}

TEST_F(PrintPreview, RedrawsAsValuesChangeAndPrintsOneCopyWithItsSettings)
{
    TImageView* view = AddPage();
    TPrintPreviewDialog dialog(view->IO());
    dialog.resize(1000, 700);
    const QImage centred = dialog.Snapshot();
    // Button id 0 is top left.
    dialog.Positions->button(vpTop * 3 + hpLeft)->click();
    const QImage topLeft = dialog.Snapshot();
    EXPECT_NE(centred, topLeft);
    dialog.LeftMargin->setValue(2);
    EXPECT_NE(dialog.Snapshot(), topLeft);
    dialog.LeftMargin->setValue(1);
    // Putting the margin back gives the same picture, so the preview depends only on the current
    // values.
    EXPECT_EQ(dialog.Snapshot(), topLeft);
    dialog.Gamma->setValue(2);
    // The gamma table keeps 0 at 0, so an all-black image looks the same.
    EXPECT_EQ(dialog.Snapshot(), topLeft);  // black stays black
    dialog.Gamma->setValue(1);

    const QStringList before = JobFiles();
    dialog.PrintButton->click();
    const QStringList jobs = NewJobs(before);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(PageCount(jobs[0]), 1);
    // Top left, one inch inside the printable area, which starts 10 points in on the queue's A4.
    const QRect ink = InkBox(jobs[0], 100);
    // 10 points at 100 dpi is 13.9 pixels, and the one-inch default margin adds 100.
    const double origin = 10 / 72.0 * 100 + 100;
    EXPECT_NEAR(ink.left(), origin, 2);
    EXPECT_NEAR(ink.top(), origin, 2);
    // Printed at normal size, 300 × 200 pixels at 100 dpi is 3 × 2 inches, or 300 × 200 pixels at
    // 100 dpi again.
    EXPECT_NEAR(ink.width(), 300, 2);
    EXPECT_NEAR(ink.height(), 200, 2);

    Script().ConfirmPrinterSetup(false);
    dialog.PrinterSetup->click();
    // The set-up button opens the printer set-up dialog, which the script cancels.
    EXPECT_EQ(Script().Shown().size(), 1u);
}
