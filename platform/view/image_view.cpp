/*
 * Shows the document's bitmap in a scrolling viewport at a percentage zoom and turns left-button
 * drags into a selection or scrolling. ScaledSize, Origin and the scroll bars place the bitmap,
 * and BitmapToView and ViewToBitmap convert through that placement. Painting works per exposed
 * rectangle, reading the bitmap or lazily built halved copies that Update discards. Selection
 * changes repaint only the frame rings, and a timer marches the dashes while a selection exists.
 */
#include "platform/view/image_view.h"

#include "platform/proc/image_proc.h"
#include "platform/view/bitmap_image.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <cmath>

namespace {

constexpr int kAntsInterval = 120;  // ms between two steps of the selection's dashes
constexpr int kFrameMargin = 2;     // pixels around a selection that its frame may touch

TRGB ToRgb(const QColor& c) { return CreateRGB(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue())); }

}  // namespace

// The view registers itself as the document's display, so document changes come back as Update and
// BackgroundChanged calls.
TImageView::TImageView(QWidget* parent)
    : QAbstractScrollArea(parent),
      FDocument(std::make_unique<TImageDocument>(static_cast<TDocumentDisplay*>(this), logicalDpiX(), logicalDpiY(),
                                                 ToRgb(palette().color(QPalette::Window)))),
      Tag(FDocument->Modified)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    FAntsTimer.setInterval(kAntsInterval);
    connect(&FAntsTimer, &QTimer::timeout, this, [this] {
        // Eight phases match one 4-on, 4-off dash period; passing the same rectangle twice
        // repaints just its ring.
        FAntsPhase = (FAntsPhase + 1) % 8;
        RepaintSelection(FSelection, FSelection);
    });
    ApplyCursor();
}

TImageView::~TImageView() = default;

TImageIO& TImageView::IO()
{
    return FDocument->IO();
}

TImageProc& TImageView::Proc()
{
    return FDocument->Proc();
}

void TImageView::Update()
{
    // Halved copies of the old pixels are dropped; a leftover selection is clipped, e.g. 50,50
    // 100×100 on a bitmap shrunk to 100×100 becomes 50,50 50×50.
    FPyramid.clear();
    const QRect clipped = FSelection.intersected(QRect(0, 0, Bitmap().Width(), Bitmap().Height()));
    if (clipped != FSelection) SetSelection(clipped);
    if (FAutoFit) Fit();
    UpdateScrollBars();
    viewport()->update();
}

void TImageView::SetZoom(double percent)
{
    if (percent <= 0 || percent == FZoom) return;
    ApplyZoom(percent);
}

void TImageView::Fit()
{
    if (Bitmap().Empty()) return;
    // The area without scroll bars: a fitted image needs none.
    const QSize area = maximumViewportSize();
    // Example: an 800×600 area and a 1600×900 bitmap give min(0.5, 0.667) × 100 = 50 %; a zero
    // area gives 0, which is skipped.
    const double zoom = std::min(double(area.width()) / Bitmap().Width(), double(area.height()) / Bitmap().Height()) * 100.0;
    if (zoom > 0) ApplyZoom(zoom);
}

void TImageView::SetAutoFit(bool on)
{
    FAutoFit = on;
    if (on) Fit();
}

void TImageView::ApplyZoom(double percent)
{
    // The centre is read before FZoom changes, since ViewToBitmap uses the old scale; the ranges
    // are updated first so setValue is not clamped to the old ones.
    const QPointF centre = ViewToBitmap(QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
    const bool changed = percent != FZoom;
    FZoom = percent;
    UpdateScrollBars();
    if (changed) {
        // Keep the point under the window's centre where it was.
        horizontalScrollBar()->setValue(int(std::lround(centre.x() * Scale() - viewport()->width() / 2.0)));
        verticalScrollBar()->setValue(int(std::lround(centre.y() * Scale() - viewport()->height() / 2.0)));
    }
    viewport()->update();
}

void TImageView::SetMouseInteract(TMouseInteract mode)
{
    FMouseInteract = mode;
    FDragging = false;
    ApplyCursor();
}

void TImageView::SetCursor(int cursor)
{
    FCursor = cursor;
    ApplyCursor();
}

void TImageView::ApplyCursor()
{
    if (FMouseInteract == miScroll)
        viewport()->setCursor(FDragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    else
        viewport()->setCursor(FCursor == crImageViewStandard ? Qt::CrossCursor : Qt::ArrowCursor);
}

void TImageView::SetSelection(const QRect& rect)
{
    // Normalising fixes negative sizes before clipping; an unchanged result repaints nothing, and
    // the ants timer runs only while the selection is non-empty.
    const QRect clipped = rect.normalized().intersected(QRect(0, 0, Bitmap().Width(), Bitmap().Height()));
    if (clipped == FSelection) return;
    const QRect before = FSelection;
    FSelection = clipped;
    if (FSelection.isEmpty()) FAntsTimer.stop();
    else if (!FAntsTimer.isActive()) FAntsTimer.start();
    RepaintSelection(before, FSelection);
}

void TImageView::DeSelect()
{
    SetSelection(QRect());
}

QSize TImageView::ScaledSize() const
{
    // The tolerance keeps a fitted size from growing a pixel through rounding.
    return QSize(int(std::ceil(Bitmap().Width() * Scale() - 1e-6)), int(std::ceil(Bitmap().Height() * Scale() - 1e-6)));
}

QPoint TImageView::Origin() const
{
    // Example: a 300-wide picture in an 800-wide viewport starts at x = 250 whatever the scroll
    // bar holds.
    const QSize scaled = ScaledSize();
    const QSize area = viewport()->size();
    // A picture smaller than the window is centred; a larger one follows the scroll bars.
    const int x = scaled.width() < area.width() ? (area.width() - scaled.width()) / 2 : -horizontalScrollBar()->value();
    const int y = scaled.height() < area.height() ? (area.height() - scaled.height()) / 2 : -verticalScrollBar()->value();
    return QPoint(x, y);
}

QPointF TImageView::BitmapToView(QPointF p) const
{
    const QPoint o = Origin();
    return QPointF(o.x() + p.x() * Scale(), o.y() + p.y() * Scale());
}

QPointF TImageView::ViewToBitmap(QPointF p) const
{
    const QPoint o = Origin();
    return QPointF((p.x() - o.x()) / Scale(), (p.y() - o.y()) / Scale());
}

void TImageView::BackgroundChanged()
{
    viewport()->update();
}

void TImageView::UpdateScrollBars()
{
    const QSize scaled = ScaledSize();
    // A picture that fits the window without scroll bars gets none, even while they still show.
    const QSize room = maximumViewportSize();
    // The viewport shrinks while bars show, so fit is judged against the bar-free area: a 790-wide
    // picture, an 800 room and a 783 viewport would otherwise keep a range of 7.
    const bool fits = scaled.width() <= room.width() && scaled.height() <= room.height();
    const QSize area = fits ? room : viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, scaled.width() - area.width()));
    verticalScrollBar()->setRange(0, std::max(0, scaled.height() - area.height()));
    horizontalScrollBar()->setPageStep(area.width());
    verticalScrollBar()->setPageStep(area.height());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
}

void TImageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (FAutoFit) Fit();
    UpdateScrollBars();
}

void TImageView::scrollContentsBy(int dx, int dy)
{
    // Only the strip that scrolled into sight is painted again.
    viewport()->scroll(dx, dy);
}

QRect TImageView::SelectionFrame(const QRect& selection) const
{
    if (selection.isEmpty()) return {};
    // One is added because QRect's bottom-right is the last pixel inside; toAlignedRect rounds
    // outward to whole view pixels.
    const QRectF r(BitmapToView(selection.topLeft()), BitmapToView(selection.bottomRight() + QPoint(1, 1)));
    return r.toAlignedRect().adjusted(-kFrameMargin, -kFrameMargin, kFrameMargin, kFrameMargin);
}

void TImageView::RepaintSelection(const QRect& before, const QRect& after)
{
    // Only the frames' borders change; the pixels inside are untouched.
    QRegion region;
    for (const QRect& frame : {SelectionFrame(before), SelectionFrame(after)}) {
        if (frame.isEmpty()) continue;
        // Each side keeps a 5-pixel band (2 × margin + 1), covering the stroke drawn one margin
        // in; a 100×80 frame leaves a 90×70 hole, and frames too small for a hole are repainted
        // whole.
        const QRect inner = frame.adjusted(2 * kFrameMargin + 1, 2 * kFrameMargin + 1, -2 * kFrameMargin - 1, -2 * kFrameMargin - 1);
        region += inner.isEmpty() ? QRegion(frame) : QRegion(frame).subtracted(QRegion(inner));
    }
    if (!region.isEmpty()) viewport()->update(region);
}

const QImage& TImageView::PyramidLevel(int level)
{
    // Levels are built in order, each halving the one before; level 1 is FPyramid[0], so level
    // must be at least 1.
    while (int(FPyramid.size()) < level)
        FPyramid.push_back(FPyramid.empty() ? HalveBitmap(Bitmap()) : HalveImage(FPyramid.back()));
    return FPyramid[level - 1];
}

void TImageView::PaintImage(QPainter& painter, const QRect& area)
{
    const QPoint origin = Origin();
    const QRect target = QRect(origin, ScaledSize()).intersected(area);
    if (target.isEmpty()) return;
    const double scale = Scale();
    // Reduced views read from the halved copy just above the zoom, so smoothing works on at
    // most twice the painted pixels.
    int level = 0;
    // Example: scale 0.3 gives floor(log2 3.33) = 1 and a level scale of 0.6; scale 0.2 gives
    // level 2 and 0.8, so the level scale stays in (0.5, 1].
    if (scale < 1.0) level = std::max(0, int(std::floor(std::log2(1.0 / scale))));
    while (level > 0 && (Bitmap().Width() >> level) < 1) --level;
    const double levelScale = scale * double(1 << level);
    const int levelWidth = level == 0 ? Bitmap().Width() : PyramidLevel(level).width();
    const int levelHeight = level == 0 ? Bitmap().Height() : PyramidLevel(level).height();

    // Source pixels that cover the target, in the level's coordinates.
    const int sx0 = std::clamp(int(std::floor((target.left() - origin.x()) / levelScale)), 0, levelWidth - 1);
    const int sy0 = std::clamp(int(std::floor((target.top() - origin.y()) / levelScale)), 0, levelHeight - 1);
    const int sx1 = std::clamp(int(std::ceil((target.right() + 1 - origin.x()) / levelScale)), sx0 + 1, levelWidth);
    const int sy1 = std::clamp(int(std::ceil((target.bottom() + 1 - origin.y()) / levelScale)), sy0 + 1, levelHeight);
    const QRect source(sx0, sy0, sx1 - sx0, sy1 - sy0);
    const QRectF dest(origin.x() + sx0 * levelScale, origin.y() + sy0 * levelScale, source.width() * levelScale,
                      source.height() * levelScale);

    // Without smoothing, enlarged views show each pixel as a sharp block.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scale < 1.0);
    painter.setClipRect(target);
    if (level == 0)
        painter.drawImage(dest, BitmapRectToQImage(Bitmap(), source));
    else
        painter.drawImage(dest, PyramidLevel(level), QRectF(source));
    painter.setClipping(false);
}

void TImageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const TRGB background = FDocument->ViewBackground();
    // The viewport is marked opaque, so Qt does not clear it and every exposed pixel must be
    // filled here.
    painter.fillRect(event->rect(), QColor(background.r, background.g, background.b));
    if (Bitmap().Empty()) return;
    for (const QRect& rect : event->region()) PaintImage(painter, rect);
    if (!FSelection.isEmpty()) {
        // Brought back to the selection edge, and one less at right and bottom because a stroked
        // 1-pixel rectangle extends one pixel past its size.
        const QRect frame = SelectionFrame(FSelection).adjusted(kFrameMargin, kFrameMargin, -kFrameMargin - 1, -kFrameMargin - 1);
        painter.setClipRegion(event->region());
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(frame);
        QPen ants(Qt::black, 1, Qt::CustomDashLine);
        ants.setDashPattern({4, 4});
        // White below, black dashes above shifted by the phase, so the frame shows on any image
        // and appears to march.
        ants.setDashOffset(FAntsPhase);
        painter.setPen(ants);
        painter.drawRect(frame);
    }
}

QPoint TImageView::GridPoint(QPointF bitmapPoint) const
{
    // Clamped inclusively because these are corners, not pixels: x 12.6 gives 13, and −3 gives 0.
    return QPoint(std::clamp(int(std::lround(bitmapPoint.x())), 0, Bitmap().Width()),
                  std::clamp(int(std::lround(bitmapPoint.y())), 0, Bitmap().Height()));
}

void TImageView::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // The callback sees every button, even on an empty bitmap or in miNone.
    if (OnMouseDown) OnMouseDown(this, event->button(), pos);
    if (event->button() != Qt::LeftButton || Bitmap().Empty()) return;
    if (FMouseInteract == miSelect) {
        const QPointF p = ViewToBitmap(event->position());
        FDragStart = GridPoint(p);
        FDragging = true;
    } else if (FMouseInteract == miScroll) {
        FDragStart = pos;
        FScrollStart = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
        FDragging = true;
        ApplyCursor();
    }
}

void TImageView::mouseMoveEvent(QMouseEvent* event)
{
    if (!FDragging) return;
    if (FMouseInteract == miSelect) {
        const QPoint end = GridPoint(ViewToBitmap(event->position()));
        // The −1 is for QRect's inclusive bottom-right: start (10,10), end (20,15) gives 10,10
        // size 10×5; an equal x or y gives an empty selection.
        SetSelection(QRect(QPoint(std::min(FDragStart.x(), end.x()), std::min(FDragStart.y(), end.y())),
                           QPoint(std::max(FDragStart.x(), end.x()) - 1, std::max(FDragStart.y(), end.y()) - 1)));
    } else if (FMouseInteract == miScroll) {
        const QPoint delta = event->position().toPoint() - FDragStart;
        // Dragging right by 30 lowers the value by 30, so the image follows the mouse.
        horizontalScrollBar()->setValue(FScrollStart.x() - delta.x());
        verticalScrollBar()->setValue(FScrollStart.y() - delta.y());
    }
}

void TImageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!FDragging || event->button() != Qt::LeftButton) return;
    FDragging = false;
    // A drag that ends on its starting corner counts as a click.
    if (FMouseInteract == miSelect) {
        // A click without a drag removes the selection.
        if (GridPoint(ViewToBitmap(event->position())) == FDragStart) DeSelect();
    }
    ApplyCursor();
}
