/*
 * Drives one TWAIN session through the standard states held in State: 2 with the manager module
 * loaded, 3 with the manager open, 4 with the source open, 5 enabled, 6 with a transfer ready and
 * 7 during a transfer. IETW_Acquire takes these steps in order, runs the modal loop in which
 * IETW_MessageHook polls the source and starts IETW_XferReady on MSG_XFERREADY, then unwinds in
 * reverse. Each close step checks State and does nothing below its own state, so failure paths and
 * the destructor can call them freely. Every call goes through Send, which uses the entry point
 * shared in Params and records the return code; failures also record the condition code and set
 * Failed.
 */
#include "scan/twain/twain_session.h"

#include "formats/core/checked_size.h"
#include "scan/twain/twain_capabilities.h"
#include "scan/twain/twain_host.h"
#include "scan/twain/twain_transfer.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The TW_BOOL value written for true into the user-interface flags.
constexpr TW_BOOL kTwainTrue = 0xffff;
// Largest strip buffer we allocate, whatever the source prefers.
constexpr TW_UINT32 kMaxStripBuffer = 64u << 20;
// Strips in a row that bring no rows (or unknown return codes) before we give up on a source.
constexpr int kMaxIdleStrips = 1000;
// Strip cap when the height is unknown: 1 << 20, that is 1,048,576 strips.
constexpr int64_t kMaxUndeterminedStrips = int64_t(1) << 20;

std::string ProductNameOf(const TW_IDENTITY& identity) { return TwainProductName(identity); }

// Rounds to nearest with halves to even, so 300.5 dpi gives 300 and 301.5 gives 302.
int RoundResolution(TW_FIX32 value)
{
    // Halves go to the even neighbour, as the default rounding mode does.
    const double v = std::nearbyint(Fix32ToDouble(value));
    // Clamped before the conversion, since converting a double outside the int range is undefined
    // behaviour.
    return int(std::clamp(v, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// Sets a flag for the duration of a scope, also when an exception leaves it.
struct TFlagScope {
    bool& flag;
    // Used around IETW_XferReady so InTransfer is cleared even when the transfer throws.
    explicit TFlagScope(bool& f) : flag(f) { flag = true; }
    ~TFlagScope() { flag = false; }
};

}  // namespace

// Fills the application identity sent as the origin of every call; the parent window is copied
// now, so later changes in params do not reach this session.
TTwainSession::TTwainSession(TIETWainParams& params, TTwainHost& host) : Params(params), Host(host)
{
    AppIdentity.Version.MajorNum = 1;
    AppIdentity.Version.MinorNum = 0;
    AppIdentity.Version.Language = TWLG_USA;
    AppIdentity.Version.Country = TWCY_USA;
    AppIdentity.ProtocolMajor = TWON_PROTOCOLMAJOR;
    AppIdentity.ProtocolMinor = TWON_PROTOCOLMINOR;
    AppIdentity.SupportedGroups = DG_CONTROL | DG_IMAGE;
    ParentWindow = params.ParentWindow;
}

// Whatever happened, the session leaves nothing open behind it.
TTwainSession::~TTwainSession()
{
    try {
        // Each step lowers State to the one the next test looks for, so from state 6 the chain
        // runs abort (to 5), disable (to 4), close source (to 3), close manager (to 2) and unload
        // (to 1); exceptions are swallowed so the destructor never throws.
        if (State >= 6) IETW_AbortAllPendingXfers();
        if (State == 5) IETW_DisableSource();
        if (State == 4) IETW_CloseSource();
        if (State == 3) IETW_CloseSourceManager();
        if (State == 2) IETW_UnloadSourceManager(false);
        // Covers an enable that disabled the windows and then failed.
        if (!DisabledWindows.empty()) {
            for (void* window : DisabledWindows) Host.SetWindowEnabled(window, true);
            DisabledWindows.clear();
        }
    } catch (...) {
    }
}

TW_UINT16 TTwainSession::Send(TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data)
{
    // Starts as failure so a missing entry point reports TWRC_FAILURE; the entry is used only from
    // state 2, and an exception from the driver also counts as failure.
    LastReturnCode = TWRC_FAILURE;
    DSMENTRYPROC entry = State >= 2 ? Params.Shared.Entry : nullptr;
    if (!entry) return LastReturnCode;
    try {
        LastReturnCode = entry(&AppIdentity, dest, dg, dat, msg, data);
    } catch (...) {
        LastReturnCode = TWRC_FAILURE;
    }
    return LastReturnCode;
}

bool TTwainSession::CallManager(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data)
{
    return Send(nullptr, dg, dat, msg, data) == TWRC_SUCCESS;
}

bool TTwainSession::CallSource(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data)
{
    // The address of SourceIdentity is passed, so the identity filled in by MSG_OPENDS is the one
    // addressed.
    return Send(&SourceIdentity, dg, dat, msg, data) == TWRC_SUCCESS;
}

void TTwainSession::FetchCondition(TW_IDENTITY* dest)
{
    // The status request overwrites LastReturnCode, so the code of the failed call is put back
    // afterwards; when the request fails, the zeroed status is kept.
    const TW_UINT16 returnCode = LastReturnCode;
    TW_STATUS status{};
    Send(dest, DG_CONTROL, DAT_STATUS, MSG_GET, &status);
    LastConditionCode = status.ConditionCode;
    LastReturnCode = returnCode;
    Failed = true;
}

// ---- source manager and proxy ------------------------------------------------------------------

bool TTwainSession::IETW_LoadSourceManager()
{
    if (State >= 2) return true;
    // The module is loaded once per params object and reused by later sessions.
    if (!Params.Shared.Module) {
        auto module = TDsmModule::Load();
        if (!module) return false;
        Params.Shared.Entry = module->Entry();
        Params.Shared.Module = std::move(module);
    }
    State = 2;
    return true;
}

void TTwainSession::IETW_UnloadSourceManager(bool release)
{
    // With release set, the module and its entry are freed from whatever state this session is in,
    // and State drops to 1.
    if (release && Params.Shared.Module) {
        Params.Shared.Module.reset();
        Params.Shared.Entry = nullptr;
        State = 1;
    } else if (State == 2) {
        State = 1;  // the module stays loaded for later sessions
    }
}

void TTwainSession::CreateProxyWindow()
{
    if (Params.Shared.ProxyWindow) return;
    // The proxy is created once and kept in Shared; FlushEvents then dispatches whatever the
    // creation queued.
    Params.Shared.ProxyWindow = Host.CreateProxyWindow(ParentWindow);
    Host.FlushEvents();
}

void TTwainSession::DestroyProxyWindow(bool release)
{
    // Without release the proxy stays for later sessions.
    if (!release || !Params.Shared.ProxyWindow) return;
    Host.DestroyProxyWindow(Params.Shared.ProxyWindow);
    Params.Shared.ProxyWindow = nullptr;
}

bool TTwainSession::IETW_OpenSourceManager()
{
    // Already open counts as success; below state 2 it fails.
    if (State != 2) return State > 2;
    // The manager receives the proxy as its parent, which is null when headless.
    TW_HANDLE parent = Params.Shared.ProxyWindow;
    if (!CallManager(DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent)) return false;
    State = 3;
    return true;
}

void TTwainSession::IETW_CloseSourceManager()
{
    if (State != 3) return;
    IETW_EmptyMessageQueue();
    TW_HANDLE parent = Params.Shared.ProxyWindow;
    CallManager(DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent);
    State = 2;  // a refusal still ends our use of the manager
}

void TTwainSession::EnumerateSources()
{
    // Calls GETFIRST and then GETNEXT until TWRC_ENDOFLIST, at most kMaxEnumeratedSources calls;
    // records from failed calls and records with an empty product name are skipped, so SUCCESS A,
    // FAILURE, SUCCESS B, ENDOFLIST gives the list A, B.
    Params.SourceList.clear();
    TW_IDENTITY record{};
    TW_UINT16 rc = Send(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &record);
    for (int calls = 1; rc != TWRC_ENDOFLIST && calls <= kMaxEnumeratedSources; ++calls) {
        if (rc == TWRC_SUCCESS && !ProductNameOf(record).empty()) Params.SourceList.push_back(record);
        // Zeroed before each call so a failing call cannot leave the previous record's name
        // behind.
        record = TW_IDENTITY{};
        rc = Send(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &record);
    }
    Params.SourceListReady = true;
}

// ---- source ------------------------------------------------------------------------------------

bool TTwainSession::IETW_OpenSource()
{
    if (State != 3) return false;
    // The list is taken with this session's manager rather than a second one opened beside it.
    if (!Params.SourceListReady) EnumerateSources();
    // An index past the list gives an empty name, and SourceIdentity then stays zeroed for
    // MSG_OPENDS.
    const std::string name = Params.GetSourceName(Params.SourceIndex);
    SourceIdentity = TW_IDENTITY{};
    if (!name.empty()) {
        TW_IDENTITY record{};
        TW_UINT16 rc = Send(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &record);
        if (rc == TWRC_SUCCESS) SourceIdentity = record;
        // Stops at the first record whose product name equals the selected name, at the end of the
        // list or at the call cap.
        for (int calls = 1; rc != TWRC_ENDOFLIST && calls <= kMaxEnumeratedSources &&
                            ProductNameOf(SourceIdentity) != name;
             ++calls) {
            record = TW_IDENTITY{};
            rc = Send(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &record);
            if (rc == TWRC_SUCCESS) SourceIdentity = record;
        }
    }
    // On refusal the condition code comes from the manager, since no source is open to ask.
    if (!CallManager(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &SourceIdentity)) {
        FetchCondition(nullptr);
        return false;
    }
    State = 4;
    return true;
}

bool TTwainSession::IETW_EnableSource()
{
    if (State != 4) return false;
    // Without the dialog ShowUI is 0; ModalUI follows Modal, which IETW_Acquire always sets.
    UserInterface.ShowUI = NoUI ? 0 : kTwainTrue;
    UserInterface.ModalUI = Modal ? kTwainTrue : 0;
    UserInterface.hParent = Params.Shared.ProxyWindow;
    // The program's windows are disabled before the source is enabled; DisableSource, the
    // acquire's restore guard or the destructor enable them again.
    DisabledWindows = Host.DisableOtherWindows(Params.Shared.ProxyWindow);
    // A source that cannot hide its interface answers TWRC_CHECKSTATUS and is used anyway.
    if (Send(&SourceIdentity, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &UserInterface) == TWRC_FAILURE) {
        FetchCondition(&SourceIdentity);
        return false;
    }
    State = 5;
    return true;
}

void TTwainSession::IETW_DisableSource()
{
    // StopLoop ends the modal loop; the windows and the queue are dealt with in every state, but
    // DISABLEDS is sent only from 5.
    StopLoop = true;
    if (State == 5) {
        CallSource(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &UserInterface);
        State = 4;
    }
    for (void* window : DisabledWindows) Host.SetWindowEnabled(window, true);
    DisabledWindows.clear();
    IETW_EmptyMessageQueue();
}

void TTwainSession::IETW_CloseSource()
{
    StopLoop = true;
    // A source that is still enabled is disabled first, so closing from state 5 also lands in 3.
    if (State == 5) IETW_DisableSource();
    if (State == 4) {
        CallManager(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &SourceIdentity);
        State = 3;
    }
}

void TTwainSession::IETW_AbortAllPendingXfers()
{
    StopLoop = true;
    // From 7, MSG_ENDXFER leads to 5 when it succeeds and reports Count 0; a count of 2 or a
    // failed call leads to 6, where MSG_RESET drops the rest and returns to 5.
    if (State == 7) {
        PendingXfers = TW_PENDINGXFERS{};
        const bool ended = CallSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &PendingXfers);
        State = ended && PendingXfers.Count == 0 ? 5 : 6;
    }
    if (State == 6) {
        PendingXfers = TW_PENDINGXFERS{};
        CallSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &PendingXfers);
        State = 5;
    }
    IETW_EmptyMessageQueue();
}

// ---- modal loop --------------------------------------------------------------------------------

bool TTwainSession::IETW_MessageHook()
{
    // Before the source is enabled there is nothing to poll.
    if (State < 5) return false;
    // No platform message is passed; the source only writes TWMessage.
    TW_EVENT event{nullptr, MSG_NULL};
    const bool claimed = Send(&SourceIdentity, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) == TWRC_DSEVENT;
    switch (event.TWMessage) {
    case MSG_XFERREADY:
        // InTransfer keeps a second MSG_XFERREADY from starting a transfer while one is running;
        // state 6 follows MSG_XFERREADY.
        if (!InTransfer) {
            TFlagScope inTransfer(InTransfer);
            State = 6;
            IETW_XferReady();
            // Set by failures, refused images, and cancels without the dialog; disabling ends the
            // modal loop.
            if (CloseRequested) IETW_DisableSource();
        }
        break;
    case MSG_CLOSEDSREQ:
        IETW_DisableSource();
        break;
    default:
        break;
    }
    // Whether the source claimed the event; the modal loop does not use it.
    return claimed;
}

void TTwainSession::IETW_ModalEventLoop()
{
    // Cleared on entry because earlier disable and close calls set it, and cleared on exit so a
    // later loop starts clean.
    StopLoop = false;
    while (State > 4 && !TransferDone && !StopLoop) {
        IETW_MessageHook();
        // Tested again because the hook may have finished a transfer or disabled the source.
        if (State <= 4 || TransferDone || StopLoop) break;
        // A quitting program ends the loop even while the source stays enabled.
        if (!Host.ProcessEvents()) break;
    }
    StopLoop = false;
}

void TTwainSession::IETW_EmptyMessageQueue() { Host.FlushEvents(); }

// ---- transfer ----------------------------------------------------------------------------------

void TTwainSession::EndAfterFailure()
{
    // CloseRequested makes IETW_MessageHook disable the source once IETW_XferReady has returned.
    IETW_AbortAllPendingXfers();
    CloseRequested = true;
}

TTwainSession::TInfoResult TTwainSession::PrepareImage(TW_IMAGEINFO& info)
{
    info = TW_IMAGEINFO{};
    if (!CallSource(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info)) {
        FetchCondition(&SourceIdentity);
        EndAfterFailure();
        return TInfoResult::Failed;
    }
    // Depths of 1 to 8 bits are one sample, 24 bits are three samples of 8; any other depth leaves
    // the previous values.
    if (info.BitsPerPixel >= 1 && info.BitsPerPixel <= 8) {
        IOParams->BitsPerSample = info.BitsPerPixel;
        IOParams->SamplesPerPixel = 1;
    } else if (info.BitsPerPixel == 24) {
        IOParams->BitsPerSample = 8;
        IOParams->SamplesPerPixel = 3;
    }
    IOParams->DpiX = RoundResolution(info.XResolution);
    IOParams->DpiY = RoundResolution(info.YResolution);
    IOParams->Width = info.ImageWidth;
    IOParams->Height = info.ImageLength;
    IOParams->FreeColorMap();
    // A negative width or length means the source does not know the size yet; nothing is
    // allocated, and MemoryTransfer collects strips instead.
    if (info.ImageWidth < 0 || info.ImageLength < 0) return TInfoResult::Undetermined;
    // Only one-bit single-sample images get a one-bit bitmap; every other depth, 8-bit grey
    // included, is held as 24-bit RGB.
    const TImagePixelFormat format =
        IOParams->BitsPerSample == 1 && IOParams->SamplesPerPixel == 1 ? ipf1Bit : ipf24RGB;
    // A zero dimension or a size that IEImageBytes rejects against MaxImageBytes ends the session
    // as a failure.
    if (info.ImageWidth == 0 || info.ImageLength == 0 ||
        !IEImageBytes(info.ImageWidth, info.ImageLength, int(IEBitsPerPixel[format]), IOParams->MaxImageBytes)) {
        EndAfterFailure();
        return TInfoResult::Failed;
    }
    // Reallocated only on a change of size or format, so the pages of a batch reuse one bitmap.
    if (Bitmap->Width() != info.ImageWidth || Bitmap->Height() != info.ImageLength || Bitmap->PixelFormat() != format)
        Bitmap->Allocate(info.ImageWidth, info.ImageLength, format);
    // Rows a source never sends show as paper, not as whatever the memory held.
    Bitmap->Fill(0xff);
    return TInfoResult::Allocated;
}

void TTwainSession::IETW_XferReady()
{
    for (;;) {
        TW_IMAGEINFO info{};
        const TInfoResult prepared = PrepareImage(info);
        if (prepared == TInfoResult::Failed) return;
        // Pixel types numbered above TWPT_RGB, planar data and compressed data are taken natively
        // whatever mechanism was chosen.
        const bool native = Mechanism == tmNative || info.PixelType > TWPT_RGB || info.Planar || info.Compression;
        if (native) NativeTransfer();
        else MemoryTransfer(info);
        // No image, whether cancelled, failed or refused, ends the batch.
        if (!TransferDone) break;
        // Here and only here, so that each image is turned round once, the last one of a
        // batch included.
        FinishImage();
        // Another page is taken only when a callback is set, the source still has a transfer
        // pending and the callback agrees.
        if (!Params.OnMorePages || !EndTransferWithMorePending() || !Params.OnMorePages()) break;
        // Cleared so that the next image's success can be told apart.
        TransferDone = false;
        NativeImage = false;
    }
    // After the last page the loop stops and any transfers still pending are dropped.
    StopLoop = true;
    IETW_AbortAllPendingXfers();
}

bool TTwainSession::EndTransferWithMorePending()
{
    // A Count of 1 leaves state 6 and returns true, a Count of 0 leads to 5 and returns false;
    // already in 6, it returns true without a call.
    if (State == 7) {
        PendingXfers = TW_PENDINGXFERS{};
        const bool ended = CallSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &PendingXfers);
        State = ended && PendingXfers.Count == 0 ? 5 : 6;
    }
    return State == 6;
}

void TTwainSession::FinishImage()
{
    // Raw bits of a source that keeps white at 0 are turned round; a DIB was decoded through
    // its own colour table and is right already.
    if (InvertBlackWhite && !NativeImage && Bitmap->PixelFormat() == ipf1Bit) InvertBits(*Bitmap);
}

void TTwainSession::NativeTransfer()
{
    TW_HANDLE handle = nullptr;
    switch (Send(&SourceIdentity, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle)) {
    case TWRC_XFERDONE: {
        // malloc_usable_size gives the block's size, which requires the handle to be a block of
        // this C allocator; it is released with free below.
        const size_t size = handle ? malloc_usable_size(handle) : 0;
        const bool loaded = LoadPackedDIB(*Bitmap, static_cast<const uint8_t*>(handle), size, IOParams->MaxImageBytes);
        std::free(handle);
        // State 7 follows TWRC_XFERDONE whether or not the DIB could be loaded.
        State = 7;
        if (!loaded) {
            // A DIB that does not fit its block is refused; the session ends as after a failure.
            CloseRequested = true;
            break;
        }
        TransferDone = true;
        NativeImage = true;
        IOParams->Width = Bitmap->Width();
        IOParams->Height = Bitmap->Height();
        const bool oneBit = Bitmap->PixelFormat() == ipf1Bit;
        // The decoded DIB's depth may differ from the image info, so IOParams is brought in line
        // with the bitmap.
        if (oneBit != (IOParams->BitsPerSample == 1 && IOParams->SamplesPerPixel == 1)) {
            IOParams->BitsPerSample = oneBit ? 1 : 8;
            IOParams->SamplesPerPixel = oneBit ? 1 : 3;
        }
        break;
    }
    case TWRC_CANCEL:
        StopLoop = true;
        State = 7;
        // Without the dialog there is nothing left for the user to do, so the session closes.
        if (NoUI) CloseRequested = true;
        break;
    case TWRC_FAILURE:
        // After a failure the transfer is still pending, so the state stays 6.
        State = 6;
        FetchCondition(&SourceIdentity);
        if (NoUI) CloseRequested = true;
        break;
    // Any other code counts as no image and leaves the transfer pending.
    default:
        State = 6;
        break;
    }
}

void TTwainSession::MemoryTransfer(const TW_IMAGEINFO& info)
{
    TW_SETUPMEMXFER setup{};
    const bool setUp = CallSource(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup);
    // Preferred is used when given, otherwise the larger of the minimum and maximum: Preferred 0,
    // MinBufSize 16384 and MaxBufSize 65536 give 65536.
    const TW_UINT32 preferred = setup.Preferred ? setup.Preferred : std::max(setup.MinBufSize, setup.MaxBufSize);
    if (!setUp || preferred == 0) {
        // Without a buffer size from the source, take the image natively instead.
        NativeTransfer();
        return;
    }
    // Capped at 64 MiB whatever the source asks for.
    const TW_UINT32 bufferSize = std::min(preferred, kMaxStripBuffer);
    std::vector<uint8_t> buffer(bufferSize);
    const bool undetermined = info.ImageWidth < 0 || info.ImageLength < 0;
    // Zero when nothing listens or the height is unknown, and the progress then stays at 0.
    const double scale = Progress.OnProgress && info.ImageLength > 0 ? 100.0 / info.ImageLength : 0.0;
    struct TStrip {
        TW_IMAGEMEMXFER Descriptor;
        std::vector<uint8_t> Data;
    };
    std::vector<TStrip> collected;
    int64_t collectedBytes = 0;
    // Every strip should bring new rows: a known height bounds their number, and an unknown
    // one is bounded far past any page.
    const int64_t maxStrips = undetermined ? kMaxUndeterminedStrips : int64_t(info.ImageLength) + kMaxIdleStrips;
    int idle = 0;

    for (int64_t strips = 0;; ++strips) {
        TW_IMAGEMEMXFER xfer;
        // Fields the source does not write read as all ones; for Rows that equals TWON_DONTCARE32,
        // which is not counted as rows.
        std::memset(&xfer, 0xff, sizeof xfer);
        // The buffer belongs to this code and is passed by pointer.
        xfer.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
        xfer.Memory.Length = bufferSize;
        xfer.Memory.TheMem = buffer.data();
        const TW_UINT16 rc = Send(&SourceIdentity, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
        bool gotRows = false;
        if (rc == TWRC_SUCCESS || rc == TWRC_XFERDONE) {
            if (undetermined) {
                // BytesWritten is clamped to the buffer so that a strip copy never reads past it.
                const TW_UINT32 bytes = std::min(xfer.BytesWritten, bufferSize);
                gotRows = bytes > 0 && xfer.Rows > 0;
                if (gotRows) {
                    collected.push_back({xfer, std::vector<uint8_t>(buffer.begin(), buffer.begin() + bytes)});
                    collectedBytes += bytes;
                }
            } else {
                // With a known size each strip goes straight into the bitmap at the offsets its
                // descriptor gives.
                CopyBuffer(*Bitmap, info.BitsPerPixel, xfer, buffer.data(), bufferSize);
                gotRows = xfer.Rows > 0 && xfer.Rows != TWON_DONTCARE32;
            }
        }
        if (rc == TWRC_XFERDONE) {
            // The source's caption becomes the file name, empty when the source has none.
            if (!GetOneString(*this, CAP_CAPTION, IOParams->FileName)) IOParams->FileName.clear();
            State = 7;
            TransferDone = true;
            if (!collected.empty() || undetermined) {
                // A batch asks for the final size before the transfer ends, and ends it after
                // the image, since ending it may already start the next sheet.
                if (!Params.OnMorePages) EndTransferWithMorePending();
                TW_IMAGEINFO final{};
                if (PrepareImage(final) != TInfoResult::Allocated) {
                    TransferDone = false;  // the source never told the final size
                    break;
                }
                // Strips kept with their descriptors are laid into the bitmap now that
                // PrepareImage has allocated it at its final size.
                for (const TStrip& strip : collected)
                    CopyBuffer(*Bitmap, final.BitsPerPixel, strip.Descriptor, strip.Data.data(), strip.Data.size());
            }
            break;
        }
        // Failure leaves the transfer pending in state 6, as in NativeTransfer.
        if (rc == TWRC_FAILURE) {
            State = 6;
            FetchCondition(&SourceIdentity);
            if (NoUI) CloseRequested = true;
            break;
        }
        if (rc == TWRC_CANCEL) {
            StopLoop = true;
            State = 7;
            if (NoUI) CloseRequested = true;
            break;
        }
        if (Progress.OnProgress) {
            // Rows reached times 100 over the height: an image of 1000 rows with YOffset 400 and
            // 100 rows gives 50; truncated and clamped to 0 through 100.
            const double done = (double(xfer.YOffset) + double(xfer.Rows)) * scale;
            Progress.OnProgress(Progress.Sender, int(std::clamp(std::trunc(done), 0.0, 100.0)));
        }
        // Repaints and timers go on between strips of a long scan; the other windows are
        // disabled and InTransfer keeps a second transfer out.
        Host.FlushEvents();
        // Checked after the events are flushed, so an abort raised by them ends the transfer at
        // once; state 7 lets the abort send MSG_ENDXFER.
        if (Progress.Aborting && *Progress.Aborting) {
            State = 7;
            if (NoUI) CloseRequested = true;
            break;
        }
        // A source that stops delivering, repeats unknown codes or grows past the image limit
        // is given up rather than followed for ever.
        idle = rc == TWRC_SUCCESS && gotRows ? 0 : idle + 1;
        // collectedBytes grows only while strips are collected for an unknown height.
        if (idle >= kMaxIdleStrips || strips >= maxStrips || collectedBytes > IOParams->MaxImageBytes) {
            State = 7;
            CloseRequested = true;
            break;
        }
    }
}

// ---- acquisition -------------------------------------------------------------------------------

bool TTwainSession::IETW_Acquire()
{
    // Resets the state for a fresh session.
    State = 1;
    SavedActiveWindow = Host.ActiveWindow();
    Modal = true;
    TransferDone = false;
    // Without the source dialog the session runs with NoUI, and cancels and failures then close
    // it.
    NoUI = !Params.ShowSourceDialog;
    Mechanism = Params.MemoryTransfer ? tmMemory : tmNative;
    // On every way out the program's windows come back, and the window that was active.
    struct TRestore {
        TTwainSession& s;
        ~TRestore()
        {
            for (void* window : s.DisabledWindows) s.Host.SetWindowEnabled(window, true);
            s.DisabledWindows.clear();
            s.Host.ActivateWindow(s.SavedActiveWindow);
        }
    } restore{*this};

    CreateProxyWindow();
    // With no module to load, the outcome reads as no data source.
    if (!IETW_LoadSourceManager()) {
        Failed = true;
        LastConditionCode = TWCC_NODS;
        return false;
    }
    if (!IETW_OpenSourceManager()) {
        // Each failure unwinds exactly what the steps before it opened.
        IETW_UnloadSourceManager(false);
        return false;
    }
    if (!IETW_OpenSource()) {
        IETW_CloseSourceManager();
        IETW_UnloadSourceManager(false);
        return false;
    }
    // Capabilities are sent in state 4, before the source is enabled.
    IETW_SetCapabilities();
    if (!IETW_EnableSource()) {
        IETW_CloseSource();
        IETW_CloseSourceManager();
        IETW_UnloadSourceManager(false);
        return false;
    }
    void* proxy = Params.Shared.ProxyWindow;
    // The proxy is disabled during the modal loop; TProxyBack enables it again also when the loop
    // throws.
    Host.SetWindowEnabled(proxy, false);
    struct TProxyBack {
        TTwainHost& host;
        void* proxy;
        ~TProxyBack() { host.SetWindowEnabled(proxy, true); }
    };
    {
        TProxyBack back{Host, proxy};
        IETW_ModalEventLoop();
    }
    // Teardown in reverse order after the loop, each step a no-op when the loop already left its
    // state.
    IETW_DisableSource();
    IETW_CloseSource();
    IETW_CloseSourceManager();
    IETW_UnloadSourceManager(false);
    // True when the last image arrived in full.
    return TransferDone;
}
