/*
 * Implements the --merge command: Parse fills the output name, the inputs and the multi-page
 * options, and only then is the output TMultiPageFile created. Each input is loaded page by page
 * into a fresh TImageIO and appended to that file, and Finish completes it. The page count of a
 * TIFF input is known only after its first load, so the page loop widens from one page to
 * TiffImageCount. The first page that fails to load ends the run with status 1, as does any
 * EMultiPageError from the output file.
 */
#include "cli/convert/merge.h"

#include "output/multipage/pdf_image_option.h"
#include "formats/imageio/image_io.h"
#include "output/multipage/multi_page_file.h"

#include <algorithm>
#include <iostream>

namespace {

constexpr const char* MergeUsage =
    "usage: numerak-convert --merge OUTPUT INPUT... [--pdf-images lossless|jpeg[:QUALITY]] [--ocr LANG]\n"
    "       (OUTPUT a .pdf, .tif or .tiff file; every page of a multi-page TIFF input is taken;\n"
    "       colour and grey PDF pages are JPEG of quality 75 unless told otherwise)\n";

struct TMergeOptions {
    std::string Output;
    std::vector<std::string> Inputs;
    TMultiPageOptions Pages;
};

int BadUsage(const std::string& why)
{
    std::cerr << "numerak-convert: " << why << "\n" << MergeUsage;
    return 2;
}

// Empty when the arguments are good, else why not.
std::string Parse(const std::vector<std::string>& args, TMergeOptions& o)
{
    // Set by the first --merge so that a second one is refused.
    bool merge = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Every option that takes a value advances i past it, so the value is never read as an
        // input.
        const bool hasValue = i + 1 < args.size();
        if (a == "--merge") {
            if (merge) return "--merge given twice";
            if (!hasValue) return "--merge needs an output file";
            merge = true;
            o.Output = args[++i];
        } else if (a == "--pdf-images") {
            // Thanks to the short-circuit, args[++i] is consumed only when a value exists.
            if (!hasValue || !ParsePdfImageOption(args[++i], o.Pages.PdfImages))
                return PdfImageOptionHelp;
        } else if (a == "--ocr") {
            // The value is checked through args[i + 1] before i moves onto it.
            if (!hasValue || args[i + 1].empty()) return "--ocr needs a language (fra, eng, fra+eng...)";
            o.Pages.OcrLanguages = args[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            // Any word longer than one character that starts with a dash; a lone "-" is kept as an
            // input name.
            return "unknown option " + a + " with --merge";
        } else {
            o.Inputs.push_back(a);
        }
    }
    if (o.Inputs.empty()) return "--merge needs at least one input";
    // Empty for any extension other than .pdf, .tif or .tiff.
    if (!MultiPageKindOf(o.Output)) return "the merged file must be .pdf, .tif or .tiff";
    if (!o.Pages.OcrLanguages.empty() && MultiPageKindOf(o.Output) != TMultiPageKind::Pdf)
        return "--ocr needs a PDF output";
    return {};
}

// Loads page index of fileName into io; false with the reason when the load failed.
bool LoadPage(TImageIO& io, const std::string& fileName, int index, std::string& error)
{
    // Set before the load; every input's first pass uses index 0.
    io.Params.TiffImageIndex = index;
    try {
        io.LoadFromFile(fileName);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    // A load that left a bitmap of zero width counts as failed even when Aborting stayed false.
    if (io.Aborting || io.IEBitmap()->Width() <= 0) {
        error = "unsupported format or damaged file";
        return false;
    }
    return true;
}

}  // namespace

bool IsMergeCommand(const std::vector<std::string>& args)
{
    return std::find(args.begin(), args.end(), "--merge") != args.end();
}

int RunMerge(const std::vector<std::string>& args)
{
    TMergeOptions o;
    if (const std::string why = Parse(args, o); !why.empty()) return BadUsage(why);
    try {
        TMultiPageFile output(o.Output, o.Pages);
        for (const std::string& input : o.Inputs) {
            // With a 3-image TIFF, page 0 loads, pages becomes 3, and pages 1 and 2 follow; any
            // other input keeps pages at 1.
            for (int page = 0, pages = 1; page < pages; ++page) {
                TImageIO io;
                std::string error;
                if (!LoadPage(io, input, page, error)) {
                    // The 1-based page number is shown only once the input is known to have
                    // several pages.
                    std::cerr << "numerak-convert: " << input << (pages > 1 ? " page " + std::to_string(page + 1) : "")
                              << ": " << error << "; " << o.Output << " not written\n";
                    return 1;
                }
                // max keeps pages at least 1 when the reported count is 0.
                if (io.Params.FileType == ftTIFF) pages = std::max(1, io.Params.TiffImageCount);
                output.AddPage(*io.IEBitmap(), io.Params);
            }
        }
        output.Finish();
    } catch (const EMultiPageError& e) {
        std::cerr << "numerak-convert: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
