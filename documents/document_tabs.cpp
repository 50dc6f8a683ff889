// Document tabs: creating one, closing one, closing all, and the exit query.

#include "app/main_form.h"

#include "platform/dialogs/dialogs.h"
#include "platform/errors/errors.h"
#include "platform/view/image_view.h"
#include "prefs/language.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QProgressBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// The icon of ImageList1 that every document tab gets.
constexpr int DocumentTabImage = 12;

}  // namespace

int TForm1::DocumentCount() const
{
    // Each tab of PageControl2 holds one document.
    return PageControl2->count();
}

TImageView* TForm1::ViewOfSheet(QWidget* sheet)
{
    // The view is looked for only among the sheet's direct children. A null sheet or a sheet
    // without a view gives null.
    return sheet ? sheet->findChild<TImageView*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

TImageView* TForm1::ActiveView() const
{
    // With no tab open, currentWidget() is null, so this gives null.
    return ViewOfSheet(PageControl2->currentWidget());
}

void TForm1::NewDocument()
{
    auto* sheet = new QWidget;
    // The count is read before addTab, so it is the new tab's index. With two tabs open, the new
    // one gets index 2 and is captioned "Image 2".
    const int position = PageControl2->count();
    PageControl2->addTab(sheet, ImageList1.Icon(DocumentTabImage), QString());
    PageControl2->setCurrentWidget(sheet);
    // FLastSheet and FLastView track the newest document until CloseActiveTab removes it.
    FLastSheet = sheet;

    auto* view = new TImageView(sheet);
    FLastView = view;
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    view->setVisible(true);
    view->setToolTip(QStringLiteral(" "));
    // Both scroll bars, each shown while the image overflows that way: a fitted page needs none.
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->SetModified(false);

    // ImageIO1 is re-attached to the newest view each time, and its progress is shown in
    // ProgressBar1.
    ImageIO1.SetAttachedImage(view);
    ImageIO1.OnProgress = [this](void* sender, int percent) { ImageViewProgress(sender, percent); };
    view->OnMouseDown = [this](TImageView* sender, Qt::MouseButton button, QPoint position) {
        ImageViewMouseDown(sender, button, position);
    };

    SetDocumentCaption(position, (IsEnglish(*this) ? QStringLiteral("Picture %1") : QStringLiteral("Image %1"))
                                     .arg(position));
}

void TForm1::SetDocumentCaption(int index, const QString& caption)
{
    PageControl2->setTabText(index, caption);
    // The view's accessible name follows the tab caption.
    if (TImageView* view = ViewOfSheet(PageControl2->widget(index))) view->setAccessibleName(caption);
}

void TForm1::ImageViewProgress(void*, int per)
{
    ProgressBar1->setValue(per);
}

void TForm1::CloseActiveTab()
{
    // The index is -1 when no tab is open.
    const int index = PageControl2->currentIndex();
    if (index < 0) return;
    QWidget* sheet = PageControl2->widget(index);
    TImageView* view = ViewOfSheet(sheet);
    // ImageIO1 must not keep drawing into a view that is gone.
    if (view && ImageIO1.AttachedImage() == view) ImageIO1.SetAttachedImage(nullptr);
    // These pointers must not outlive the sheet deleted below.
    if (view == FLastView) FLastView = nullptr;
    if (sheet == FLastSheet) FLastSheet = nullptr;
    PageControl2->removeTab(index);
    // removeTab does not delete the page widget, so the sheet is deleted here, together with its
    // child view.
    delete sheet;
    // The tab to the left becomes current, and closing the first tab picks the last. Closing index
    // 0 of three tabs leaves two and selects index 1.
    if (PageControl2->count() > 0)
        PageControl2->setCurrentIndex(index > 0 ? index - 1 : PageControl2->count() - 1);
}

QString TForm1::DocumentPrompt(const QString& caption, bool english) const
{
    // For example, "Enregistrer Image 1?" or "Save Picture 1?".
    return (english ? QStringLiteral("Save ") : QStringLiteral("Enregistrer ")) + caption + QLatin1Char('?');
}

void TForm1::fermerClick()
{
    if (DocumentCount() > 0) {
        TImageView* view = ActiveView();
        bool closed = true;
        if (view && view->IsModified()) {
            const QString caption = PageControl2->tabText(PageControl2->currentIndex());
            switch (Dialogs().MessageDlg(DocumentPrompt(caption, false), TMsgDlgType::mtConfirmation,
                                         mbYes | mbNo | mbCancel)) {
            case TModalResult::mrYes:
                // Yes runs save as and leaves the tab open, so closed is false and the last-tab
                // state is not applied.
                Enregistrersous1_oldClick();
                closed = false;
                break;
            case TModalResult::mrNo: CloseActiveTab(); break;
            // Cancel, or closing the dialog, leads to Abort().
            default: Abort();
            }
        } else {
            CloseActiveTab();
        }
        if (closed && DocumentCount() == 0) ApplyCommandState(TCommandEvent::ceLastTabClosed);
    }
    // This runs whether or not any document was open.
    ApplyTwoOrMoreRule();
}

void TForm1::toutfermerClick()
{
    // The number of passes is the starting tab count, because a Yes saves the tab without closing
    // it. With three tabs and a save that succeeds on pass 1, pass 2 closes that now unmodified
    // tab, pass 3 handles the next one, and one tab stays open.
    const int passes = DocumentCount();
    for (int pass = 0; pass < passes && DocumentCount() > 0; ++pass) {
        TImageView* view = ActiveView();
        if (!view || !view->IsModified()) {
            CloseActiveTab();
            continue;
        }
        const QString caption = PageControl2->tabText(PageControl2->currentIndex());
        switch (Dialogs().MessageDlg(DocumentPrompt(caption, false), TMsgDlgType::mtConfirmation,
                                     mbYes | mbNo | mbCancel)) {
        case TModalResult::mrYes: Enregistrersous1_oldClick(); break;
        case TModalResult::mrNo: CloseActiveTab(); break;
        default: Abort();
        }
    }
    // The no-document state is applied only when every tab was closed.
    if (DocumentCount() == 0) ApplyCommandState(TCommandEvent::ceCloseAllNone);
}

void TForm1::FormCloseQuery(bool& CanClose)
{
    Sauvegarder();
    const bool english = IsEnglish(*this);
    const int passes = DocumentCount();
    for (int pass = 0; pass < passes && DocumentCount() > 0; ++pass) {
        TImageView* view = ActiveView();
        if (view && view->IsModified()) {
            const QString caption = PageControl2->tabText(PageControl2->currentIndex());
            const TModalResult answer = Dialogs().MessageDlg(DocumentPrompt(caption, english),
                                                             TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel);
            // Any answer other than Yes or No, such as a cancel or a closed dialog, keeps the
            // program open.
            if (answer != TModalResult::mrYes && answer != TModalResult::mrNo) {
                CanClose = false;
                return;
            }
            if (answer == TModalResult::mrYes) {
                Enregistrersous1_oldClick();
                // A save as that wrote nothing leaves the document modified: keep it and the
                // program, rather than lose the changes.
                if (view->IsModified()) {
                    CanClose = false;
                    return;
                }
            }
        }
        // This is reached for an unmodified document, a No, or a save that cleared the modified
        // flag.
        CloseActiveTab();
    }

    // The clipboard is checked only after every document loop pass has finished, and only an image
    // on it prompts a question.
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard->mimeData();
    if (data && data->hasImage()) {
        const QString question =
            english ? QStringLiteral("The clipboard contains an image. Remove image from Clipboard?")
                    : QStringLiteral("Le presse-papier contient une image. Supprimer l'image du presse-papier?");
        if (Dialogs().MessageDlg(question, TMsgDlgType::mtConfirmation, mbYes | mbNo) == TModalResult::mrYes)
            clipboard->clear();
    }
}
