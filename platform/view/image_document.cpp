/*
 * Builds the I/O component and processor on first request and passes background and image changes
 * on to the display, when one is attached.
 */
#include "platform/view/image_document.h"

#include "platform/proc/image_proc.h"

TImageDocument::TImageDocument(TDocumentDisplay* display, int dpiX, int dpiY, TRGB background)
    : FDisplay(display), FDpiX(dpiX), FDpiY(dpiY), FBackground(background)
{
}

TImageDocument::~TImageDocument() = default;

TImageIO& TImageDocument::IO()
{
    // Made once; later calls return the same component, attached to this document.
    if (!FIO) {
        FIO = std::make_unique<TImageIO>();
        FIO->SetAttachedImage(this);
        FIO->OnProgress = OnProgress;
    }
    return *FIO;
}

TImageProc& TImageDocument::Proc()
{
    if (!FProc) FProc = std::make_unique<TImageProc>(*this);
    return *FProc;
}

void TImageDocument::GetResolution(int& dpiX, int& dpiY) const
{
    dpiX = FDpiX;
    dpiY = FDpiY;
}

void TImageDocument::SetResolution(int dpiX, int dpiY)
{
    // Zero or negative values leave that axis unchanged.
    if (dpiX > 0) FDpiX = dpiX;
    if (dpiY > 0) FDpiY = dpiY;
}

void TImageDocument::SetViewBackground(TRGB color)
{
    FBackground = color;
    // With no display, the new colour is stored without a repaint.
    if (FDisplay) FDisplay->BackgroundChanged();
}

void TImageDocument::ImageChanged()
{
    if (FDisplay) FDisplay->DocumentChanged();
}
