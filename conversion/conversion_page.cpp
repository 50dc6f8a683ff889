// The batch conversion page: folder trees, the filtered file list, the two format lists, the
// preview and the conversion run.

#include "app/main_form.h"
#include "conversion/conversion_formats.h"
#include "conversion/conversion_run.h"
#include "conversion/shell_list_view.h"
#include "conversion/shell_tree_view.h"
#include "platform/view/image_view.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>

namespace {
// Redrawing the preview of a large page costs more than converting it to JPEG, and in a fast
// run nobody could follow every image: the preview gets a fortieth of the run's time.
constexpr qint64 PreviewShare = 40;

// The page while a run goes on: its inputs are locked, the progress is shown and the preview
// follows the run as its share of time allows; all of it is undone when the run ends, however
// it ends.
class TRunningPage {
public:
    TRunningPage(std::initializer_list<QWidget*> inputs, QProgressBar* progress, QWidget* preview, int count)
        : FInputs(inputs), FProgress(progress), FPreview(preview), FCount(count), FFocus(QApplication::focusWidget())
    {
        for (QWidget* input : FInputs) input->setEnabled(false);
        FProgress->setRange(0, count);
        FProgress->setValue(0);
        FProgress->show();
        FRun.start();
    }
    ~TRunningPage()
    {
        FPreview->setUpdatesEnabled(true);
        FProgress->hide();
        for (QWidget* input : FInputs) input->setEnabled(true);
        // Locking the inputs moved the keyboard focus away from them.
        if (FFocus) FFocus->setFocus();
    }
    TRunningPage(const TRunningPage&) = delete;
    TRunningPage& operator=(const TRunningPage&) = delete;

    // Shows the item about to be converted and lets pending events through, so that the window
    // repaints and answers between files.
    void Pause(int item, const QString& name)
    {
        // The name goes into the bar's own text: a label beside it would lay the page out again
        // for every file. A word joiner after "%" keeps the bar from reading "%m" or "%v" in it.
        QString shown = name;
        shown.replace(QLatin1Char('%'), QStringLiteral("%\u2060"));
        FProgress->setValue(item);
        FProgress->setFormat(QStringLiteral("Conversion de %1 (%2 sur %3)").arg(shown).arg(item + 1).arg(FCount));
        const bool preview = FPreviewTime * PreviewShare <= FRun.elapsed();
        FPreview->setUpdatesEnabled(preview);
        QElapsedTimer pause;
        pause.start();
        QApplication::processEvents();
        if (preview) FPreviewTime += pause.elapsed();
    }

private:
    std::vector<QWidget*> FInputs;
    QProgressBar* FProgress;
    QWidget* FPreview;
    int FCount;
    QPointer<QWidget> FFocus;
    QElapsedTimer FRun;
    qint64 FPreviewTime = 0;  // ms spent in pauses that redrew the preview
};
}  // namespace

void TForm1::Conversiondimages1_oldClick()
{
    PointFolderTreesAt(Label7->text());
    PageControl1->setCurrentWidget(TeTabSheet3);
}

void TForm1::PointFolderTreesAt(const QString& folder)
{
    DirTree1->SetPath(folder);
    DirTree2->SetPath(folder);
}

void TForm1::PointFolderTreesWhenShown(const QString& folder)
{
    // Reading the file system for a page that may never be opened would hold up the start.
    DirTree1->SetPathWhenShown(folder);
    DirTree2->SetPathWhenShown(folder);
}

void TForm1::DirTree1Change()
{
    FileList1->Refresh();
    TeLabel1->setText(DirTree1->Path());
}

void TForm1::DirTree2Change()
{
    TeLabel2->setText(DirTree2->Path());
}

void TForm1::FileList1AddFolder(const QString& path, bool& canAdd)
{
    // Only the exact extension: with "tif" chosen, x.TIF is listed and x.tiff is not.
    canAdd = QFileInfo(path).suffix().compare(RadioGroup1->currentText(), Qt::CaseInsensitive) == 0;
}

void TForm1::FileList1Click()
{
    // The preview shows the last selected file in list order; the ones before it would only be
    // loaded to be replaced.
    for (int item = FileList1->Count() - 1; item >= 0; --item) {
        if (!FileList1->Selected(item)) continue;
        ImageIO3.LoadFromFile(QFile::encodeName(FileList1->ItemPath(item)).toStdString());
        return;
    }
}

void TForm1::RadioGroup1Click()
{
    FileList1->Refresh();
    RadioGroup2->setCurrentIndex(ResolveFormatClash(RadioGroup1->currentIndex(), RadioGroup2->currentIndex()));
}

void TForm1::RadioGroup2Click()
{
    RadioGroup2->setCurrentIndex(ResolveFormatClash(RadioGroup1->currentIndex(), RadioGroup2->currentIndex()));
}

void TForm1::Button2Click()
{
    // Events pass between files, so the button can be pressed again while a run goes on.
    if (FConverting) return;
    const QString targetFolder = DirTree2->Path();
    if (targetFolder.isEmpty()) {
        Dialogs().MessageDlg(NoTargetFolderMessage(), TMsgDlgType::mtWarning, mbOK);
        return;
    }
    QStringList sources;
    for (int item = 0; item < FileList1->Count(); ++item)
        if (FileList1->Selected(item)) sources << FileList1->ItemPath(item);
    TConversionRun run(sources, targetFolder, ConversionFormats()[size_t(RadioGroup2->currentIndex())]);
    {
        const QScopedValueRollback<bool> converting(FConverting, true);
        TRunningPage page({GroupBox5, GroupBox6, Button2}, ConversionProgress, ImageView2, run.Count());
        const bool shown = isVisible();
        for (int item = 0; item < run.Count(); ++item) {
            page.Pause(item, run.Name(item));
            // Closing the window ends the run: nobody is left to read its report.
            if (shown && !isVisible()) return;
            run.Convert(item, ImageIO3);
        }
    }
    FileList1->clearSelection();
    Dialogs().MessageDlg(run.Report(), run.Failures().empty() ? TMsgDlgType::mtInformation : TMsgDlgType::mtWarning,
                         mbOK);
}
