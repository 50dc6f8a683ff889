/*
 * Helpers for the printing tests. They find the job-N.pdf files the test print scheduler writes,
 * and inspect them with the poppler tools pdfinfo and pdftoppm, run as child processes. NewJobs
 * needs a JobFiles list taken before printing: it waits for the queue to empty and returns the
 * difference. AddPrintPage adds the standard black test page to a form.
 */
#include "print_job_support.h"

#include "platform/view/image_view.h"
#include "tests/harness/gui_test.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>

namespace {
// Standard error and the exit status are ignored. When the output does not match, callers fall
// back to −1, an empty size or a null image.
QString Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

int JobNumber(const QString& file)
{
    // "job-12.pdf" gives base name "job-12"; mid(4) gives "12", and so 12.
    return QFileInfo(file).baseName().mid(4).toInt();
}
}  // namespace

QString JobFolder()
{
    // CUPS_SERVER holds the scheduler's socket path, so /x/cups.sock gives /x/out.
    return QFileInfo(qEnvironmentVariable("CUPS_SERVER")).dir().filePath(QStringLiteral("out"));
}

QStringList JobFiles()
{
    QStringList files;
    for (const QFileInfo& info : QDir(JobFolder()).entryInfoList({QStringLiteral("job-*.pdf")}, QDir::Files))
        files << info.absoluteFilePath();
    // Numeric order puts job-10 after job-9, where string order would not.
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) { return JobNumber(a) < JobNumber(b); });
    return files;
}

QStringList NewJobs(const QStringList& before)
{
    // The scheduler hands each job to the backend a moment after taking it.
    for (int i = 0; i < 300; ++i) {
        // An empty list from lpstat -o means no job is still pending; the wait is up to 300 × 50
        // ms, about 15 seconds.
        if (Run(QStringLiteral("lpstat"), {QStringLiteral("-o")}).trimmed().isEmpty()) break;
        QThread::msleep(50);
    }
    QStringList added;
    for (const QString& file : JobFiles())
        if (!before.contains(file)) added << file;
    return added;
}

int PageCount(const QString& pdf)
{
    const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(Run(QStringLiteral("pdfinfo"), {pdf}));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QSizeF PageSize(const QString& pdf)
{
    const auto match = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts"))
                           .match(Run(QStringLiteral("pdfinfo"), {pdf}));
    return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()) : QSizeF();
}

QRect InkBox(const QString& pdf, int dpi, QSize* pageSize)
{
    QTemporaryDir dir;
    const QString stem = dir.filePath(QStringLiteral("page"));
    // -singlefile writes exactly stem.pgm, with no page number added.
    Run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                                     QStringLiteral("-singlefile"), pdf, stem});
    const QImage page(stem + QStringLiteral(".pgm"));
    // The size is in pixels at dpi, as the ink box is.
    if (pageSize) *pageSize = page.size();
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
    return box;
}

TImageView* AddPrintPage(TForm1& form)
{
    TImageView* view = AddDocument(form);
    view->IEBitmap().Allocate(300, 200, ipf24RGB);
    view->IEBitmap().Fill(0);
    view->SetResolution(100, 100);
    return view;
}
