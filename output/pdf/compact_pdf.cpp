/*
 * Builds a multi-page PDF in memory, one page per AddPage call. Each page's image is encoded
 * first, the page is sized in points from the pixel count and resolution, and the image is drawn
 * over the whole page. Recognised words, if any, are then added as invisible text. SaveToFile
 * writes everything at once, and only when at least one page exists.
 */
#include "output/pdf/compact_pdf.h"

#include <algorithm>
#include <cmath>

#include "formats/core/ie_bitmap.h"
#include "formats/core/ie_stream.h"
#include "formats/core/io_params.h"
#include "output/pdf/hidden_text.h"
#include "output/pdf/pdf_errors.h"
#include "output/pdf/pdf_fonts.h"

namespace {

// Viewers refuse pages beyond 200 inches; a larger page is scaled down whole.
constexpr double MaxPagePoints = 14400;
constexpr const char* TextFont = "Arial";

}  // namespace

TCompactPdf::TCompactPdf(TPdfImageOptions options) : FOptions(options) { FDoc.StartDocument(); }

void TCompactPdf::AddPage(const TIEBitmap& bitmap, int dpiX, int dpiY, const TPageWords& words) {
    // Encode first, so that a refused image leaves no empty page behind.
    std::unique_ptr<TPdfImage> image = MakeCompactPdfImage(bitmap, FOptions);
    // A missing resolution falls back to IEDefaultDpi separately on each axis.
    const double resolutionX = dpiX > 0 ? dpiX : IEDefaultDpi;
    const double resolutionY = dpiY > 0 ? dpiY : IEDefaultDpi;
    double width = bitmap.Width() * 72.0 / resolutionX;
    double height = bitmap.Height() * 72.0 / resolutionY;
    // Both sides are scaled by the same factor, so the aspect ratio is kept. For example, 75000
    // pixels at 300 dpi is 18000 points, giving a fit of 0.8 and a page of 14400 points.
    const double fit = std::min(1.0, MaxPagePoints / std::max(width, height));
    // Rounding could reach 0 for a tiny image, so each side is at least 1 point.
    const int pageWidth = std::max(1, int(std::lround(width * fit)));
    const int pageHeight = std::max(1, int(std::lround(height * fit)));

    FDoc.AddPage();
    TPdfCanvas& canvas = FDoc.GetCanvas();
    canvas.SetPageWidth(pageWidth);
    canvas.SetPageHeight(pageHeight);
    // The count rises before the name is built, so names start at Im1 and are unique within the
    // document.
    const std::string name = "Im" + std::to_string(++FPageCount);
    FDoc.AddImageObject(name, std::move(image));
    canvas.DrawXObject(0, 0, pageWidth, pageHeight, name);
    if (words.empty()) return;

    // Every new page already lists this font among its resources: the canvas selects it.
    TPdfFont& font = FDoc.GetFont(TextFont);
    const TPdfName* resource = font.Data()->PdfNameByName("Name");
    // Maps image pixels to page points. PageHeight lets the text code flip y, since PDF y grows
    // upward.
    const TPdfImagePlacement placement{double(pageWidth) / bitmap.Width(), double(pageHeight) / bitmap.Height(),
                                       double(pageHeight)};
    auto* contents = dynamic_cast<TPdfStream*>(canvas.Page().ValueByName("Contents"));
    // The text is appended to the page's content stream after the image is drawn, so it lies above
    // the image. It is silently omitted if the stream or the font's resource name is absent.
    if (contents && resource) contents->Append(PdfHiddenTextOperators(words, font, resource->Value, placement));
}

void TCompactPdf::SaveToFile(const std::string& fileName) {
    if (FPageCount == 0) throw EPdfError("there are no pages to write");
    TAtomicFileWriteStream stream(fileName);
    FDoc.SaveToStream(stream);
    // Commit reports failure instead of throwing, so a failed commit becomes EWriteError.
    if (!stream.Commit()) throw EWriteError();
}
