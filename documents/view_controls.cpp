// View controls and the clipboard.

#include "app/main_form.h"

#include "documents/document_messages.h"
#include "platform/proc/image_proc.h"
#include "platform/view/image_view.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLocale>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <cmath>

namespace {

// Tenths of a percent: 20000 is 2000 %.
constexpr int TrackBarMax = 20000;
// Zoom of a text that is not a number: 10 %.
constexpr int UnparsedZoomPosition = 100;

// Track bar position (tenths of a percent) for a typed zoom, clamped to the bar's range.
int ZoomPosition(const QString& text)
{
    bool ok = false;
    // Parsed in the default locale, so its decimal separator applies.
    const double percent = QLocale().toDouble(text, &ok);
    // Checked before the clamp, because std::clamp passes NaN through unchanged.
    if (!ok || std::isnan(percent)) return UnparsedZoomPosition;
    // "150" gives 1500, "5000" gives 50000 clamped to 20000, and "-3" gives 0.
    return int(std::trunc(std::clamp(percent * 10.0, 0.0, double(TrackBarMax))));
}

} // namespace

// Any bar move turns auto fit off. The zoom is the bar position divided by 10, so 1500 gives 150
// %.
void TForm1::TrackBar1Change()
{
    TImageView* view = ActiveView();
    if (!view) return;
    if (view->AutoFit()) view->SetAutoFit(false);
    view->SetZoom(TrackBar1->value() / 10.0);
}

void TForm1::zoomChange()
{
    TImageView* view = ActiveView();
    const QString text = zoom->currentText();
    if (text == QLatin1String("Ajuster")) {
        if (!view) return;
        view->Fit();
        // The bar follows the zoom that fitting chose, truncated: 33.37 % gives 333.
        TrackBar1->setValue(int(std::trunc(view->Zoom() * 10.0)));
        return;
    }
    TrackBar1->setValue(ZoomPosition(text));
    // The zoom is read back from the bar, so it matches the clamped position rather than the typed
    // text.
    if (view) view->SetZoom(TrackBar1->value() / 10.0);
}

void TForm1::retour45Click()
{
    TImageView* view = ActiveView();
    if (!view) return;
    // A 90-degree rotation with antialiasing and the fast method; uncovered corners take the
    // processor's Background colour.
    view->Proc().Rotate(90, /*antialias=*/true, ierFast, view->Proc().Background);
    view->SetModified(true);
}

void TForm1::vertClick()
{
    TImageView* view = ActiveView();
    if (!view) return;
    view->Proc().Flip(fdVertical);
    view->SetModified(true);
}

void TForm1::horClick()
{
    TImageView* view = ActiveView();
    if (!view) return;
    view->Proc().Flip(fdHorizontal);
    view->SetModified(true);
}

void TForm1::SpeedButton10Click()
{
    TImageView* view = ActiveView();
    if (!view) return;
    view->SetMouseInteract(miSelect);
    view->SetCursor(crImageViewStandard);
}

// The scroll button wins when both buttons are checked. With neither checked, the interaction mode
// stays as it was.
void TForm1::ImageViewMouseDown(TImageView* Sender, Qt::MouseButton, QPoint)
{
    if (!Sender) return;
    if (SpeedButton11->isChecked()) {
        Sender->SetMouseInteract(miScroll);
    } else if (SpeedButton10->isChecked()) {
        Sender->SetMouseInteract(miSelect);
        Sender->SetCursor(crImageViewStandard);
        PopupMenu1AutoPopup = true;
    }
}

void TForm1::Unselect1_oldClick()
{
    if (TImageView* view = ActiveView()) view->DeSelect();
}

void TForm1::Copier1_oldClick()
{
    if (TImageView* view = ActiveView()) view->Proc().CopyToClipboard();
}

void TForm1::Copy1_oldClick()
{
    // Shares the same clipboard copy.
    Copier1_oldClick();
}

void TForm1::Coller1_oldClick()
{
    // A picture with no bitmap form (a metafile only) is not pasted at all.
    const QImage picture = TImageProc::ClipboardHasPicture() ? QApplication::clipboard()->image() : QImage();
    if (picture.isNull()) return;
    NewDocument();
    // FLastView is the view NewDocument has just made.
    FLastView->Proc().PasteFromClipboard();
    FLastView->SetModified(true);
    LastImageWidth = picture.width();
    LastImageHeight = picture.height();
    SetStatusText(QStringLiteral("Image copiée") + SizeStatusText(picture.width(), picture.height()));
    ApplyCommandState(TCommandEvent::cePaste);
    ApplyTwoOrMoreRule();
}
