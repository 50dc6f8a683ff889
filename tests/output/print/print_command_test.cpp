/*
 * Drives the print menu command end to end on the test print scheduler. The tests cover copies
 * printed as separate one-page jobs counted down on the spin button, Esc cancelling a copy,
 * printer errors ending the loop, and the printer set-up dialog. Each test gets a fresh form.
 * Printer() settings are shared across tests, so TearDown puts back everything a test here may
 * change. New jobs are found by listing the scheduler's output folder before and after printing,
 * with the print_job_support helpers.
 */
#include "output/print_to_canvas.h"
#include "platform/controls/up_down.h"
#include "platform/printer/printer.h"
#include "platform/printer/printer_setup_dialog.h"
#include "platform/view/image_view.h"
#include "print_job_support.h"
#include "tests/harness/gui_test.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QRadioButton>
#include <QKeyEvent>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QProgressBar>
#include <QTabWidget>

#include <set>

namespace {

// The message shown once when Esc cancels printing.
const QString Cancelled = QStringLiteral("Impression annulée");

class PrintCommand : public TGuiTest {
protected:
    void SetUp() override
    {
        TGuiTest::SetUp();
        Form = CreateForm();
        // Starts every test on the scheduler's default queue, whatever queue an earlier test
        // chose.
        Printer().Settings().setPrinterName(QPrinterInfo::defaultPrinterName());
    }
    void TearDown() override
    {
        Form.reset();
        // Undoes PDF output, the chosen queue, and the A5 and landscape settings from the set-up
        // dialog test.
        Printer().Settings().setOutputFormat(QPrinter::NativeFormat);
        Printer().Settings().setPrinterName(QPrinterInfo::defaultPrinterName());
        Printer().Settings().setPageSize(QPageSize(QPageSize::A4));
        Printer().Settings().setPageOrientation(QPageLayout::Portrait);
        TGuiTest::TearDown();
    }
    TImageView* AddPage() { return AddPrintPage(*Form); }
    std::unique_ptr<TForm1> Form;
};

}  // namespace

TEST_F(PrintCommand, ThreeCopiesAreThreeOnePageJobsAtThePagesTrueSize)
{
    AddPage();
    // The print dialog is expected to come up preset to this count, while the script answers it
    // with 3 copies.
    Form->UpDown1->SetPosition(2);
    std::vector<int> counted;
    QObject::connect(Form->UpDown1, &TUpDown::Changed, [&](int position) { counted.push_back(position); });
    // What the window shows while each copy renders.
    std::set<std::pair<int, QString>> shown;
    // Records each position and status pair seen while a copy renders; the set collapses the many
    // progress calls of one copy into one entry.
    Form->ImageIO1.OnProgress = [&](void*, int) { shown.insert({Form->UpDown1->Position(), Form->StatusText()}); };
    const QStringList before = JobFiles();
    Script().ConfirmPrint(true, 3);
    Call(*Form, &TForm1::Imprimer1_oldClick);

    ASSERT_EQ(Script().Shown().size(), 1u);
    EXPECT_EQ(Script().Shown()[0].Copies, 2);  // preset from the spin button
    // The spin button counts down the copies left: 3, then 2, then 1.
    EXPECT_EQ(counted, (std::vector<int>{3, 2, 1}));
    const QString printing = QStringLiteral("Impression en cours...<Esc> pour annuler");
    EXPECT_EQ(shown, (std::set<std::pair<int, QString>>{{3, printing}, {2, printing}, {1, printing}}));
    EXPECT_EQ(Form->UpDown1->Position(), 1);
    EXPECT_EQ(Form->CopiesLeft, 0);
    EXPECT_TRUE(Form->StatusText().isEmpty());
    // The printer's own copy count stays 1, because each copy is its own job.
    EXPECT_EQ(Printer().Settings().copyCount(), 1);
    // After printing, the I/O component is attached to the active view again.
    EXPECT_EQ(Form->ImageIO1.AttachedImage(), Form->ActiveView());

    const QStringList jobs = NewJobs(before);
    ASSERT_EQ(jobs.size(), 3);
    for (const QString& job : jobs) {
        EXPECT_EQ(PageCount(job), 1) << job.toStdString();
        // The queue's page is A4; at 100 dpi the 3 × 2 inch image is 300 × 200 dots, centred.
        EXPECT_NEAR(PageSize(job).width(), 595.3, 0.5);
        EXPECT_NEAR(PageSize(job).height(), 841.9, 0.5);
        QSize page;
        const QRect ink = InkBox(job, 100, &page);
        EXPECT_NEAR(ink.width(), 300, 2) << job.toStdString();
        EXPECT_NEAR(ink.height(), 200, 2) << job.toStdString();
        // Centred on the rendered page, to within 2 pixels.
        EXPECT_NEAR(ink.center().x(), page.width() / 2.0, 2);
        EXPECT_NEAR(ink.center().y(), page.height() / 2.0, 2);
    }
}

TEST_F(PrintCommand, CancelledDialogPrintsNothingAndClearsTheStatus)
{
    AddPage();
    Form->SetStatusText(QStringLiteral("x"));
    const QStringList before = JobFiles();
    Script().ConfirmPrint(false, 3);
    // The script answers the print dialog with Cancel.
    Call(*Form, &TForm1::Imprimer1_oldClick);
    EXPECT_TRUE(Form->StatusText().isEmpty());
    EXPECT_EQ(Form->UpDown1->Position(), 1);
    EXPECT_TRUE(NewJobs(before).isEmpty());
}

TEST_F(PrintCommand, EscDuringTheLoopAbortsTheCopyInProgressAndStops)
{
    AddPage();
    const QStringList before = JobFiles();
    // Esc arrives while the second copy renders.
    QObject::connect(Form->UpDown1, &TUpDown::Changed, [&](int position) {
        if (position == 2)
            QCoreApplication::postEvent(Form->PageControl2, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    // Answer(mrOk) dismisses the cancellation message.
    Script().ConfirmPrint(true, 3).Answer(TModalResult::mrOk);
    Call(*Form, &TForm1::Imprimer1_oldClick);

    EXPECT_EQ(Script().ShownTexts().count(Cancelled), 1);
    EXPECT_EQ(Form->UpDown1->Position(), 1);
    EXPECT_TRUE(Form->StatusText().isEmpty());
    EXPECT_FALSE(Printer().Printing());
    // Only the first copy reaches the queue: the aborted second leaves no job, and the third is
    // never started.
    EXPECT_EQ(NewJobs(before).size(), 1);

    // Printing works again afterwards.
    Script().ConfirmPrint(true, 1);
    const QStringList again = JobFiles();
    Call(*Form, &TForm1::Imprimer1_oldClick);
    EXPECT_EQ(NewJobs(again).size(), 1);
}

TEST_F(PrintCommand, PrintToFileWritesThePageAndACancelledCopyLeavesTheOldFile)
{
    AddPage();
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("page.pdf"));
    // Output goes to a PDF file instead of the queue, so the page is read back from that file.
    Printer().Settings().setOutputFormat(QPrinter::PdfFormat);
    Printer().Settings().setOutputFileName(target);
    const QStringList before = JobFiles();
    Script().ConfirmPrint(true, 1);
    Call(*Form, &TForm1::Imprimer1_oldClick);
    EXPECT_EQ(PageCount(target), 1);
    EXPECT_NEAR(InkBox(target, 100).width(), 300, 2);

    // Esc while the page renders (a page of two bands, Esc after the first): the file keeps
    // what it held.
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    TImageView* tall = AddDocument(*Form);
    tall->IEBitmap().Allocate(300, 8000, ipf24RGB);
    tall->IEBitmap().Fill(0);
    // 8000 rows at 1000 dpi is 8 inches, enough rows to be drawn as more than one band.
    tall->SetResolution(1000, 1000);
    int bands = 0;
    Form->ImageIO1.OnProgress = [&](void*, int) {
        // Only the first progress call posts Esc. A final count of 1 then shows that rendering
        // stopped after that band.
        if (++bands == 1)
            QCoreApplication::postEvent(Form->PageControl2, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    };
    Script().ConfirmPrint(true, 1).Answer(TModalResult::mrOk);
    Call(*Form, &TForm1::Imprimer1_oldClick);
    EXPECT_EQ(bands, 1);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    // Nothing else is left beside the target, such as a partly written file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("page.pdf")});
    EXPECT_TRUE(NewJobs(before).isEmpty());
}

TEST_F(PrintCommand, EscOutsideTheLoopDoesNothing)
{
    AddPage();
    Form->UpDown1->SetPosition(4);
    Form->SetStatusText(QStringLiteral("Image 0"));
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key at once, outside any printing loop.
    QCoreApplication::sendEvent(Form->PageControl2, &esc);
    EXPECT_EQ(Form->UpDown1->Position(), 4);
    EXPECT_EQ(Form->StatusText(), QStringLiteral("Image 0"));
    EXPECT_TRUE(Script().Shown().empty());
}

TEST_F(PrintCommand, PrinterErrorsEndTheLoopWithOneMessage)
{
    struct TCase {
        const char* queue;
        const char* message;
        bool removed;  // deleted after it was chosen
    };
    const TCase cases[] = {
        {"numerak-stopped", "L'imprimante « numerak-stopped » est arrêtée (Paper jam).", false},
        {"numerak-refusing", "L'imprimante « numerak-refusing » n'accepte pas de travaux d'impression (Queue closed).",
         false},
        {"numerak-removed", "L'imprimante « numerak-removed » est introuvable.", true},
    };
    AddPage();
    for (const TCase& c : cases) {
        const QString queue = QString::fromLatin1(c.queue);
        // The removed queue is created first so that it can be selected, then deleted. That leaves
        // the settings naming a queue that no longer exists.
        if (c.removed) {
            ASSERT_EQ(QProcess::execute(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue, QStringLiteral("-E"),
                                                                    QStringLiteral("-v"), QStringLiteral("file:/dev/null")}),
                      0);
        }
        Printer().Settings().setPrinterName(queue);
        ASSERT_EQ(Printer().Settings().printerName(), queue);
        if (c.removed) {
            ASSERT_EQ(QProcess::execute(QStringLiteral("lpadmin"), {QStringLiteral("-x"), queue}), 0);
        }
        const QStringList before = JobFiles();
        const std::size_t shown = Script().Shown().size();
        Script().ConfirmPrint(true, 3).AcceptError();
        Call(*Form, &TForm1::Imprimer1_oldClick);
        // Two new windows per case: the print dialog and one error, not one error per copy.
        ASSERT_EQ(Script().Shown().size(), shown + 2) << c.queue;
        EXPECT_EQ(Script().Shown().back().Kind, TDialogKind::dkError);
        EXPECT_EQ(Script().Shown().back().Text.toStdString(), c.message);
        EXPECT_EQ(Form->CopiesLeft, 0);
        EXPECT_TRUE(Form->StatusText().isEmpty());
        EXPECT_FALSE(Printer().Printing());
        // A failed printer leaves no job behind.
        EXPECT_TRUE(NewJobs(before).isEmpty()) << c.queue;
    }
}

TEST_F(PrintCommand, PrinterSetUpShowsTheSetUpDialogOnly)
{
    // The script accepts the set-up dialog.
    Script().ConfirmPrinterSetup(true);
    Call(*Form, &TForm1::Configurerlimprimante1_oldClick);
    ASSERT_EQ(Script().Shown().size(), 1u);
    // Only the set-up dialog appears; no print dialog follows it.
    EXPECT_EQ(Script().Shown()[0].Kind, TDialogKind::dkPrinterSetup);
}

TEST_F(PrintCommand, SetUpDialogChoosesPrinterPaperAndOrientationForTheRestOfTheRun)
{
    QPrinter& settings = Printer().Settings();
    {
        TPrinterSetupDialog dialog(settings);
        // The fixture chose the default queue, so the dialog opens on it.
        EXPECT_EQ(dialog.PrinterName->currentData().toString(), QStringLiteral("numerak-file"));
        EXPECT_GE(dialog.PrinterName->findData(QStringLiteral("numerak-stopped")), 0);
        EXPECT_TRUE(dialog.Portrait->isChecked());
        dialog.PrinterName->setCurrentIndex(dialog.PrinterName->findData(QStringLiteral("numerak-refusing")));
        dialog.Landscape->setChecked(true);
        // Changes made in a rejected dialog are discarded, as the two checks after it show.
        dialog.reject();
    }
    EXPECT_EQ(settings.printerName(), QStringLiteral("numerak-file"));
    EXPECT_EQ(settings.pageLayout().orientation(), QPageLayout::Portrait);

    TPrinterSetupDialog dialog(settings);
    dialog.PrinterName->setCurrentIndex(dialog.PrinterName->findData(QStringLiteral("numerak-refusing")));
    // Paper sizes are listed under their QPageSize names.
    dialog.PaperSize->setCurrentIndex(dialog.PaperSize->findText(QPageSize(QPageSize::A5).name()));
    dialog.Landscape->setChecked(true);
    dialog.accept();
    EXPECT_EQ(settings.printerName(), QStringLiteral("numerak-refusing"));
    EXPECT_EQ(settings.pageLayout().pageSize().id(), QPageSize::A5);
    EXPECT_EQ(settings.pageLayout().orientation(), QPageLayout::Landscape);
    // Placement sees the landscape sheet.
    EXPECT_GT(Printer().DeviceCaps(HORZRES), Printer().DeviceCaps(VERTRES));
}

TEST_F(PrintCommand, PrintJobIsCompactForAFullPageScan)
{
    // A 600 dpi A4 black-and-white page with text-like marks: the job keeps it compressed.
    TImageView* view = AddDocument(*Form);
    TIEBitmap& bitmap = view->IEBitmap();
    // 4960 × 7016 pixels at 600 dpi is about 8.27 × 11.69 inches, an A4 sheet.
    bitmap.Allocate(4960, 7016, ipf1Bit);
    // All bits set is an all-white page.
    bitmap.Fill(0xFF);
    for (int y = 600; y < 6400; y += 40)
        for (int x = 600; x < 4400; x += 60) bitmap.ScanLine(y + (x / 60) % 20)[x / 8] = 0x81;
    view->SetResolution(600, 600);
    const QStringList before = JobFiles();
    Script().ConfirmPrint(true, 1);
    Call(*Form, &TForm1::Imprimer1_oldClick);
    const QStringList jobs = NewJobs(before);
    ASSERT_EQ(jobs.size(), 1);
    // Under 1 MiB, against 620 bytes × 7016 rows uncompressed.
    EXPECT_LT(QFileInfo(jobs[0]).size(), 1 << 20);  // the raw bitmap alone is 4.3 MB
    EXPECT_EQ(PageCount(jobs[0]), 1);
}
