/*
 * Turns an output name into a written file or a reason for failure. SaveOutput sends .pdf names to
 * WriteImagePdf and every other name to SaveToFile. An exception's text becomes the reason, and
 * when Aborting is set the reason comes from SaveFailureText. The failure texts depend on the
 * registry row for the extension: no row, a row without reader or writer, or a codec refusal.
 */
#include "cli/convert/save_output.h"

#include "formats/imageio/format_table.h"
#include "output/pdf/image_pdf_page.h"

std::string LoadFailureText(const std::string& fileName)
{
    const TFileFormatInfo* row = IEFindRouteForFile(fileName);
    if (!row) return "unsupported format: no format is read with this extension";
    if (!IECanRead(*row)) return "unsupported format: " + row->FullName + " files cannot be read";
    return "damaged file or not a " + row->FullName + " file";
}

std::string SaveFailureText(const std::string& fileName)
{
    const TFileFormatInfo* row = IEFindRouteForFile(fileName);
    if (!row) return "cannot write this format: no format is written with this extension";
    if (!IECanWrite(*row)) return "cannot write this format: " + row->FullName + " files cannot be written";
    return "cannot write the image as " + row->FullName;
}

bool SaveOutput(TImageIO& io, const std::string& fileName, std::string& error)
{
    try {
        // The one-page file of the PDF command.
        if (IEFileExtension(fileName) == ".pdf") {
            WriteImagePdf(*io.IEBitmap(), fileName);
            return true;
        }
        io.SaveToFile(fileName);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    // The PDF branch returns before this check, so Aborting is never consulted for PDF output.
    if (io.Aborting) {
        error = SaveFailureText(fileName);
        return false;
    }
    return true;
}
