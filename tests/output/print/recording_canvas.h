#pragma once
// A print canvas for tests: a device of given resolution and printable size that records every
// band drawn and, when asked, paints it on a page picture as a printer would (pixels repeated).

#include "platform/printer/print_canvas.h"

#include <QPainter>
#include <vector>

struct TRecordedBand {
    QRect Target;
    QImage Band;
};

class TRecordingCanvas : public TPrintCanvas {
public:
    TRecordingCanvas(int dpiX, int dpiY, int horzRes, int vertRes, bool paint = false)
        : FCaps{horzRes, vertRes, dpiX, dpiY}
    {
        if (paint) {
            Page = QImage(horzRes, vertRes, QImage::Format_RGB32);
            Page.fill(Qt::white);
        }
    }
    int DeviceCaps(TDeviceCap index) const override
    {
        switch (index) {
        case HORZRES: return FCaps[0];
        case VERTRES: return FCaps[1];
        case LOGPIXELSX: return FCaps[2];
        case LOGPIXELSY: return FCaps[3];
        }
        return 0;
    }
    bool DrawBand(const QRect& target, const QImage& band) override
    {
        Bands.push_back({target, band});
        if (!Page.isNull()) QPainter(&Page).drawImage(target, band);
        return int(Bands.size()) < StopAfter;
    }
    // The rectangle all bands cover together.
    QRect Covered() const
    {
        QRect all;
        for (const TRecordedBand& band : Bands) all |= band.Target;
        return all;
    }

    std::vector<TRecordedBand> Bands;
    QImage Page;
    int StopAfter = 1 << 30;  // DrawBand answers false from this band on, as an aborted job

private:
    int FCaps[4];
};
