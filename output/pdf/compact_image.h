#pragma once
// Page images of the compact multi-page PDF: black and white as CCITT Group 4, colour and grey
// as JPEG, or Flate when the user asks for lossless storage. The one-page PDF of the window
// keeps its uncompressed images (pdf_bitmap_image.h).

#include <memory>

#include "output/pdf/pdf_objects.h"

class TIEBitmap;

struct TPdfImageOptions {
    // Colour and grey pages as Flate instead of JPEG.
    bool Lossless = false;
    int JpegQuality = 75;
};

// How a page image is stored, as pdfimages names it.
enum class TPdfImageCoding { CcittG4, Jpeg, Flate };

TPdfImageCoding PdfImageCodingFor(const TIEBitmap& bitmap, const TPdfImageOptions& options);

// A new image XObject holding bitmap. Throws EPdfInvalidImageFormat for an empty bitmap or one
// the encoder refuses.
std::unique_ptr<TPdfImage> MakeCompactPdfImage(const TIEBitmap& bitmap, const TPdfImageOptions& options);
