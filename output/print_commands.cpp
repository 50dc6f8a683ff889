// The print, print preview and printer set-up commands.

#include "app/main_form.h"
#include "output/print_preview_dialog.h"
#include "platform/controls/up_down.h"
#include "platform/printer/printer.h"
#include "platform/view/image_view.h"

#include <QPrinter>

namespace {
// Clears panel 0 of the status bar however the command ends.
struct TStatusClear {
    TForm1& Form;
    ~TStatusClear() { Form.SetStatusText(QString()); }
};
}  // namespace

void TForm1::Imprimer1_oldClick()
{
    TStatusClear clear{*this};
    if (!ActiveView() || FPrintLoopRunning) return;
    QPrinter& settings = Printer().Settings();
    settings.setCopyCount(UpDown1->Position());
    if (!Dialogs().PrintDialog(settings)) return;
    const int copies = settings.copyCount();
    // The loop makes one job per copy.
    settings.setCopyCount(1);
    UpDown1->SetPosition(copies);
    PrintLoop(copies);
}

void TForm1::AperuavantImpression1_oldClick()
{
    if (DocumentCount() == 0) return;
    if (TImageView* view = ActiveView()) ShowPrintPreview(view->IO(), 1, this);
}

void TForm1::Configurerlimprimante1_oldClick()
{
    Dialogs().PrinterSetupDialog(Printer().Settings());
}
