/*
 * Draws the bed, or the preview image when one is set, scaled to fit the widget, with the
 * selection as a translucent dashed rectangle over it. Mouse drags become a selection in bed
 * fractions. BedRect serves both painting and ToFraction, so what is drawn and what the mouse hits
 * stay aligned.
 */
#include "platform/twain/sane/preview_area.h"

#include <QMouseEvent>
#include <QPainter>

TPreviewArea::TPreviewArea(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(160, 200);
    setCursor(Qt::CrossCursor);
}

void TPreviewArea::SetImage(const QImage& image)
{
    FImage = image;
    update();
}

void TPreviewArea::SetSelection(const QRectF& fractions)
{
    // Normalised so that a drag up and to the left still has a positive size; the intersection
    // keeps it within 0..1.
    FSelection = fractions.normalized() & QRectF(0, 0, 1, 1);
    update();
}

void TPreviewArea::SetBedSize(const QSizeF& size)
{
    // A size that is not positive is ignored, keeping the previous proportions (1 by 1 at first).
    if (size.width() > 0 && size.height() > 0) FBed = size;
    update();
}

QRectF TPreviewArea::BedRect() const
{
    // An image's own proportions win over the bed size; the result fits inside a one-pixel margin.
    // E.g. a 262x342 widget with a 100x200 image: 260x340 free, factor 1.7, bed 170x340 at (1,1).
    QSizeF bed = FImage.isNull() ? FBed : QSizeF(FImage.size());
    bed.scale(QSizeF(size()) - QSizeF(2, 2), Qt::KeepAspectRatio);
    return QRectF(QPointF(1, 1), bed);
}

QPointF TPreviewArea::ToFraction(const QPointF& point) const
{
    const QRectF bed = BedRect();
    // Clamped, so a drag that leaves the bed ends on its edge.
    return {std::clamp((point.x() - bed.left()) / bed.width(), 0.0, 1.0),
            std::clamp((point.y() - bed.top()) / bed.height(), 0.0, 1.0)};
}

void TPreviewArea::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF bed = BedRect();
    p.fillRect(bed, Qt::white);
    if (!FImage.isNull()) p.drawImage(bed, FImage);
    p.setPen(Qt::gray);
    p.drawRect(bed);
    // The selection's fractions turned back into pixels of the drawn bed.
    const QRectF sel(bed.left() + FSelection.left() * bed.width(), bed.top() + FSelection.top() * bed.height(),
                     FSelection.width() * bed.width(), FSelection.height() * bed.height());
    p.fillRect(sel, QColor(0, 120, 215, 40));
    p.setPen(QPen(QColor(0, 120, 215), 1, Qt::DashLine));
    p.drawRect(sel);
}

void TPreviewArea::mousePressEvent(QMouseEvent* event)
{
    // A press only sets the anchor; the selection changes on the first move.
    FAnchor = ToFraction(event->position());
}

void TPreviewArea::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) return;
    SetSelection(QRectF(FAnchor, ToFraction(event->position())));
    // The callback fires only for drags, not when code calls SetSelection.
    if (OnSelectionChanged) OnSelectionChanged(FSelection);
}
