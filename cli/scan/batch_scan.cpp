/*
 * Runs a numerak-scan batch. Options are parsed one argument at a time into TBatchOptions and
 * checked against the output name. ScanBatch then drives the document feeder and appends each
 * scanned image to one TMultiPageFile. Pages arrive in one of two ways: a source that feeds on
 * within one session calls OnMorePages after each image, and that hook stores the page and decides
 * whether to continue; otherwise the loop calls ScanToImage once per page. lastStored tells the
 * loop whether the hook already stored the session's last image. SIGINT or SIGTERM sets
 * Interrupted, which the progress callback turns into Aborting. The pages already stored are still
 * finished into the file, and stderr gets the outcome with the count saved.
 */
#include "cli/scan/batch_scan.h"

#include "formats/imageio/image_io.h"
#include "output/multipage/pdf_image_option.h"
#include "platform/twain/sane/twain_extras.h"
#include "scan/twain/source_fault.h"
#include "scan/twain/twain_params.h"

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <unistd.h>

namespace {

int Failed(const std::string& why)
{
    std::cerr << "numerak-scan: " << why << "\n";
    return 1;
}

// PagesText(1) gives "1 page", PagesText(3) gives "3 pages".
std::string PagesText(int count) { return std::to_string(count) + (count == 1 ? " page" : " pages"); }

// Ctrl+C or a termination request during a batch stops the scan in progress; the pages already
// scanned are then saved rather than lost.
volatile std::sig_atomic_t Interrupted = 0;

class TInterruptCatcher {
public:
    TInterruptCatcher()
    {
        // Cleared so that a signal from an earlier batch does not stop this one; the handler only
        // writes this flag.
        Interrupted = 0;
        struct sigaction action {};
        action.sa_handler = [](int) { Interrupted = 1; };
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &FOldInt);
        sigaction(SIGTERM, &action, &FOldTerm);
    }
    // Restores the handlers that were in place before, when ScanBatch returns.
    ~TInterruptCatcher()
    {
        sigaction(SIGINT, &FOldInt, nullptr);
        sigaction(SIGTERM, &FOldTerm, nullptr);
    }
    TInterruptCatcher(const TInterruptCatcher&) = delete;
    TInterruptCatcher& operator=(const TInterruptCatcher&) = delete;

private:
    struct sigaction FOldInt {}, FOldTerm {};
};

}  // namespace

// Returns false, leaving i unchanged, for an argument that is not a batch option. Returns true
// when the argument was consumed, advancing i past any value and setting why when the value is
// bad.
bool ParseBatchArgument(int argc, char** argv, int& i, TBatchOptions& batch, std::string& why)
{
    const std::string arg = argv[i];
    if (arg == "--batch") {
        batch.Batch = true;
    } else if (arg == "--duplex") {
        batch.Duplex = true;
    } else if (arg == "--pages") {
        // A missing value becomes "", which fails the text == end test below.
        const char* text = i + 1 < argc ? argv[++i] : "";
        const char* end = text + std::strlen(text);
        const auto [stop, ec] = std::from_chars(text, end, batch.Pages);
        // "5x" fails on stop != end and "0" fails on Pages < 1; Pages 0 is kept only as the unset
        // default, which means no page limit.
        if (ec != std::errc() || stop != end || text == end || batch.Pages < 1) why = "--pages needs a number of pages from 1";
    } else if (arg == "--pdf-images") {
        if (i + 1 >= argc || !ParsePdfImageOption(argv[++i], batch.Output.PdfImages)) why = PdfImageOptionHelp;
        // Recorded even when the value was bad, so that CheckBatchOptions can tell the option was
        // given.
        batch.PdfImagesGiven = true;
    } else if (arg == "--ocr") {
        batch.Output.OcrLanguages = i + 1 < argc ? argv[++i] : "";
        if (batch.Output.OcrLanguages.empty()) why = "--ocr needs a language (fra, eng, fra+eng...)";
    } else {
        return false;
    }
    return true;
}

std::string CheckBatchOptions(const TBatchOptions& batch, const std::string& output)
{
    if (!batch.Batch) {
        // A nonzero Pages counts as given.
        if (batch.Pages || batch.Duplex || batch.PdfImagesGiven || !batch.Output.OcrLanguages.empty())
            return "--pages, --duplex, --pdf-images and --ocr go with --batch";
        return {};
    }
    const std::optional<TMultiPageKind> kind = MultiPageKindOf(output);
    if (!kind) return "--batch writes a .pdf, .tif or .tiff file";
    if (!batch.Output.OcrLanguages.empty() && kind != TMultiPageKind::Pdf) return "--ocr needs a PDF output";
    return {};
}

int ScanBatch(TImageIO& io, const TBatchOptions& batch, const std::string& output)
{
    TIETWainParams& params = io.ScannerParams();
    if (!params.FeedAutomatically() && !params.UseFeeder()) return Failed("the scanner has no document feeder");
    if (batch.Duplex && !params.CanDuplex()) return Failed("the scanner cannot scan both sides of a page");
    params.Caps.UseFeeder = true;
    params.Caps.FeedAutomatically = true;
    params.Caps.UseDuplex = batch.Duplex;

    // The output is opened before any scan; if it cannot be created, the batch ends with status 1
    // and nothing is scanned.
    std::unique_ptr<TMultiPageFile> file;
    try {
        file = std::make_unique<TMultiPageFile>(output, batch.Output);
    } catch (const EMultiPageError& e) {
        return Failed(e.what());
    }
    // On a terminal each page's progress line is overwritten by its outcome.
    const bool terminal = isatty(STDERR_FILENO);
    int page = 1;
    TInterruptCatcher interrupts;
    // Polled during the scan: an interrupt sets Aborting to stop the image in progress, and the
    // percentage is clamped to 0..100.
    io.OnProgress = [&](void*, int percent) {
        if (Interrupted) io.Aborting = true;
        if (terminal) std::fprintf(stderr, "\rPage %d: scanning... %3d%%", page, std::clamp(percent, 0, 100));
    };
    std::string failure;
    // Stores the image just scanned as the current page; false, with failure set, when it
    // cannot be stored.
    const auto store = [&] {
        // Carriage return plus erase-to-end-of-line removes the progress line before the outcome
        // is printed.
        if (terminal) std::fprintf(stderr, "\r\033[K");
        try {
            file->AddPage(*io.IEBitmap(), io.Params);
        } catch (const EMultiPageError& e) {
            failure = std::string("cannot store it: ") + e.what();
            return false;
        }
        std::cerr << "Page " << page << " scanned\n";
        return true;
    };
    // Pages 0 means no limit; with Pages 3, page 3 gives 3 < 3 false, so the batch stops.
    const auto wantMore = [&] { return !Interrupted && (batch.Pages == 0 || page < batch.Pages); };
    // A source that feeds on by itself gives every sheet in one session; another gives one
    // image per session.
    bool lastStored = false;  // the session's last image went through the hook already
    // Returning false ends the session with lastStored still true, so the loop does not store the
    // same image twice; a store failure leaves failure set for the check after ScanToImage.
    params.OnMorePages = [&] {
        lastStored = true;
        if (!store() || !wantMore()) return false;
        ++page;
        lastStored = false;
        return true;
    };
    // The hook captures locals of this function, so it is cleared on every return path.
    struct TResetHook {
        TIETWainParams& params;
        ~TResetHook() { params.OnMorePages = nullptr; }
    } resetHook{params};
    for (;;) {
        // An interrupt before a session means no new scan is started.
        const bool scanned = !Interrupted && io.ScanToImage();
        if (!failure.empty()) break;
        if (!scanned) {
            if (terminal) std::fprintf(stderr, "\r\033[K");
            const TTwainOutcome outcome = params.LastOutcome;
            const std::string why = LastSourceFault(params);
            // No paper after the first page is the normal end of the stack.
            if (outcome.ConditionCode == TWCC_NOMEDIA && page > 1 && !Interrupted) break;
            // Reasons in order of precedence: interrupt, user cancel, the source's own fault text,
            // then a generic one.
            failure = Interrupted ? "interrupted" : outcome.Cancelled ? "scan cancelled" : why.empty() ? "the scanner delivered no image" : why;
            break;
        }
        if (!lastStored && !store()) break;
        // The stored page is complete, so the report names the next one; with 3 stored it reads
        // "page 4: interrupted (the 3 pages before it are saved ...)".
        if (Interrupted) {
            ++page;
            failure = "interrupted";
            break;
        }
        // A session that already fed the whole stack ends the batch.
        if (params.LastOutcome.WholeFeeder || !wantMore()) break;
        ++page;
    }
    const int saved = file->PageCount();
    // When nothing was stored, Finish is never called.
    if (saved == 0) return Failed("page 1: " + failure + " (nothing written to " + output + ")");
    try {
        file->Finish();
    } catch (const EMultiPageError& e) {
        return Failed(e.what());
    }
    // The file is finished even after a failure, but the status is still 1.
    if (!failure.empty())
        return Failed("page " + std::to_string(page) + ": " + failure + " (" +
                      (saved == 1 ? "the page before it is" : "the " + std::to_string(saved) + " pages before it are") +
                      " saved in " + output + ")");
    std::cerr << PagesText(saved) << " saved in " << output << "\n";
    return 0;
}
