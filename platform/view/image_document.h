#pragma once
// TImageDocument: one open image, apart from the window that shows it. It owns the bitmap, its
// resolution and background colour, its own I/O component (created on first use, attached to
// the document, with the document's progress handler), its processor with the undo copies
// (created on first use) and the modified flag. The tab's view owns its document and shows
// it; the processor works on it and reaches the window only through TDocumentDisplay.

#include "formats/imageio/image_io.h"

#include <QRect>
#include <functional>
#include <memory>

class QWidget;
class TImageProc;

// What a document needs of the window that shows it.
class TDocumentDisplay {
public:
    virtual ~TDocumentDisplay() = default;
    // The bitmap changed (size, pixels or format), or the background colour did.
    virtual void DocumentChanged() = 0;
    virtual void BackgroundChanged() = 0;
    // The selected rectangle in bitmap pixels, empty when none; and dropping it.
    virtual QRect DocumentSelection() const = 0;
    virtual void ClearDocumentSelection() = 0;
    // The window that dialogs about the document belong to.
    virtual QWidget* DialogParent() = 0;
};

class TImageDocument : public TIEViewLink {
public:
    // display may be null: the document then changes without anyone to tell.
    TImageDocument(TDocumentDisplay* display, int dpiX, int dpiY, TRGB background);
    ~TImageDocument() override;
    TImageDocument(const TImageDocument&) = delete;
    TImageDocument& operator=(const TImageDocument&) = delete;

    // 0 unmodified, 1 modified: the value the window reads as the view's tag.
    int Modified = 0;
    // Handed to the I/O component when it is created.
    std::function<void(void* sender, int percent)> OnProgress;

    TImageIO& IO();
    TImageProc& Proc();
    TDocumentDisplay* Display() const { return FDisplay; }

    // TIEViewLink
    TIEBitmap& IEBitmap() override { return FBitmap; }
    void GetResolution(int& dpiX, int& dpiY) const override;
    void SetResolution(int dpiX, int dpiY) override;
    TRGB ViewBackground() const override { return FBackground; }
    void SetViewBackground(TRGB color) override;
    void ImageChanged() override;

private:
    TDocumentDisplay* FDisplay;
    TIEBitmap FBitmap;
    int FDpiX;
    int FDpiY;
    TRGB FBackground;
    std::unique_ptr<TImageIO> FIO;
    std::unique_ptr<TImageProc> FProc;
};
