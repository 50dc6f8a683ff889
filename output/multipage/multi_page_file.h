#pragma once
// One multi-page file written page by page: a TIFF (black and white pages in Group 4, others
// LZW) or a compact PDF, chosen by the file name's extension. Nothing reaches the named file
// until Finish(): an existing file is replaced only by a complete one.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "output/pdf/compact_image.h"

class TIEBitmap;
class TIOParamsVals;
class TCompactPdf;
class TPageOcr;

struct TMultiPageOptions {
    TPdfImageOptions PdfImages;
    // Tesseract languages for an invisible text layer ("fra", "fra+eng"); empty for none.
    std::string OcrLanguages;
};

// A page or the file could not be written; the message says why.
class EMultiPageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TMultiPageKind { Tiff, Pdf };

// The kind a file name asks for, or none for any other extension.
std::optional<TMultiPageKind> MultiPageKindOf(const std::string& fileName);

class TMultiPageFile {
public:
    // Throws EMultiPageError for a name that is neither TIFF nor PDF, for OCR asked of a TIFF,
    // and when the language data is missing or the file cannot be created.
    TMultiPageFile(const std::string& fileName, const TMultiPageOptions& options);
    ~TMultiPageFile();
    TMultiPageFile(const TMultiPageFile&) = delete;
    TMultiPageFile& operator=(const TMultiPageFile&) = delete;

    // Appends bitmap as the next page; params are the page's record (resolution, and the
    // layout the TIFF writer keeps). Throws EMultiPageError.
    void AddPage(TIEBitmap& bitmap, TIOParamsVals& params);
    int PageCount() const { return FPageCount; }
    // Writes or commits the file. Throws EMultiPageError, also when no page was added.
    void Finish();

private:
    struct TTiffOutput;
    std::string FFileName;
    TMultiPageKind FKind;
    std::unique_ptr<TPageOcr> FOcr;
    std::unique_ptr<TTiffOutput> FTiff;
    std::unique_ptr<TCompactPdf> FPdf;
    int FPageCount = 0;
};
