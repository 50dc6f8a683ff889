#pragma once
// The jobs that the test scheduler's file queue has kept, and what poppler sees on their pages.

#include <QRect>
#include <QSizeF>
#include <QStringList>

class TForm1;
class TImageView;

// The folder where the queue stores job-N.pdf, beside the scheduler's socket.
QString JobFolder();
// The job files there now, in job order.
QStringList JobFiles();
// Waits (a bounded time) until the scheduler has no job pending, then returns the job files
// that are not in before.
QStringList NewJobs(const QStringList& before);
// Pages and page size in points, from pdfinfo.
int PageCount(const QString& pdf);
QSizeF PageSize(const QString& pdf);
// The rectangle of the non-white marks on page 1 rendered at dpi, and the page's size there.
QRect InkBox(const QString& pdf, int dpi, QSize* pageSize = nullptr);

// Adds a document holding a black 300 × 200 image at 100 dpi: 3 × 2 inches on paper.
TImageView* AddPrintPage(TForm1& form);
