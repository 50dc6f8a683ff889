/*
 * Gathers pages into one file whose kind comes from its extension. PDF pages, optionally with OCR
 * words, build up in a compact PDF that Finish saves. TIFF pages are written one at a time through
 * WriteTiff into an atomic file stream that Finish commits. The constructor checks the extension
 * and the OCR choice. AddPage must be called at least once before Finish. Every failure is
 * rethrown as EMultiPageError, prefixed with the file name and, for AddPage, the page number.
 */
#include "output/multipage/multi_page_file.h"

#include "formats/core/ie_bitmap.h"
#include "formats/core/ie_stream.h"
#include "formats/core/io_params.h"
#include "formats/core/progress.h"
#include "formats/imageio/format_table.h"
#include "formats/tiff/tiff.h"
#include "formats/tiff/tiff_tags.h"
#include "output/ocr/page_ocr.h"
#include "output/pdf/compact_pdf.h"

struct TMultiPageFile::TTiffOutput {
    explicit TTiffOutput(const std::string& fileName) : Stream(fileName) {}
    TAtomicFileWriteStream Stream;
};

std::optional<TMultiPageKind> MultiPageKindOf(const std::string& fileName) {
    const std::string ext = IEFileExtension(fileName);
    if (ext == ".tif" || ext == ".tiff") return TMultiPageKind::Tiff;
    if (ext == ".pdf") return TMultiPageKind::Pdf;
    return std::nullopt;
}

TMultiPageFile::TMultiPageFile(const std::string& fileName, const TMultiPageOptions& options) : FFileName(fileName) {
    const std::optional<TMultiPageKind> kind = MultiPageKindOf(fileName);
    if (!kind) throw EMultiPageError(fileName + ": a file of several pages must be .pdf, .tif or .tiff");
    FKind = *kind;
    if (!options.OcrLanguages.empty() && FKind != TMultiPageKind::Pdf)
        throw EMultiPageError(fileName + ": searchable text needs a PDF file");
    try {
        if (!options.OcrLanguages.empty()) FOcr = std::make_unique<TPageOcr>(options.OcrLanguages);
        if (FKind == TMultiPageKind::Tiff)
            FTiff = std::make_unique<TTiffOutput>(fileName);
        else
            FPdf = std::make_unique<TCompactPdf>(options.PdfImages);
    } catch (const std::exception& e) {
        // Converts any failure in creating the OCR engine, file stream or PDF into
        // EMultiPageError.
        throw EMultiPageError(e.what());
    }
}

TMultiPageFile::~TMultiPageFile() = default;

void TMultiPageFile::AddPage(TIEBitmap& bitmap, TIOParamsVals& params) {
    const int page = FPageCount + 1;
    try {
        if (FPdf) {
            const TPageWords words = FOcr ? FOcr->Recognize(bitmap, params.DpiY) : TPageWords{};
            FPdf->AddPage(bitmap, params.DpiX, params.DpiY, words);
        } else {
            // 1-bit pages use CCITT T6, others LZW. These enum values, 4 and 5, are also the
            // writer's TiffCompression settings for T6 and LZW.
            params.TiffCompression = bitmap.PixelFormat() == ipf1Bit ? tcCcittT6 : tcLzw;
            params.TiffImageIndex = FPageCount;  // after the pages already written
            bool aborting = false;
            TProgressRec progress;
            progress.Aborting = &aborting;
            // The first page creates the file; every later page is appended after the pages
            // already there.
            const int pages = WriteTiff({FTiff->Stream, bitmap, params, progress}, /*append=*/FPageCount > 0);
            // The writer returns the file's page count, which must equal this page's number; for
            // example, the third page expects 3.
            if (aborting || pages != page) throw EMultiPageError("the TIFF writer refused it");
        }
    } catch (const std::exception& e) {
        throw EMultiPageError(FFileName + " page " + std::to_string(page) + ": " + e.what());
    }
    // Advances only after the page has been written without error.
    FPageCount = page;
}

void TMultiPageFile::Finish() {
    if (FPageCount == 0) throw EMultiPageError(FFileName + ": no page to write");
    try {
        if (FPdf) {
            FPdf->SaveToFile(FFileName);
        } else if (!FTiff->Stream.Commit()) {
            throw EMultiPageError("cannot write the file");
        }
    } catch (const std::exception& e) {
        throw EMultiPageError(FFileName + ": " + e.what());
    }
}
