#pragma once
// TImageView: the document view. It owns the document it shows (TImageDocument: bitmap,
// resolution, background, I/O component, processor with its undo, modified flag) and reaches
// it for the window: IEBitmap(), IO(), Proc() and Tag are the document's.
//
// Display: any zoom (a percentage), smoothed when reduced; fit to window, and the AutoFit mode
// that fits again whenever the window or the image changes. Only the visible part is painted:
// at 100 % and above straight from the bitmap's rows, below from a pyramid of halved copies
// built once per image change. Mouse: rectangle selection drawn as marching ants (miSelect)
// or dragging to scroll (miScroll).

#include "platform/view/image_document.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

enum TMouseInteract { miNone, miSelect, miScroll };

// The view's standard cursor, the one every new view starts with.
inline constexpr int crImageViewStandard = 1785;

class TImageView : public QAbstractScrollArea, public TIEViewLink, private TDocumentDisplay {
    Q_OBJECT
    // First member: Tag refers into it.
    std::unique_ptr<TImageDocument> FDocument;

public:
    explicit TImageView(QWidget* parent = nullptr);
    ~TImageView() override;

    // The document's modified flag, as the view's tag: 0 unmodified, 1 modified.
    int& Tag;
    bool IsModified() const { return Tag == 1; }
    void SetModified(bool modified) { Tag = modified ? 1 : 0; }
    // Every mouse press, before the view acts on it (sender, button, position in the view).
    std::function<void(TImageView* sender, Qt::MouseButton button, QPoint position)> OnMouseDown;

    TImageDocument& Document() { return *FDocument; }
    TImageIO& IO();
    TImageProc& Proc();
    // Repaints after the bitmap changed (size, pixels or format).
    void Update();

    // Zoom in percent. Values of 0 or less, and the value already set, are ignored.
    double Zoom() const { return FZoom; }
    void SetZoom(double percent);
    // Sets the zoom that shows the whole image in the window.
    void Fit();
    bool AutoFit() const { return FAutoFit; }
    void SetAutoFit(bool on);

    TMouseInteract MouseInteract() const { return FMouseInteract; }
    void SetMouseInteract(TMouseInteract mode);
    int Cursor() const { return FCursor; }
    void SetCursor(int cursor);

    // The selected rectangle in bitmap pixels, clipped to the image; empty when none.
    bool Selected() const { return !FSelection.isEmpty(); }
    QRect SelectionRect() const { return FSelection; }
    void SetSelection(const QRect& rect);
    void DeSelect();

    // Where a bitmap pixel appears in the viewport, and back.
    QPointF BitmapToView(QPointF p) const;
    QPointF ViewToBitmap(QPointF p) const;

    // TIEViewLink
    TIEBitmap& IEBitmap() override { return FDocument->IEBitmap(); }
    void GetResolution(int& dpiX, int& dpiY) const override { FDocument->GetResolution(dpiX, dpiY); }
    void SetResolution(int dpiX, int dpiY) override { FDocument->SetResolution(dpiX, dpiY); }
    TRGB ViewBackground() const override { return FDocument->ViewBackground(); }
    void SetViewBackground(TRGB color) override { FDocument->SetViewBackground(color); }
    void ImageChanged() override { Update(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // TDocumentDisplay
    void DocumentChanged() override { Update(); }
    void BackgroundChanged() override;
    QRect DocumentSelection() const override { return FSelection; }
    void ClearDocumentSelection() override { DeSelect(); }
    QWidget* DialogParent() override { return window(); }

    const TIEBitmap& Bitmap() const { return FDocument->IEBitmap(); }
    double Scale() const { return FZoom / 100.0; }
    QSize ScaledSize() const;
    QPoint Origin() const;
    void UpdateScrollBars();
    void ApplyZoom(double percent);
    void ApplyCursor();
    // The pixel corner nearest to a bitmap point, inside the image.
    QPoint GridPoint(QPointF bitmapPoint) const;
    QRect SelectionFrame(const QRect& selection) const;
    void RepaintSelection(const QRect& before, const QRect& after);
    const QImage& PyramidLevel(int level);
    void PaintImage(QPainter& painter, const QRect& area);


    double FZoom = 100.0;
    bool FAutoFit = false;
    TMouseInteract FMouseInteract = miSelect;
    int FCursor = crImageViewStandard;

    QRect FSelection;
    QPoint FDragStart;       // bitmap point where a selection began, or view point of a scroll drag
    QPoint FScrollStart;     // scroll bar values when a scroll drag began
    bool FDragging = false;
    int FAntsPhase = 0;
    QTimer FAntsTimer;

    std::vector<QImage> FPyramid;  // [0] half size, [1] quarter, ...; empty until needed
};
