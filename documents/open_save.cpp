// Opening and saving images.

#include "app/main_form.h"

#include "documents/default_formats.h"
#include "documents/document_messages.h"
#include "documents/image_file_dialogs.h"
#include "formats/imageio/image_io.h"
#include "platform/controls/radio_group.h"
#include "platform/proc/io_previews_dialog.h"
#include "platform/view/image_view.h"
#include "prefs/language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressBar>
#include <QSlider>
#include <QTabWidget>

namespace {

// Hides the progress bar however save all ends.
struct TProgressBarReset {
    // Not owned.
    QProgressBar* Bar;
    // Runs on every exit of CustomItem1Click once reset exists: the early return when previews are
    // refused, the abort path, success, or an exception out of SaveToFile.
    ~TProgressBarReset()
    {
        Bar->setValue(0);
        Bar->setVisible(false);
    }
};

} // namespace

// Opens a file into a new tab. An exception, or an aborted load that left no pixels, closes that
// tab again. An aborted load that did read pixels keeps them and warns after the status is set.
void TForm1::Ouvrir1_oldClick()
{
    OpenImageDialog1.Filter = OpenImageFilter();
    const std::optional<TFileDialogAnswer> answer = OpenImageFile(OpenImageDialog1);
    if (!answer) return;
    const QString path = answer->FileName;
    const bool english = IsEnglish(*this);

    // NewDocument must come first: FLastView is the view it creates, and the load goes into that
    // view.
    NewDocument();
    TImageView* view = FLastView;
    TImageIO& io = view->IO();
    try {
        io.LoadFromFile(path.toStdString());
    } catch (...) {
        // Nothing was read: the empty tab goes again and the error box says why.
        CloseActiveTab();
        ApplyTwoOrMoreRule();
        // Rethrown after the cleanup so the caller still reports the error.
        throw;
    }
    // Aborting with a non-empty bitmap is a partial read, handled at the end instead.
    if (io.Aborting && io.IEBitmap()->Empty()) {
        CloseActiveTab();
        ApplyTwoOrMoreRule();
        Dialogs().MessageDlg(LoadFailedMessage(path, LoadFailureReason(path, english), english), TMsgDlgType::mtError, mbOK);
        return;
    }

    SetDocumentTitle(path);
    SetDocumentCaption(PageControl2->currentIndex(), QFileInfo(path).fileName());
    // The command column puts the track bar at 0 before the view fits, so fitting stays on.
    ApplyCommandState(TCommandEvent::ceOpen);
    view->SetAutoFit(true);
    LastImageWidth = io.Params.Width;
    LastImageHeight = io.Params.Height;
    // The status reads as format description, " / ", the horizontal dpi, " dpi", then the size
    // text.
    SetStatusText(QString::fromStdString(GetFormatDescription(io.Params)) + QStringLiteral(" / ") + QString::number(io.Params.DpiX) +
                  QStringLiteral(" dpi") + SizeStatusText(io.Params.Width, io.Params.Height));
    ApplyTwoOrMoreRule();
    if (io.Aborting) Dialogs().MessageDlg(LoadIncompleteMessage(path, english), TMsgDlgType::mtWarning, mbOK);
}

// Returns Cancelled when the dialog is dismissed, Declined when an existing file is not confirmed
// with Yes, Failed when the writer sets Aborting, and Saved otherwise. chosen is set as soon as
// the dialog answers, so Declined and Failed also carry the name.
TForm1::TSaveAsResult TForm1::SaveViewAs(TImageView& view, const QString& fileName, const QString& replaceQuestion,
                                         QString& chosen)
{
    SaveImageDialog1.Filter = SaveImageFilter();
    SaveImageDialog1.FileName = fileName;
    const std::optional<TFileDialogAnswer> answer = SaveImageFile(SaveImageDialog1);
    if (!answer) return TSaveAsResult::Cancelled;
    chosen = answer->FileName;
    if (QFileInfo::exists(chosen) &&
        Dialogs().MessageDlg(replaceQuestion, TMsgDlgType::mtConfirmation, mbYes | mbNo) != TModalResult::mrYes)
        return TSaveAsResult::Declined;
    TImageIO& io = view.IO();
    // Must precede SaveToFile so that the header form picked by the selected type is in Params
    // when the BMP writer reads BmpVersion.
    ApplySaveTypeForm(chosen, answer->FilterIndex, io.Params);
    io.SaveToFile(chosen.toStdString());
    if (io.Aborting) {
        // Nothing was written: say so rather than leave the user believing the file holds it.
        Dialogs().MessageDlg(SaveFailedMessage(chosen, IsEnglish(*this)), TMsgDlgType::mtError, mbOK);
        return TSaveAsResult::Failed;
    }
    return TSaveAsResult::Saved;
}

void TForm1::Enregistrersous1_oldClick()
{
    TImageView* view = ActiveView();
    if (!view) return;
    const QString question =
        IsEnglish(*this) ? QStringLiteral("File exist. Replace?") : QStringLiteral("Le fichier existe déjà. Le remplacer?");
    QString path;
    // The tab's caption is the proposed file name.
    switch (SaveViewAs(*view, PageControl2->tabText(PageControl2->currentIndex()), question, path)) {
    case TSaveAsResult::Declined:
    case TSaveAsResult::Failed: return;  // the changes are still unsaved
    case TSaveAsResult::Saved: view->SetModified(false); break;
    // Nothing was saved, so the modified flag is left as it was.
    case TSaveAsResult::Cancelled: break;
    }
    ApplyCommandState(TCommandEvent::ceSaveAs);
}

// Saves the active view as a BMP named after its 0-based tab index, in the application's folder;
// the third tab gives "Image 2.bmp".
void TForm1::CustomItem1Click()
{
    TImageView* view = ActiveView();
    if (!view) return;
    ProgressBar1->setVisible(true);
    // Built after the bar is shown, so every later exit zeroes and hides it.
    const TProgressBarReset reset{ProgressBar1};
    ImageIO1.SetAttachedImage(view);

    FSaveAllName = QStringLiteral("Image %1").arg(PageControl2->currentIndex()) + QStringLiteral(".bmp");
    // The folder keeps its case: on this system another case names another folder.
    FSaveAllPath = QDir(QCoreApplication::applicationDirPath()).filePath(FSaveAllName);

    if (!DoPreviews(ImageIO1, ioppBMP, this)) {
        view->SetModified(true);
        return;
    }
    ImageIO1.SaveToFile(FSaveAllPath.toStdString());
    if (ImageIO1.Aborting) {
        view->SetModified(true);
        Dialogs().MessageDlg(SaveFailedMessage(FSaveAllPath, IsEnglish(*this)), TMsgDlgType::mtError, mbOK);
        return;
    }
    // The caption gets the full path, while opening a file puts only the file name there.
    SetDocumentCaption(PageControl2->currentIndex(), FSaveAllPath);
    SetStatusText(QLatin1Char(' ') + FSaveAllName + QLatin1Char(' '));
    view->SetModified(false);
}

void TForm1::formatsClick()
{
    // A null format for the item index leaves the dialog's type unchanged.
    if (const TDefaultFormat* format = DefaultFormatAt(formats->ItemIndex())) SaveImageDialog1.FilterIndex = format->FilterIndex();
}
