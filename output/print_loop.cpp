// The print loop shared by the print command and the scan commands that print, and Esc
// cancelling it.

#include "app/main_form.h"
#include "output/print_input_gate.h"
#include "output/print_to_canvas.h"
#include "platform/controls/up_down.h"
#include "platform/printer/printer.h"
#include "platform/view/image_view.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QTabWidget>

#include <optional>

namespace {

const QString PrintingText = QStringLiteral("Impression en cours...<Esc> pour annuler");

// The printer's canvas, letting pending input through after each band so that Esc is seen
// while a page renders.
class TResponsiveCanvas : public TPrintCanvas {
public:
    int DeviceCaps(TDeviceCap index) const override { return Printer().Canvas().DeviceCaps(index); }
    bool DrawBand(const QRect& target, const QImage& band) override
    {
        if (!Printer().Canvas().DrawBand(target, band)) return false;
        QCoreApplication::processEvents();
        return Printer().Printing();
    }
};

}  // namespace

void TForm1::PrintLoop(int copies)
{
    if (FPrintLoopRunning) return;
    FPrintLoopRunning = true;
    FPrintCancelRequested = false;
    CopiesLeft = copies;
    // Until the loop ends: the message boxes after it take input as usual.
    std::optional<TPrintInputGate> gate(std::in_place, this);
    try {
        while (CopiesLeft > 0 && !FPrintCancelRequested) {
            QCoreApplication::processEvents();
            if (FPrintCancelRequested) break;
            UpDown1->SetPosition(CopiesLeft);
            SetStatusText(PrintingText);
            TImageView* view = ActiveView();
            if (!view) break;
            ImageIO1.SetAttachedImage(view);
            Printer().BeginDoc(PageControl2->tabText(PageControl2->currentIndex()));
            TResponsiveCanvas canvas;
            PrintToCanvas(ImageIO1, &canvas, TPrintPlacement());
            if (FPrintCancelRequested) break;
            Printer().EndDoc();
            --CopiesLeft;
        }
    } catch (...) {
        // A printer error ends the loop: no later copy, no job left half made.
        Printer().Abort();
        CopiesLeft = 0;
        FPrintLoopRunning = false;
        SetStatusText(QString());
        ProgressBar1->setValue(0);
        throw;
    }
    Printer().Abort();
    FPrintLoopRunning = false;
    gate.reset();
    ProgressBar1->setValue(0);
    if (FPrintCancelRequested) {
        CopiesLeft = 0;
        UpDown1->SetPosition(1);
        SetStatusText(QString());
        Dialogs().MessageDlg(QStringLiteral("Impression annulée"), TMsgDlgType::mtInformation, mbOK);
    }
}

void TForm1::FormKeyDown(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape || !FPrintLoopRunning) return;
    FPrintCancelRequested = true;
    Printer().Abort();
}
