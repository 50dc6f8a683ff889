/*
 * TPrinter keeps QPrinter settings that are created lazily, plus at most one TJob. BeginDoc checks
 * the CUPS destination and opens either a QSaveFile (print to file) or a temporary file. It then
 * builds a QPdfWriter with the settings' resolution and layout, begins a QPainter on it and
 * attaches the job canvas. EndDoc detaches the canvas, finishes painting and flushes. It then
 * either commits the save file or passes the temporary file to Submit for CUPS. The single
 * TJobCanvas outlives jobs and draws only while attached. Every failure throws EPrinterError
 * through Fail.
 */
#include "platform/printer/printer.h"

#include <cups/cups.h>

#include <QCoreApplication>
#include <QDir>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QTemporaryFile>

namespace {

QString Quoted(const QString& name)
{
    return QStringLiteral("« %1 »").arg(name);
}

[[noreturn]] void Fail(const QString& message)
{
    throw EPrinterError(message.toStdString());
}

// A CUPS destination name may carry an instance after a slash.
std::pair<QByteArray, QByteArray> DestinationParts(const QString& name)
{
    // Example: "Office/draft" gives queue "Office" and instance "draft"; "Office" gives an empty
    // instance, which callers pass to CUPS as null.
    const qsizetype slash = name.indexOf(u'/');
    if (slash < 0) return {name.toLocal8Bit(), QByteArray()};
    return {name.left(slash).toLocal8Bit(), name.mid(slash + 1).toLocal8Bit()};
}

QString DestOption(const cups_dest_t* dest, const char* name)
{
    // cupsGetOption returns null for an absent option, which reads here as an empty string.
    return QString::fromUtf8(cupsGetOption(name, dest->num_options, dest->options));
}

struct TQueueState {
    QString State;      // "3" idle, "4" processing, "5" stopped
    QString Accepting;  // "true" or "false"
    QString Message;    // why, as the administrator put it
};

// The queue's state as the scheduler reports it now; the destination's cached options lack the
// state message.
TQueueState QueueState(const cups_dest_t* dest)
{
    // Starts from the cached options, so they stand when there is no URI or the live request
    // fails.
    TQueueState state{DestOption(dest, "printer-state"), DestOption(dest, "printer-is-accepting-jobs"), QString()};
    const char* uri = cupsGetOption("printer-uri-supported", dest->num_options, dest->options);
    if (!uri) return state;
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char* const wanted[] = {"printer-state", "printer-state-message", "printer-is-accepting-jobs"};
    // The count of 3 matches the entries of wanted.
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    // cupsDoRequest frees the request itself, so only the response is deleted below.
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (!response) return state;
    // Each attribute found replaces the cached value; any that is missing keeps it.
    if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
        state.State = QString::number(ippGetInteger(a, 0));
    if (ipp_attribute_t* a = ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
        state.Accepting = ippGetBoolean(a, 0) ? QStringLiteral("true") : QStringLiteral("false");
    if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT))
        state.Message = QString::fromUtf8(ippGetString(a, 0, nullptr));
    ippDelete(response);
    return state;
}

bool PrintsToFile(const QPrinter& settings)
{
    // A PDF output with no file name is not print to file; CheckDestination then rejects it as no
    // printer, since its format is not native.
    return settings.outputFormat() == QPrinter::PdfFormat && !settings.outputFileName().isEmpty();
}

}  // namespace

// The document being rendered: its file, the PDF device over it and the painter.
struct TPrinter::TJob {
    QString Title;
    std::unique_ptr<QFileDevice> File;  // a temporary file for CUPS, or the target of a print to file
    std::unique_ptr<QPdfWriter> Writer;
    std::unique_ptr<QPainter> Painter;
};

// The canvas of the current job: draws nothing once the job has gone.
class TPrinter::TJobCanvas : public TPrintCanvas {
public:
    explicit TJobCanvas(const TPrinter& printer) : FPrinter(printer) {}
    // Reads the capabilities once, at attach time, so the canvas keeps the same numbers for the
    // whole job.
    void Attach(QPainter* painter) { FCanvas.emplace(*painter, Caps(LOGPIXELSX), Caps(LOGPIXELSY), Caps(HORZRES), Caps(VERTRES)); }
    void Detach() { FCanvas.reset(); }
    int DeviceCaps(TDeviceCap index) const override { return Caps(index); }
    // Returns false while detached, so drawing loops stop after Abort or EndDoc.
    bool DrawBand(const QRect& target, const QImage& band) override { return FCanvas && FCanvas->DrawBand(target, band); }

private:
    int Caps(TDeviceCap index) const { return FPrinter.DeviceCaps(index); }
    const TPrinter& FPrinter;
    std::optional<TPainterCanvas> FCanvas;
};

// The canvas is made once and holds a reference back to this object, one reason copying is
// deleted.
TPrinter::TPrinter() : FCanvas(std::make_unique<TJobCanvas>(*this)) {}

TPrinter::~TPrinter()
{
    // Discards any unfinished job, so its temporary file or uncommitted save file goes with it.
    Abort();
}

QPrinter& TPrinter::Settings() const
{
    // Created on first call in high-resolution mode; FSettings is mutable so const accessors can
    // create it.
    if (!FSettings) FSettings = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *FSettings;
}

int TPrinter::DeviceCaps(TDeviceCap index) const
{
    QPrinter& settings = Settings();
    switch (index) {
    // Printable width and height are in dots at the settings' resolution, and one resolution
    // serves both axes below.
    case HORZRES: return PrintableRect().width();
    case VERTRES: return PrintableRect().height();
    case LOGPIXELSX:
    case LOGPIXELSY: return settings.resolution();
    }
    return 0;
}

QRect TPrinter::PaperRect() const
{
    QPrinter& settings = Settings();
    // The whole sheet, including margins, unlike PrintableRect's paint area.
    return settings.pageLayout().fullRectPixels(settings.resolution());
}

QRect TPrinter::PrintableRect() const
{
    QPrinter& settings = Settings();
    return settings.pageLayout().paintRectPixels(settings.resolution());
}

void TPrinter::CheckDestination() const
{
    QPrinter& settings = Settings();
    // Print to file needs no queue, so none of the checks below apply.
    if (PrintsToFile(settings)) return;
    const QString name = settings.printerName();
    // Either the output is neither native nor print to file, or there is no destination name; both
    // count as no printer.
    if (settings.outputFormat() != QPrinter::NativeFormat || name.isEmpty())
        Fail(QStringLiteral("Aucune imprimante n'est installée."));
    const auto [queue, instance] = DestinationParts(name);
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.constData(),
                                         instance.isEmpty() ? nullptr : instance.constData());
    if (!dest) Fail(QStringLiteral("L'imprimante %1 est introuvable.").arg(Quoted(name)));
    TQueueState queueState = QueueState(dest);
    // The destination is freed right after reading, because QueueState has already copied its
    // strings.
    cupsFreeDests(1, dest);
    const QString& state = queueState.State;
    const QString& accepting = queueState.Accepting;
    const QString& reason = queueState.Message;
    const QString detail = reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason);
    // Stopped is checked first, so a queue that is both stopped and refusing is reported as
    // stopped; detail appends the administrator's message in parentheses when there is one.
    if (state == QLatin1String("5"))  // IPP_PSTATE_STOPPED
        Fail(QStringLiteral("L'imprimante %1 est arrêtée%2.").arg(Quoted(name), detail));
    if (accepting.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        Fail(QStringLiteral("L'imprimante %1 n'accepte pas de travaux d'impression%2.").arg(Quoted(name), detail));
}

void TPrinter::BeginDoc(const QString& title)
{
    // Any earlier job is thrown away first, so calling BeginDoc without EndDoc loses its pages.
    Abort();
    CheckDestination();
    QPrinter& settings = Settings();
    auto job = std::make_unique<TJob>();
    job->Title = title;
    if (PrintsToFile(settings)) {
        job->File = std::make_unique<QSaveFile>(settings.outputFileName());
    } else {
        // QTemporaryFile replaces the XXXXXX with unique characters.
        job->File = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("numerak-print-XXXXXX.pdf")));
    }
    if (!job->File->open(QIODevice::WriteOnly))
        Fail(QStringLiteral("Impossible de créer le travail d'impression : %1").arg(job->File->errorString()));
    job->Writer = std::make_unique<QPdfWriter>(job->File.get());
    // Uses the settings' resolution, so the painter's dots match DeviceCaps and the canvas.
    job->Writer->setResolution(settings.resolution());
    job->Writer->setPageLayout(settings.pageLayout());
    job->Writer->setTitle(title);
    job->Writer->setCreator(QStringLiteral("Numerak! 3.0"));
    job->Painter = std::make_unique<QPainter>();
    if (!job->Painter->begin(job->Writer.get()))
        Fail(QStringLiteral("Impossible de commencer le travail d'impression."));
    // The job is stored only after every step succeeded; a throw earlier destroys the partial job
    // and leaves Printing() false.
    FJob = std::move(job);
    FCanvas->Attach(FJob->Painter.get());
}

void TPrinter::EndDoc()
{
    if (!FJob) return;
    // Detached before the painter ends, so the canvas never holds a painter past its end.
    FCanvas->Detach();
    // Moved out first, so Printing() is false even if a later step throws; the job, and with it a
    // temporary file, is destroyed when EndDoc exits.
    std::unique_ptr<TJob> job = std::move(FJob);
    job->Painter->end();
    job->Painter.reset();
    // The writer is reset after the painter ends and before the flush, so its PDF output is in the
    // file before it is checked.
    job->Writer.reset();
    QFileDevice& file = *job->File;
    if (!file.flush() || file.error() != QFileDevice::NoError)
        Fail(QStringLiteral("Impossible d'écrire le travail d'impression : %1").arg(file.errorString()));
    // Print to file: commit moves the written file into place, and nothing goes to CUPS.
    if (auto* target = dynamic_cast<QSaveFile*>(&file)) {
        if (!target->commit())
            Fail(QStringLiteral("Impossible d'écrire le travail d'impression : %1").arg(target->errorString()));
        return;
    }
    // Closed but not removed: the temporary file lives until job is destroyed, after Submit
    // returns.
    file.close();
    Submit(file.fileName(), job->Title);
}

void TPrinter::Submit(const QString& fileName, const QString& title)
{
    QPrinter& settings = Settings();
    const auto [queue, instance] = DestinationParts(settings.printerName());
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.constData(),
                                         instance.isEmpty() ? nullptr : instance.constData());
    // cupsAddOption replaces an option already present under the same name, so later additions
    // override the instance's saved ones.
    cups_option_t* options = nullptr;
    int count = 0;
    // The instance's saved options first; the job's own settings override them.
    if (dest)
        for (int i = 0; i < dest->num_options; ++i)
            count = cupsAddOption(dest->options[i].name, dest->options[i].value, count, &options);
    // Each copy is a job of its own.
    count = cupsAddOption("copies", "1", count, &options);
    // The page size key, such as "A4", is sent as media; an empty key sends none.
    const QByteArray media = settings.pageLayout().pageSize().key().toUtf8();
    if (!media.isEmpty()) count = cupsAddOption("media", media.constData(), count, &options);
    // The job goes to the queue name alone; the instance contributes only its saved options.
    const int id = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.constData(), fileName.toLocal8Bit().constData(),
                                  title.toUtf8().constData(), count, options);
    const QString error = QString::fromUtf8(cupsLastErrorString());
    cupsFreeOptions(count, options);
    if (dest) cupsFreeDests(1, dest);
    // cupsPrintFile2 returns job id 0 on failure, and error holds the scheduler's reason.
    if (id == 0)
        Fail(QStringLiteral("L'imprimante %1 n'a pas pris le travail : %2").arg(Quoted(settings.printerName()), error));
}

void TPrinter::Abort()
{
    // Detached first, because resetting FJob destroys the painter the canvas draws with.
    FCanvas->Detach();
    FJob.reset();  // a temporary file removes itself; an uncommitted save file leaves the target alone
}

TPrintCanvas& TPrinter::Canvas()
{
    // The same object serves every job; it draws only while a job is attached.
    return *FCanvas;
}

TPrinter& Printer()
{
    // Gone before the application is, as the printer settings rely on its print support.
    static std::unique_ptr<TPrinter> printer;
    if (!printer) {
        printer = std::make_unique<TPrinter>();
        // qAddPostRoutine runs while the application object is being destroyed, so the printer and
        // its QPrinter go first; the static is null by the time it is destroyed.
        qAddPostRoutine([] { printer.reset(); });
    }
    return *printer;
}
