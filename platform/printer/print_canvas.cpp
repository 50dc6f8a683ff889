/*
 * TPainterCanvas forwards bands to a QPainter and answers device capabilities from numbers fixed
 * when it is built. The screen helpers read the primary screen's logical DPI once into a
 * function-local static, falling back to 96 by 96 when there is no screen.
 */
#include "platform/printer/print_canvas.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

TPainterCanvas::TPainterCanvas(QPainter& painter, int dpiX, int dpiY, int width, int height)
    : FPainter(painter), FDpiX(dpiX), FDpiY(dpiY), FWidth(width), FHeight(height)
{
    // A 1-bit band is painted as a stencil in the pen's colour.
    FPainter.setPen(Qt::black);
    // Without smooth scaling, each band pixel becomes a sharp block when stretched over target.
    FPainter.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

int TPainterCanvas::DeviceCaps(TDeviceCap index) const
{
    switch (index) {
    case HORZRES: return FWidth;
    case VERTRES: return FHeight;
    case LOGPIXELSX: return FDpiX;
    case LOGPIXELSY: return FDpiY;
    }
    return 0;
}

bool TPainterCanvas::DrawBand(const QRect& target, const QImage& band)
{
    FPainter.drawImage(target, band);
    // This canvas never reports an abort.
    return true;
}

namespace {
QSize ScreenDpi()
{
    static const QSize dpi = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? QSize(qRound(screen->logicalDotsPerInchX()), qRound(screen->logicalDotsPerInchY()))
                      : QSize(96, 96);
    }();
    return dpi;
}
}  // namespace

int ScreenLogicalDpiX()
{
    return ScreenDpi().width();
}

int ScreenLogicalDpiY()
{
    return ScreenDpi().height();
}
