// Files handed over by the shell to the running program, and files dropped on the window.

#include "app/main_form.h"

#include "platform/errors/errors.h"
#include "platform/view/image_view.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QSlider>
#include <QUrl>

namespace {
// One path per dropped file, or per non-empty line of dropped text.
QStringList DroppedLines(const QMimeData& data)
{
    QStringList lines;
    if (data.hasUrls()) {
        for (const QUrl& url : data.urls())
            if (url.isLocalFile()) lines << url.toLocalFile();
        return lines;
    }
    if (data.hasText()) {
        static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
        lines = data.text().split(lineBreak, Qt::SkipEmptyParts);
    }
    return lines;
}
}  // namespace

void TForm1::NumerExecuteMacro(QObject*, const QStringList& Msg)
{
    if (Msg.isEmpty() || Msg.first().isEmpty()) return;
    // "[Open(" and ")]" are cut off unread, as the shell always sends them.
    const QString rest = Msg.first().mid(6);
    const QString path = rest.left(std::max<qsizetype>(0, rest.size() - 2));
    NewDocument();
    TImageView* view = FLastView;
    view->SetAutoFit(false);
    try {
        view->IO().LoadFromFile(path.toStdString());
    } catch (...) {
        // The tab stays; its commands come on so that it can be closed again.
        ApplyCommandState(TCommandEvent::ceHandOff);
        throw;
    }
    ApplyCommandState(TCommandEvent::ceHandOff);
}

void TForm1::UOTextTarget1Drop(QObject*, const QStringList& Lines)
{
    for (const QString& line : Lines) {
        NewDocument();
        TImageView* view = FLastView;
        try {
            view->IO().LoadFromFile(line.toStdString());
            SetDocumentTitle(line);
            TrackBar1->setValue(0);
            view->SetAutoFit(true);
        } catch (...) {
            // One unreadable file does not keep the others of the drop out.
            HandleException();
        }
        ApplyCommandState(TCommandEvent::ceHandOff);
    }
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedLines(*event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const QStringList lines = DroppedLines(*event->mimeData());
    if (lines.isEmpty()) return;
    event->acceptProposedAction();
    Guarded([&] { UOTextTarget1Drop(this, lines); });
}
