#pragma once
// A multi-page PDF of page images, compactly stored (compact_image.h), each page the image's
// physical size, with an optional invisible text layer per page. Pages are kept encoded in
// memory until the file is saved.

#include <string>

#include "output/pdf/compact_image.h"
#include "output/pdf/page_words.h"
#include "output/pdf/pdf_doc.h"

class TIEBitmap;

class TCompactPdf {
public:
    explicit TCompactPdf(TPdfImageOptions options = {});

    // Appends a page showing bitmap; a resolution of 0 counts as the default screen resolution.
    // words (image pixels) become the page's invisible text. Throws EPdfError when the image
    // cannot be stored.
    void AddPage(const TIEBitmap& bitmap, int dpiX, int dpiY, const TPageWords& words = {});
    int PageCount() const { return FPageCount; }
    // Writes the file atomically: an existing file is replaced only by a complete one. Throws
    // EPdfError without pages, EFCreateError or EWriteError when the file cannot be written.
    void SaveToFile(const std::string& fileName);

private:
    TPdfImageOptions FOptions;
    TPdfDoc FDoc;
    int FPageCount = 0;
};
