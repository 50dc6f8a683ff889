#pragma once
// Page placement: where and how large an I/O component's image lands on a printer page, and
// the drawing of it there.

#include "formats/imageio/image_io.h"
#include "platform/printer/print_canvas.h"

#include <QRect>
#include <QSize>

enum TVerticalPlace : int { vpTop, vpCentre, vpBottom };
enum THorizontalPlace : int { hpLeft, hpCentre, hpRight };
enum TSizeMode : int { smNormal, smFitToPage, smStretchToPage, smGivenSize };

// Lengths in inches. The defaults are those of the program's own print commands: the image at
// its physical size, centred in the printable area.
struct TPrintPlacement {
    double LeftMargin = 0;
    double TopMargin = 0;
    double RightMargin = 0;
    double BottomMargin = 0;
    TVerticalPlace VerticalPlace = vpCentre;
    THorizontalPlace HorizontalPlace = hpCentre;
    TSizeMode SizeMode = smNormal;
    double GivenWidth = 0;
    double GivenHeight = 0;
    double Gamma = 1;  // 1 leaves pixel values unchanged; 0 or less as well
};

// What placement needs of a device: dots per inch and the printable size in dots.
struct TDeviceGeometry {
    int DpiX = 0, DpiY = 0, HorzRes = 0, VertRes = 0;
    static TDeviceGeometry Of(const TPrintCanvas& canvas);
};

// The resolution io's image prints at: its view's, else its Params'; 0 becomes the screen's.
QSize PrintResolution(TImageIO& io);

// The device rectangle of an image of size pixels at resolution dots per inch, each value
// truncated toward zero. Empty (zero size) for an unknown size mode.
QRect PlacementRect(const TDeviceGeometry& device, QSize size, QSize resolution, const TPrintPlacement& placement);

// Places and draws io's image on canvas, or on the printer's canvas when canvas is null; the
// caller opens and closes the job. A reduced image is averaged down to the device's dots, an
// enlarged one is handed over at its own size for the device to repeat its pixels; 1-bit
// images stay 1-bit unless reduced. Reports progress through io.OnProgress. False when the
// canvas stopped the drawing (its job was aborted).
bool PrintToCanvas(TImageIO& io, TPrintCanvas* canvas, const TPrintPlacement& placement);

// The gamma table out = 255 × (v / 255)^(1 / gamma), rounded and limited to 0..255.
std::array<uint8_t, 256> GammaTable(double gamma);
