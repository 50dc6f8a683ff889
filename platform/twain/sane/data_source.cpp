/*
 * Implements a TWAIN data source on top of a SANE device. Entry dispatches each triplet, checks it
 * against the TWAIN state held in FState (4 open, 5 enabled, 6 transfer ready, 7 transferring) and
 * records a condition code for DAT_STATUS. EnableSource applies the options from the environment,
 * then either opens the scan dialog or starts a scan at once. StartScan creates a TScanReader that
 * produces rows in the background and wakes a TReaderWait as it does so. ProcessEvent turns the
 * reader's progress into MSG_XFERREADY. MemXfer hands rows out in strips, while NativeXfer
 * assembles a bottom-up DIB. PendingXfers ends the transfer and, when the feeder is selected,
 * starts the next sheet.
 */
#include "platform/twain/sane/data_source.h"

#include "platform/twain/sane/progress_window.h"
#include "platform/twain/sane/reader_wait.h"
#include "platform/twain/sane/scan_dialog.h"
#include "platform/twain/sane/twain_extras.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Strips are sized close to this and rounded down to whole rows.
constexpr std::size_t PreferredStripBytes = 256 * 1024;

TW_UINT16 PixelTypeOf(TPixelKind kind)
{
    // Any kind other than black-and-white or grey is reported as RGB.
    return kind == TPixelKind::BlackWhite ? TWPT_BW : kind == TPixelKind::Gray ? TWPT_GRAY : TWPT_RGB;
}

// DIB rows are padded to a multiple of 4 bytes. A row of 101 pixels at 24 bits is 2424 bits; (2424
// + 31) / 32 = 76 words, which gives a stride of 304 bytes for 303 bytes of pixels.
std::size_t DibStride(const TScanImageInfo& info) { return (std::size_t(info.Width) * BitsPerPixel(info.Kind) + 31) / 32 * 4; }

// A packed DIB for the image: header and colour table filled, rows left for the caller.
// Null when the size does not fit what a DIB can describe or memory runs out.
TW_UINT8* NewDib(const TScanImageInfo& info, int lines, double dpi, bool vanilla, std::size_t& rowsOffset)
{
    // Black-and-white needs a 2-entry colour table, grey a 256-entry ramp, and RGB no table.
    const int colours = info.Kind == TPixelKind::BlackWhite ? 2 : info.Kind == TPixelKind::Gray ? 256 : 0;
    rowsOffset = sizeof(TW_BITMAPINFOHEADER) + std::size_t(colours) * 4;
    const std::size_t stride = DibStride(info);
    // The header's 32-bit size fields must be able to hold the image, and an image with no lines
    // is refused.
    if (lines <= 0 || stride * std::size_t(lines) > 0xFFFFFFFFu - rowsOffset) return nullptr;
    auto* dib = static_cast<TW_UINT8*>(std::malloc(rowsOffset + stride * std::size_t(lines)));
    if (!dib) return nullptr;
    TW_BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = info.Width;
    h.biHeight = lines;
    h.biPlanes = 1;
    h.biBitCount = TW_UINT16(BitsPerPixel(info.Kind));
    h.biCompression = TWDIB_RGB;
    h.biSizeImage = TW_UINT32(stride * std::size_t(lines));
    // Dots per inch become pixels per metre: 300 dpi / 0.0254 is 11811.02, which rounds to 11811.
    h.biXPelsPerMeter = h.biYPelsPerMeter = TW_INT32(std::lround(dpi / 0.0254));
    h.biClrUsed = h.biClrImportant = TW_UINT32(colours);
    std::memcpy(dib, &h, sizeof h);
    TW_UINT8* table = dib + sizeof h;
    for (int i = 0; i < colours; ++i) {
        // One bit: chocolate has 0 black, vanilla 0 white.
        const TW_UINT8 grey = colours == 2 ? TW_UINT8((i == 1) != vanilla ? 255 : 0) : TW_UINT8(i);
        table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = grey;
        table[4 * i + 3] = 0;
    }
    return dib;
}

// Row r of the image (top first) into its bottom-up place; RGB becomes the DIB's BGR.
void PlaceDibRow(TW_UINT8* rows, const TScanImageInfo& info, int lines, int r, const std::uint8_t* src)
{
    // DIB rows run bottom-up, so with 100 lines row 0 goes into slot 99.
    TW_UINT8* dst = rows + std::size_t(lines - 1 - r) * DibStride(info);
    const std::size_t bytes = RowBytes(info.Kind, info.Width);
    std::memcpy(dst, src, bytes);
    std::memset(dst + bytes, 0, DibStride(info) - bytes);
    // The padding bytes are zeroed before the red and blue bytes of each pixel are swapped in
    // place.
    if (info.Kind == TPixelKind::Rgb)
        for (int x = 0; x < info.Width; ++x) std::swap(dst[3 * x], dst[3 * x + 2]);
}

} // namespace

TSaneDataSource::TSaneDataSource(std::unique_ptr<TSaneDevice> device, const TW_IDENTITY& identity, TScanReader::TLimits limits)
    : FDevice(std::move(device)), FIdentity(identity), FLimits(limits), FCaps(*FDevice)
{
}

TSaneDataSource::~TSaneDataSource()
{
    // The progress window, the reader and the wait are released in that order while every other
    // member still exists, and only then is the dialog closed.
    StopScan();
    FDialog.reset();
}

TW_UINT16 TSaneDataSource::Fail(TW_UINT16 condition)
{
    FCondition = condition;
    return TWRC_FAILURE;
}

TW_UINT16 TSaneDataSource::Fail(TSaneStatus status, const std::string& detail)
{
    // The fault is kept for the UTF-8 status text. A fault that maps to success still returns
    // failure, because this path always reports an error.
    FFault = FaultOf(status, detail, ProgramSpeaksFrench());
    FCondition = FFault.ConditionCode;
    return FFault.ReturnCode == TWRC_SUCCESS ? TW_UINT16(TWRC_FAILURE) : FFault.ReturnCode;
}

bool TSaneDataSource::ApplyOptionPairs(const TOptionPairs& pairs, bool strict)
{
    // In non-strict mode, options that fail are skipped. The capabilities are refreshed on both
    // paths, so they match whatever the device accepted before any stop.
    for (const auto& [name, value] : pairs) {
        std::string detail;
        const TSaneStatus status = FDevice->SetOption(name, value, detail);
        if (status != TSaneStatus::Good && strict) {
            Fail(status, detail);
            FCaps.Refresh();
            return false;
        }
    }
    FCaps.Refresh();
    return true;
}

TW_UINT16 TSaneDataSource::Entry(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    // Every triplet except DAT_NULL needs a data pointer.
    if (!data && dat != DAT_NULL) return Fail(TWCC_BADVALUE);
    if (dg == DG_CONTROL) {
        switch (dat) {
        case DAT_CAPABILITY:
            if (FState < 4) return Fail(TWCC_SEQERROR);
            // Capabilities can be read from state 4 onwards, and the handler is told whether the
            // state still allows values to be set.
            return FCaps.Handle(msg, *static_cast<TW_CAPABILITY*>(data), FState == 4, FCondition);
        case DAT_EVENT:
            if (msg != MSG_PROCESSEVENT) return Fail(TWCC_BADPROTOCOL);
            return ProcessEvent(*static_cast<TW_EVENT*>(data));
        case DAT_USERINTERFACE:
            if (msg == MSG_ENABLEDS) return EnableSource(*static_cast<TW_USERINTERFACE*>(data));
            if (msg == MSG_DISABLEDS) {
                // Disabling is accepted only while enabled, and it drops any running scan and the
                // dialog.
                if (FState != 5) return Fail(TWCC_SEQERROR);
                StopScan();
                FDialog.reset();
                FState = 4;
                return TWRC_SUCCESS;
            }
            return Fail(TWCC_BADPROTOCOL);
        case DAT_SETUPMEMXFER:
            if (msg != MSG_GET) return Fail(TWCC_BADPROTOCOL);
            return SetupMemXfer(*static_cast<TW_SETUPMEMXFER*>(data));
        case DAT_PENDINGXFERS:
            return PendingXfers(msg, *static_cast<TW_PENDINGXFERS*>(data));
        case DAT_STATUS:
        case DAT_STATUSUTF8:
            return Status(dat, data);
        default:
            return Fail(TWCC_BADPROTOCOL);
        }
    }
    if (dg == DG_IMAGE) {
        switch (dat) {
        case DAT_IMAGEINFO:
            if (msg != MSG_GET) return Fail(TWCC_BADPROTOCOL);
            return ImageInfo(*static_cast<TW_IMAGEINFO*>(data));
        case DAT_IMAGELAYOUT:
            return ImageLayout(msg, *static_cast<TW_IMAGELAYOUT*>(data));
        case DAT_IMAGEMEMXFER:
            if (msg != MSG_GET) return Fail(TWCC_BADPROTOCOL);
            return MemXfer(*static_cast<TW_IMAGEMEMXFER*>(data));
        case DAT_IMAGENATIVEXFER:
            if (msg != MSG_GET) return Fail(TWCC_BADPROTOCOL);
            return NativeXfer(*static_cast<TW_HANDLE*>(data));
        default:
            return Fail(TWCC_BADPROTOCOL);
        }
    }
    return Fail(TWCC_BADPROTOCOL);
}

TW_UINT16 TSaneDataSource::EnableSource(const TW_USERINTERFACE& ui)
{
    if (FState != 4) return Fail(TWCC_SEQERROR);
    FFault = {};
    FImage.reset();
    FTransferred = 0;
    FPendingMessage = MSG_NULL;
    // Options without a capability go last, so that they act on the negotiated mode.
    TOptionPairs pairs;
    std::string error;
    const char* text = std::getenv(SaneOptionsVariable);
    // An unset variable counts as empty text. A parse error is reported with the parser's message,
    // and the source stays in state 4.
    if (!ParseOptionPairs(text ? text : "", pairs, error)) return Fail(TSaneStatus::Inval, error);
    if (!ApplyOptionPairs(pairs, /*strict=*/true)) return TWRC_FAILURE;
    // The state becomes 5 before the dialog exists, so a scan started from the dialog finds the
    // source enabled.
    FState = 5;
    if (ui.ShowUI) {
        // The dialog's scan choice starts the reader, and its cancel choice queues MSG_CLOSEDSREQ
        // for ProcessEvent to deliver.
        FDialog = TScanDialog::Create(*FDevice, FCaps, [this](bool scan) {
            if (scan) StartScan();
            else FPendingMessage = MSG_CLOSEDSREQ;
        });
        // If no dialog can be created, the source scans without a user interface.
        if (FDialog) return TWRC_SUCCESS;
    }
    StartScan();
    return TWRC_SUCCESS;
}

void TSaneDataSource::StartScan()
{
    // Any earlier reader is stopped first, so a second scan from the dialog replaces it.
    StopScan();
    FUserCancelled = false;
    FXferReadySent = false;
    // The resolution is captured at the start of the scan, and it is used for the image
    // information and the DIB of this scan.
    FResolution = FCaps.Resolution();
    FWait = std::make_unique<TReaderWait>();
    // The wake callback holds the raw pointer to the wait. StopScan destroys the reader before the
    // wait, so that pointer stays valid for as long as the reader can call it.
    FReader = std::make_unique<TScanReader>(*FDevice, !FCaps.Vanilla, FLimits, [wait = FWait.get()] { wait->Wake(); });
    if (FCaps.ShowIndicators)
        FProgress = TProgressWindow::Create([this] {
            FUserCancelled = true;
            if (FReader) FReader->Cancel();
        });
}

void TSaneDataSource::StopScan()
{
    FProgress.reset();
    FReader.reset();  // cancels and joins; the wait outlives it as the reader wakes it
    FWait.reset();
}

TW_UINT16 TSaneDataSource::ProcessEvent(TW_EVENT& event)
{
    event.TWMessage = MSG_NULL;
    // Before the source is enabled, no event belongs to it.
    if (FState < 5) return TWRC_NOTDSEVENT;
    // MSG_XFERREADY is sent at most once per scan. It goes out as soon as one row is ready, the
    // scan is done, or the scan has failed, and a failure is then reported by the transfer call.
    if (FState == 5 && FReader && !FXferReadySent) {
        UpdateProgress();
        const TScanReader::TPhase phase = FReader->Phase();
        const bool failed = phase == TScanReader::TPhase::Failed;
        if (failed && (FUserCancelled || FReader->Failure() == TSaneStatus::Cancelled)) {
            // Nothing was transferred: the user closed the scan, as with a dialog's Cancel.
            Fail(TSaneStatus::Cancelled, {});
            FPendingMessage = MSG_CLOSEDSREQ;
            FXferReadySent = true;
        } else if (failed || FReader->RowsReady() > 0 || phase == TScanReader::TPhase::Done) {
            FXferReadySent = true;
            FState = 6;
            event.TWMessage = MSG_XFERREADY;
            return TWRC_DSEVENT;
        }
    }
    // A queued message is delivered once and then cleared.
    if (FPendingMessage != MSG_NULL) {
        event.TWMessage = FPendingMessage;
        FPendingMessage = MSG_NULL;
        return TWRC_DSEVENT;
    }
    return TWRC_NOTDSEVENT;
}

TW_UINT16 TSaneDataSource::ReaderFault()
{
    // A cancel by the user takes precedence over whatever fault the reader records.
    if (FUserCancelled) return Fail(TSaneStatus::Cancelled, {});
    return Fail(FReader->Failure(), FReader->FailureDetail());
}

TW_UINT16 TSaneDataSource::ImageInfo(TW_IMAGEINFO& ii)
{
    // From state 6 onwards the information comes from the live reader, and a failed reader is
    // reported instead.
    if (FState >= 6 && FReader) {
        if (FReader->Phase() == TScanReader::TPhase::Failed) return ReaderFault();
        FImage = FReader->Info();
    }
    // In state 5 only the image kept from a finished transfer can answer. EnableSource clears it,
    // so before any transfer the call fails.
    if (!FImage || FState < 5) return Fail(TWCC_SEQERROR);
    ii = {};
    ii.XResolution = ii.YResolution = DoubleToFix32(FResolution);
    ii.ImageWidth = FImage->Width;
    // A length the device did not announce stays unknown until the transfer is over.
    const bool over = FState == 5 || (FState == 7 && FReader && FReader->AllTaken());
    ii.ImageLength = FImage->LengthAnnounced || over ? FImage->Lines : -1;
    const TPixelKind kind = FImage->Kind;
    // Black-and-white has one 1-bit sample, grey one 8-bit sample, and RGB three 8-bit samples.
    ii.SamplesPerPixel = kind == TPixelKind::Rgb ? 3 : 1;
    for (int i = 0; i < ii.SamplesPerPixel; ++i) ii.BitsPerSample[i] = kind == TPixelKind::BlackWhite ? 1 : 8;
    ii.BitsPerPixel = TW_INT16(BitsPerPixel(kind));
    ii.PixelType = TW_INT16(PixelTypeOf(kind));
    ii.Planar = 0;
    ii.Compression = TWCP_NONE;
    return TWRC_SUCCESS;
}

TW_UINT16 TSaneDataSource::SetupMemXfer(TW_SETUPMEMXFER& setup)
{
    if (FState < 4) return Fail(TWCC_SEQERROR);
    // Until the reader knows the geometry, the minimum buffer is 1 byte.
    std::size_t rowBytes = 1;
    if (FState >= 6 && FReader && FReader->Phase() != TScanReader::TPhase::Failed) {
        const TScanImageInfo info = FReader->Info();
        rowBytes = RowBytes(info.Kind, info.Width);
    }
    setup.MinBufSize = TW_UINT32(rowBytes);
    setup.MaxBufSize = 0xFFFFFFFFu;
    // The preferred size is the largest whole number of rows within 256 KiB, but at least one row.
    // Rows of 3000 bytes give 87 rows, which is 261000 bytes.
    setup.Preferred = TW_UINT32(std::max(rowBytes, PreferredStripBytes / rowBytes * rowBytes));
    return TWRC_SUCCESS;
}

void TSaneDataSource::WaitFor(const std::function<bool()>& done)
{
    // The wait also ends on a cancel by the user, and progress is updated on each check.
    FWait->Until([&] {
        UpdateProgress();
        return FUserCancelled || done();
    }, *FReader);
}

void TSaneDataSource::UpdateProgress()
{
    if (FProgress && FReader) FProgress->Update(FReader->RowsTaken(), FReader->Info().Lines);
}

TW_UINT16 TSaneDataSource::MemXfer(TW_IMAGEMEMXFER& strip)
{
    // The first strip moves the source from state 6 to 7, and later strips arrive in state 7.
    if ((FState != 6 && FState != 7) || !FReader) return Fail(TWCC_SEQERROR);
    FState = 7;
    WaitFor([&] {
        return FReader->RowsReady() > 0 || FReader->AllTaken() || FReader->Phase() == TScanReader::TPhase::Failed;
    });
    if (FUserCancelled || FReader->Phase() == TScanReader::TPhase::Failed) return ReaderFault();
    const TScanImageInfo info = FReader->Info();
    const std::size_t rowBytes = RowBytes(info.Kind, info.Width);
    // The application's buffer must hold at least one row.
    if (!strip.Memory.TheMem || strip.Memory.Length < rowBytes) return Fail(TWCC_BADVALUE);
    const int first = FReader->RowsTaken();
    // Whole rows are taken, capped by the buffer and by 1<<20. A buffer of 10000 bytes with rows
    // of 3000 bytes takes 3 rows.
    const int rows = FReader->TakeRows(static_cast<std::uint8_t*>(strip.Memory.TheMem), rowBytes,
                                       int(std::min<std::size_t>(strip.Memory.Length / rowBytes, 1 << 20)));
    strip.Compression = TWCP_NONE;
    strip.BytesPerRow = TW_UINT32(rowBytes);
    strip.Columns = TW_UINT32(info.Width);
    strip.Rows = TW_UINT32(rows);
    strip.XOffset = 0;
    // The offset is the number of rows handed out before this strip.
    strip.YOffset = TW_UINT32(first);
    strip.BytesWritten = TW_UINT32(rowBytes * std::size_t(rows));
    UpdateProgress();
    // Each strip returns success until the last row has been taken. The final information is then
    // kept, so a length that was not announced becomes known.
    if (!FReader->AllTaken()) return TWRC_SUCCESS;
    FImage = FReader->Info();
    return TWRC_XFERDONE;
}

TW_UINT16 TSaneDataSource::NativeXfer(TW_HANDLE& handle)
{
    // A native transfer can start only from state 6, and it must deliver the whole image in one
    // call.
    if (FState != 6 || !FReader) return Fail(TWCC_SEQERROR);
    FState = 7;
    handle = nullptr;
    const auto failedOrCancelled = [&] { return FUserCancelled || FReader->Phase() == TScanReader::TPhase::Failed; };
    // The wait lasts until the reader leaves Starting, so that Info holds the image geometry.
    WaitFor([&] { return FReader->Phase() != TScanReader::TPhase::Starting; });
    if (failedOrCancelled()) return ReaderFault();
    const TScanImageInfo info = FReader->Info();
    const std::size_t rowBytes = RowBytes(info.Kind, info.Width);
    // The chunk holds as many rows as fit in 256 KiB, and at least one row when a single row is
    // wider than that.
    const int chunkRows = int(std::max<std::size_t>(1, PreferredStripBytes / rowBytes));
    std::vector<std::uint8_t> chunk(rowBytes * std::size_t(chunkRows));
    std::unique_ptr<TW_UINT8, decltype(&std::free)> dib(nullptr, std::free);
    std::size_t rowsOffset = 0;
    // With an announced length the DIB is allocated up front. Otherwise the rows are collected and
    // converted once the final line count is known.
    if (info.LengthAnnounced) {
        // Rows go straight to their place in the DIB.
        dib.reset(NewDib(info, info.Lines, FResolution, FCaps.Vanilla, rowsOffset));
        if (!dib) return Fail(TSaneStatus::NoMem, {});
    }
    std::vector<std::uint8_t> collected;  // rows of an image whose length is not known yet
    while (!FReader->AllTaken()) {
        WaitFor([&] { return FReader->RowsReady() > 0 || FReader->AllTaken() || FReader->Phase() == TScanReader::TPhase::Failed; });
        if (failedOrCancelled()) return ReaderFault();
        const int first = FReader->RowsTaken();
        const int rows = FReader->TakeRows(chunk.data(), rowBytes, chunkRows);
        if (dib)
            for (int r = 0; r < rows; ++r) PlaceDibRow(dib.get() + rowsOffset, info, info.Lines, first + r, chunk.data() + r * rowBytes);
        else
            collected.insert(collected.end(), chunk.begin(), chunk.begin() + std::size_t(rows) * rowBytes);
        UpdateProgress();
    }
    FImage = FReader->Info();
    // The collected rows are placed top-first, each into its bottom-up slot.
    if (!dib) {
        dib.reset(NewDib(*FImage, FImage->Lines, FResolution, FCaps.Vanilla, rowsOffset));
        if (!dib) return Fail(TSaneStatus::NoMem, {});
        for (int r = 0; r < FImage->Lines; ++r)
            PlaceDibRow(dib.get() + rowsOffset, *FImage, FImage->Lines, r, collected.data() + std::size_t(r) * rowBytes);
    }
    // The caller takes ownership of the malloc block. Every early return before this frees it
    // through the unique_ptr.
    handle = dib.release();
    return TWRC_XFERDONE;
}

TW_UINT16 TSaneDataSource::PendingXfers(TW_UINT16 msg, TW_PENDINGXFERS& pending)
{
    switch (msg) {
    case MSG_GET:
        // One transfer is reported as pending from state 6 onwards.
        pending.Count = FState >= 6 ? 1 : 0;
        return TWRC_SUCCESS;
    case MSG_ENDXFER:
    case MSG_RESET: {
        // MSG_RESET is accepted only in state 6, and MSG_ENDXFER in state 6 or 7.
        if (FState < 6 || (msg == MSG_RESET && FState != 6)) return Fail(TWCC_SEQERROR);
        // A transfer counts only when it reached state 7 and every row was taken; ending it
        // earlier counts nothing.
        const bool complete = msg == MSG_ENDXFER && FState == 7 && FReader && FReader->AllTaken();
        // The scan ends here, whatever is left of it.
        StopScan();
        pending.Count = 0;
        FState = 5;
        if (complete) {
            ++FTransferred;
            if (FeedNextSheet()) {
                // A negative count means unlimited and is reported as 0xFFFF. Otherwise the rest
                // is reported, so a count of 3 after one transfer gives 2.
                pending.Count = FCaps.XferCount < 0 ? TW_UINT16(0xFFFF) : TW_UINT16(FCaps.XferCount - FTransferred);
                FState = 6;
            }
        }
        return TWRC_SUCCESS;
    }
    default:
        return Fail(TWCC_BADPROTOCOL);
    }
}

bool TSaneDataSource::FeedNextSheet()
{
    // Without the feeder, or once the requested count has been reached, there is no next sheet and
    // the source stays in state 5.
    if (!FCaps.FeederSelected() || (FCaps.XferCount >= 0 && FTransferred >= FCaps.XferCount)) return false;
    StartScan();
    FXferReadySent = true;  // with a pending count the application transfers without waiting
    // The wait lasts until the reader leaves Starting, so that an empty feeder can be told apart
    // from a sheet that has started.
    WaitFor([&] { return FReader->Phase() != TScanReader::TPhase::Starting; });
    // An empty feeder is the end of the stack; any other fault is kept for the next
    // transfer, which then says what happened to that sheet.
    if (FUserCancelled || FReader->Phase() != TScanReader::TPhase::Failed || FReader->Failure() != TSaneStatus::NoDocs)
        return true;
    // The reader that found no document is dropped, and the source stays in state 5.
    StopScan();
    return false;
}

TW_UINT16 TSaneDataSource::ImageLayout(TW_UINT16 msg, TW_IMAGELAYOUT& layout)
{
    switch (msg) {
    case MSG_GET:
    case MSG_GETCURRENT:
    case MSG_GETDEFAULT:
    case MSG_RESET:
        layout = {};
        // MSG_RESET is answered like a get; the frame is only read. A frame that cannot be read is
        // reported as a protocol error.
        if (!FCaps.GetFrame(layout.Frame)) return Fail(TWCC_BADPROTOCOL);
        return TWRC_SUCCESS;
    case MSG_SET:
        // The frame can be set only in state 4, before the source is enabled.
        if (FState != 4) return Fail(TWCC_SEQERROR);
        return FCaps.SetFrame(layout.Frame, FCondition);
    default:
        return Fail(TWCC_BADPROTOCOL);
    }
}

TW_UINT16 TSaneDataSource::Status(TW_UINT16 dat, TW_MEMREF data)
{
    if (dat == DAT_STATUS) {
        auto& status = *static_cast<TW_STATUS*>(data);
        status.ConditionCode = FCondition;
        status.Reserved = 0;
        // Each condition is reported once and then cleared.
        FCondition = TWCC_SUCCESS;
        return TWRC_SUCCESS;
    }
    // The text comes from the last fault and is not cleared. Only a failure to supply it sets a
    // condition.
    if (!AnswerStatusText(*static_cast<TW_STATUSUTF8*>(data), FFault)) return Fail(TWCC_LOWMEMORY);
    return TWRC_SUCCESS;
}
