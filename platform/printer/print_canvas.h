#pragma once
// TPrintCanvas: the surface that page placement draws on. Units are the device's dots, and
// (0, 0) is the top-left corner of the printable area, as on a printer's canvas.

#include <QImage>
#include <QRect>

// The device capabilities that placement reads, with the indexes the printing interface has
// always given them.
enum TDeviceCap : int { HORZRES = 8, VERTRES = 10, LOGPIXELSX = 88, LOGPIXELSY = 90 };

class TPrintCanvas {
public:
    virtual ~TPrintCanvas() = default;
    // HORZRES and VERTRES: printable width and height in dots; LOGPIXELSX/Y: dots per inch.
    virtual int DeviceCaps(TDeviceCap index) const = 0;
    // Draws band stretched over target with its pixels repeated, never smoothed. band is either
    // QImage::Format_Mono (0 black, 1 white) or QImage::Format_RGB32. False when the job behind
    // the canvas was aborted and drawing should stop.
    virtual bool DrawBand(const QRect& target, const QImage& band) = 0;
};

inline int GetDeviceCaps(const TPrintCanvas& canvas, TDeviceCap index)
{
    return canvas.DeviceCaps(index);
}

// A canvas over a painter whose device has the given resolution and printable size.
class TPainterCanvas : public TPrintCanvas {
public:
    TPainterCanvas(class QPainter& painter, int dpiX, int dpiY, int width, int height);
    int DeviceCaps(TDeviceCap index) const override;
    bool DrawBand(const QRect& target, const QImage& band) override;

private:
    QPainter& FPainter;
    int FDpiX, FDpiY, FWidth, FHeight;
};

// The screen's logical resolution, read once when first asked.
int ScreenLogicalDpiX();
int ScreenLogicalDpiY();
