/*
 * Builder methods append a TScriptedAnswer to a first-in, first-out queue and return *this, so a
 * test can chain answers in the order its dialogs will appear. Each dialog override first records
 * a TShownDialog and then calls Take. Take pops the front answer only when its kind matches the
 * dialog. On a mismatch or an empty queue, Take calls OnUnexpected if it is set and pops nothing,
 * so the answer that was waiting stays in Pending. The dialog then returns its cancelled value.
 * Shown and ShownTexts give the record in call order.
 */
#include "platform/dialogs/scripted_dialogs.h"

#include <QPrinter>

namespace {
// Gives the words used in the OnUnexpected description; the trailing return covers any value
// outside the listed enumerators.
const char* KindName(TDialogKind kind)
{
    switch (kind) {
    case TDialogKind::dkMessage: return "message box";
    case TDialogKind::dkError: return "error box";
    case TDialogKind::dkOpen: return "open dialog";
    case TDialogKind::dkSave: return "save dialog";
    case TDialogKind::dkFolder: return "folder dialog";
    case TDialogKind::dkPrint: return "print dialog";
    case TDialogKind::dkPrinterSetup: return "printer set-up dialog";
    }
    return "dialog";
}
}  // namespace

TScriptedDialogs& TScriptedDialogs::Answer(TModalResult result)
{
    // A message answer carries no text; the filter index of 1 and the default Copies of 0 are
    // never read for messages.
    FQueue.push_back({TDialogKind::dkMessage, result, {}, 1});
    return *this;
}

TScriptedDialogs& TScriptedDialogs::AcceptError()
{
    // Queued as mrOk, though ShowError discards the result and only needs the kind to match.
    FQueue.push_back({TDialogKind::dkError, TModalResult::mrOk, {}, 1});
    return *this;
}

TScriptedDialogs& TScriptedDialogs::ChooseOpen(const QString& fileName, int filterIndex)
{
    // An empty fileName scripts a cancelled open dialog, since OpenFile turns empty text into
    // null.
    FQueue.push_back({TDialogKind::dkOpen, TModalResult::mrOk, fileName, filterIndex});
    return *this;
}

TScriptedDialogs& TScriptedDialogs::ChooseSave(const QString& fileName, int filterIndex)
{
    FQueue.push_back({TDialogKind::dkSave, TModalResult::mrOk, fileName, filterIndex});
    return *this;
}

TScriptedDialogs& TScriptedDialogs::ChooseFolder(const QString& folder)
{
    FQueue.push_back({TDialogKind::dkFolder, TModalResult::mrOk, folder, 1});
    return *this;
}

TScriptedDialogs& TScriptedDialogs::ConfirmPrint(bool confirm, int copies)
{
    // A refused print still takes its queue entry; copies of 0 leaves the printer's count as it
    // was.
    FQueue.push_back({TDialogKind::dkPrint, confirm ? TModalResult::mrOk : TModalResult::mrCancel, {}, 1, copies});
    return *this;
}

TScriptedDialogs& TScriptedDialogs::ConfirmPrinterSetup(bool confirm)
{
    FQueue.push_back({TDialogKind::dkPrinterSetup, confirm ? TModalResult::mrOk : TModalResult::mrCancel, {}, 1});
    return *this;
}

QStringList TScriptedDialogs::ShownTexts() const
{
    QStringList texts;
    for (const TShownDialog& shown : FShown) texts << shown.Text;
    return texts;
}

std::optional<TScriptedAnswer> TScriptedDialogs::Take(TDialogKind kind, const QString& text)
{
    // Example: with the queue [dkOpen], a MessageDlg call reports "unexpected message box "…"
    // (next scripted answer: open dialog)", and the open answer stays at the front.
    if (FQueue.empty() || FQueue.front().Kind != kind) {
        const QString expected = FQueue.empty() ? QStringLiteral("nothing")
                                                : QString::fromLatin1(KindName(FQueue.front().Kind));
        if (OnUnexpected)
            OnUnexpected(QStringLiteral("unexpected %1 \"%2\" (next scripted answer: %3)")
                             .arg(QString::fromLatin1(KindName(kind)), text, expected));
        return std::nullopt;
    }
    TScriptedAnswer answer = FQueue.front();
    FQueue.pop_front();
    return answer;
}

TModalResult TScriptedDialogs::MessageDlg(const QString& text, TMsgDlgType, TMsgDlgButtons buttons)
{
    // Recorded before Take, so dialogs without a matching answer still appear in Shown and
    // ShownTexts.
    FShown.push_back({TDialogKind::dkMessage, text, buttons, {}});
    const auto answer = Take(TDialogKind::dkMessage, text);
    // With no matching answer, the result is mrCancel whatever buttons the message offered.
    return answer ? answer->Result : TModalResult::mrCancel;
}

void TScriptedDialogs::ShowError(const QString& text)
{
    FShown.push_back({TDialogKind::dkError, text, mbOK, {}});
    Take(TDialogKind::dkError, text);
}

std::optional<TFileDialogAnswer> TScriptedDialogs::OpenFile(const TFileDialogOptions& options)
{
    FShown.push_back({TDialogKind::dkOpen, options.Title, {}, options});
    const auto answer = Take(TDialogKind::dkOpen, options.Title);
    // A missing answer and a scripted empty name both read as a cancelled dialog.
    if (!answer || answer->Text.isEmpty()) return std::nullopt;
    return TFileDialogAnswer{answer->Text, answer->FilterIndex};
}

std::optional<TFileDialogAnswer> TScriptedDialogs::SaveFile(const TFileDialogOptions& options)
{
    FShown.push_back({TDialogKind::dkSave, options.Title, {}, options});
    const auto answer = Take(TDialogKind::dkSave, options.Title);
    if (!answer || answer->Text.isEmpty()) return std::nullopt;
    return TFileDialogAnswer{answer->Text, answer->FilterIndex};
}

QString TScriptedDialogs::SelectFolder(const QString& title)
{
    FShown.push_back({TDialogKind::dkFolder, title, {}, {}});
    const auto answer = Take(TDialogKind::dkFolder, title);
    return answer ? answer->Text : QString();
}

bool TScriptedDialogs::PrintDialog(QPrinter& printer)
{
    // Records the copy count the printer had before the answer changes it; the description passed
    // to Take uses "Print" because the record has no text.
    FShown.push_back({TDialogKind::dkPrint, QString(), {}, {}, printer.copyCount()});
    const auto answer = Take(TDialogKind::dkPrint, QStringLiteral("Print"));
    if (!answer || answer->Result != TModalResult::mrOk) return false;
    // Example: ConfirmPrint(true, 3) sets 3 copies, while ConfirmPrint(true) keeps whatever count
    // the printer already had.
    if (answer->Copies > 0) printer.setCopyCount(answer->Copies);
    return true;
}

bool TScriptedDialogs::PrinterSetupDialog(QPrinter&)
{
    FShown.push_back({TDialogKind::dkPrinterSetup, QString(), {}, {}});
    const auto answer = Take(TDialogKind::dkPrinterSetup, QStringLiteral("Printer set-up"));
    // The printer is left untouched; only the scripted answer decides the result.
    return answer && answer->Result == TModalResult::mrOk;
}
