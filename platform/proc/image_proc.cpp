/*
 * Applies edits to the document's bitmap in place and tells the document through Changed, which
 * calls ImageChanged. Most edits return early on an empty bitmap, then call AutoSaveUndo before
 * they change any pixels. The selection belongs to the document's display, if there is one, and
 * WorkRect falls back to the whole image when there is no selection. Edits that can change the
 * image size clear the selection with DeSelect. DoPreviews hands the WorkRect pixels to
 * TPreviewsDialog and writes the accepted result back through PutImage.
 */
#include "platform/proc/image_proc.h"

#include "platform/proc/pixel_ops.h"
#include "platform/proc/previews_dialog.h"
#include "platform/proc/rotate.h"
#include "platform/view/bitmap_image.h"
#include "platform/view/image_document.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <cmath>
#include <cstring>

TImageProc::TImageProc(TImageDocument& document) : FDocument(document) {}

TImageProc::~TImageProc() = default;

void TImageProc::SaveUndo()
{
    const TIEBitmap& bitmap = FDocument.IEBitmap();
    // No copy is stored for an empty image or when UndoLimit is zero or negative. Old copies are
    // dropped from the front, so with UndoLimit 1 a second save replaces the first.
    if (bitmap.Empty() || UndoLimit <= 0) return;
    auto copy = std::make_unique<TIEBitmap>();
    copy->Assign(bitmap);
    FUndo.push_back(std::move(copy));
    while (int(FUndo.size()) > UndoLimit) FUndo.pop_front();
}

void TImageProc::AutoSaveUndo()
{
    if (AutoUndo) SaveUndo();
}

void TImageProc::Undo()
{
    if (FUndo.empty()) return;
    // The newest copy is assigned back but stays in FUndo, so calling Undo again restores the same
    // state and CanUndo stays true until ClearUndo.
    FDocument.IEBitmap().Assign(*FUndo.back());
    Changed();
}

void TImageProc::Changed()
{
    FDocument.ImageChanged();
}

QRect TImageProc::Selection() const
{
    // With no display this returns a null QRect, which isEmpty treats as no selection.
    return FDocument.Display() ? FDocument.Display()->DocumentSelection() : QRect();
}

void TImageProc::DeSelect()
{
    if (FDocument.Display()) FDocument.Display()->ClearDocumentSelection();
}

void TImageProc::Rotate(double angle, bool antialias, TAntialiasMode mode, TRGB background)
{
    TIEBitmap& bitmap = FDocument.IEBitmap();
    if (bitmap.Empty()) return;
    AutoSaveUndo();
    // A whole number of turns takes the exact path: 270 gives 3.0 and is rotated exactly, while 45
    // gives 0.5 and is resampled.
    const double turns = angle / 90.0;
    if (turns == std::round(turns)) {
        TIEBitmap rotated;
        // fmod keeps the sign of its input, so -90 passes -1, 450 passes 1, and RotateQuarters
        // receives a count from -3 to 3.
        RotateQuarters(bitmap, int(std::fmod(turns, 4.0)), rotated);
        bitmap.Assign(rotated);
    } else {
        // Both modes sample bilinearly; the fast one is the only one we need to be quick.
        (void)mode;
        // The whole bitmap goes through a QImage, and the uncovered corners are painted in the
        // background argument. The result's size can differ, so QImageToBitmap rewrites the
        // bitmap.
        const QImage result = RotateImage(BitmapRectToQImage(bitmap, QRect(0, 0, bitmap.Width(), bitmap.Height())), angle,
                                          antialias, qRgb(background.r, background.g, background.b));
        QImageToBitmap(result, bitmap);
    }
    // After a rotation the dimensions may have changed, so the old selection could point outside
    // the image.
    DeSelect();
    Changed();
}

void TImageProc::Flip(TFlipDirection direction)
{
    TIEBitmap& bitmap = FDocument.IEBitmap();
    if (bitmap.Empty()) return;
    // fdVertical reverses the order of the rows, and any other value mirrors each row left to
    // right.
    if (direction == fdVertical) FlipRows(bitmap);
    else MirrorRows(bitmap);
    Changed();
}

void TImageProc::Negative()
{
    if (FDocument.IEBitmap().Empty()) return;
    AutoSaveUndo();
    InvertColors(FDocument.IEBitmap());
    Changed();
}

void TImageProc::ConvertToGray()
{
    if (FDocument.IEBitmap().Empty()) return;
    AutoSaveUndo();
    GrayColors(FDocument.IEBitmap());
    Changed();
}

void TImageProc::ConvertToBWOrdered()
{
    if (FDocument.IEBitmap().Empty()) return;
    AutoSaveUndo();
    DitherToBlackWhite(FDocument.IEBitmap());
    Changed();
}

void TImageProc::ConvertTo24Bit()
{
    if (FDocument.IEBitmap().Empty()) return;
    AutoSaveUndo();
    FDocument.IEBitmap().ConvertTo(ipf24RGB);
    Changed();
}

void TImageProc::Clear()
{
    TIEBitmap& bitmap = FDocument.IEBitmap();
    if (bitmap.Empty()) return;
    AutoSaveUndo();
    const int w = bitmap.Width(), h = bitmap.Height();
    // TRGB{} value-initialises every channel to zero, so black means 0,0,0. A 1-bit image keeps
    // its format only for pure white (bytes 0xff) or pure black (bytes 0x00).
    const bool white = Background == CreateRGB(255, 255, 255), black = Background == TRGB{};
    if (bitmap.PixelFormat() == ipf1Bit && (white || black)) {
        bitmap.Fill(white ? 0xff : 0x00);
    } else {
        // Any other colour or format is reallocated at the same size as 24-bit, and the first
        // three bytes of Background are copied into each pixel.
        bitmap.Allocate(w, h, ipf24RGB);
        for (int y = 0; y < h; ++y) {
            uint8_t* p = bitmap.ScanLine(y);
            for (int x = 0; x < w; ++x, p += 3) std::memcpy(p, &Background, 3);
        }
    }
    Changed();
}

QRect TImageProc::WorkRect() const
{
    const TIEBitmap& bitmap = FDocument.IEBitmap();
    const QRect selection = Selection();
    // Both a null selection and a zero-size selection fall back to the full image.
    return !selection.isEmpty() ? selection : QRect(0, 0, bitmap.Width(), bitmap.Height());
}

void TImageProc::PutImage(const QRect& rect, const QImage& image)
{
    TIEBitmap& bitmap = FDocument.IEBitmap();
    const QRect whole(0, 0, bitmap.Width(), bitmap.Height());
    // When the target is the whole image but the new image has another size, for example a
    // rotation that grew, the bitmap is replaced and resized and the selection is cleared.
    if (rect == whole && image.size() != rect.size()) {
        QImageToBitmap(image, bitmap);
        DeSelect();
        Changed();
        return;
    }
    // Otherwise the bitmap is forced to 3 bytes per pixel, which the 3 * r.left() offset below
    // depends on.
    bitmap.ConvertTo(ipf24RGB);
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // The copied area is clipped to the bitmap and to the image's size: rect 10,10 100×100 on a
    // 50×50 bitmap gives r = 10,10 40×40.
    const QRect r = rect.intersected(whole).intersected(QRect(rect.topLeft(), rgb.size()));
    for (int y = 0; y < r.height(); ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uint8_t* dst = bitmap.ScanLine(r.top() + y) + 3 * r.left();
        for (int x = 0; x < r.width(); ++x, dst += 3) {
            // Each destination pixel is written as blue, green, red, taken from the QRgb's
            // channels.
            dst[0] = uint8_t(qBlue(src[x]));
            dst[1] = uint8_t(qGreen(src[x]));
            dst[2] = uint8_t(qRed(src[x]));
        }
    }
    Changed();
}

void TImageProc::CopyToClipboard()
{
    const TIEBitmap& bitmap = FDocument.IEBitmap();
    if (bitmap.Empty()) return;
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    const QRect r = WorkRect();
    // A 1-bit image stays 1-bit on the clipboard; anything else goes as true colour.
    QImage image = bitmap.PixelFormat() == ipf1Bit ? BitmapToQImage(bitmap).copy(r) : BitmapRectToQImage(bitmap, r);
    clipboard->setImage(image);
}

bool TImageProc::ClipboardHasPicture()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasImage();
}

bool TImageProc::PasteFromClipboard()
{
    // An empty clipboard returns false before any undo copy or document change.
    const QImage image = QApplication::clipboard()->image();
    if (image.isNull()) return false;
    AutoSaveUndo();
    // The pasted image replaces the whole bitmap at its own size, so the selection is cleared.
    QImageToBitmap(image, FDocument.IEBitmap());
    DeSelect();
    Changed();
    return true;
}

bool TImageProc::DoPreviews(int pages)
{
    TIEBitmap& bitmap = FDocument.IEBitmap();
    if (bitmap.Empty()) return false;
    const QRect rect = WorkRect();
    const QImage source = BitmapRectToQImage(bitmap, rect);
    // keepSize is true only with a selection, so a rotation of a selection keeps the selection's
    // size. Without one, the result may grow, and PutImage then replaces the whole image.
    TPreviewsDialog dialog(source, pages, /*keepSize=*/!Selection().isEmpty(), Language,
                           FDocument.Display() ? FDocument.Display()->DialogParent() : nullptr);
    // Cancelling returns false with no undo copy and no change to the image.
    if (dialog.exec() != QDialog::Accepted) return false;
    // The whole page can take a while where the preview took a moment.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor on every exit from this scope, including an exception thrown
    // from ApplyTo or PutImage.
    const struct TRestoreCursor {
        ~TRestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;
    // The full-size pixels are processed with the values of the page that was current when the
    // user confirmed.
    const QImage result = dialog.ApplyTo(source);
    // The copy is taken after the dialog and before PutImage, so Undo brings back the image as it
    // was before the effect.
    AutoSaveUndo();
    PutImage(rect, result);
    return true;
}
