#pragma once
// The preview of the whole scanner bed, on which the user drags the rectangle to scan. The
// rectangle is kept in bed fractions (0..1), so it does not depend on the preview's resolution.

#include <QImage>
#include <QRectF>
#include <QWidget>

#include <functional>

class TPreviewArea : public QWidget {
public:
    explicit TPreviewArea(QWidget* parent);

    void SetImage(const QImage& image);
    // The bed's proportions, shown before there is a preview.
    void SetBedSize(const QSizeF& size);
    void SetSelection(const QRectF& fractions);
    QRectF Selection() const { return FSelection; }
    // Called while the user drags.
    std::function<void(const QRectF& fractions)> OnSelectionChanged;

    QSize sizeHint() const override { return {260, 340}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QRectF BedRect() const;
    QPointF ToFraction(const QPointF& point) const;

    QImage FImage;
    QSizeF FBed{1, 1};
    QRectF FSelection{0, 0, 1, 1};
    QPointF FAnchor;
};
