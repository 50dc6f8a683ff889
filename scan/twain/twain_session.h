#pragma once
// TTwainSession: one acquisition, capability read or enumeration, living on the caller's
// stack. It walks the TWAIN states 1 to 7 through the source manager's entry point and always
// returns to state 1: whatever happened, the source is disabled and closed and the manager
// closed. Nothing is reported to the user; every failure ends in a false result.

#include "formats/core/ie_bitmap.h"
#include "formats/core/io_params.h"
#include "platform/twain/twain_types.h"
#include "scan/twain/twain_params.h"

#include <functional>
#include <vector>

class TTwainHost;

enum TTwainMechanism : uint8_t { tmNative, tmMemory };

// The caller's progress event and abort flag.
struct TTwainProgress {
    std::function<void(void* sender, int percent)> OnProgress;
    void* Sender = nullptr;
    bool* Aborting = nullptr;
};

class TTwainSession {
public:
    TTwainSession(TIETWainParams& params, TTwainHost& host);
    ~TTwainSession();
    TTwainSession(const TTwainSession&) = delete;
    TTwainSession& operator=(const TTwainSession&) = delete;

    int State = 1;
    TW_UINT16 LastReturnCode = TWRC_FAILURE;
    // Condition code fetched after a refused open or enable, or a failed transfer.
    TW_UINT16 LastConditionCode = TWCC_SUCCESS;
    // Set when the manager could not be loaded or the source reported a failure: what ended
    // the session without an image was not the user's cancel.
    bool Failed = false;
    TW_IDENTITY AppIdentity{};
    TW_IDENTITY SourceIdentity{};
    TW_USERINTERFACE UserInterface{};
    TW_PENDINGXFERS PendingXfers{};
    bool NoUI = false;
    bool Modal = false;
    TTwainMechanism Mechanism = tmMemory;
    bool InvertBlackWhite = false;
    bool CloseRequested = false;
    bool TransferDone = false;
    bool StopLoop = false;
    bool InTransfer = false;
    // The image came as a DIB, whose colour table already says which bit is black.
    bool NativeImage = false;
    // The source accepted to transfer every sheet of its feeder in this session.
    bool WholeFeeder = false;
    TIEBitmap* Bitmap = nullptr;
    TIOParamsVals* IOParams = nullptr;
    TTwainProgress Progress;
    void* ParentWindow = nullptr;
    void* SavedActiveWindow = nullptr;
    std::vector<void*> DisabledWindows;

    TIETWainParams& Params;
    TTwainHost& Host;

    // Triplets. Each stores its return code in LastReturnCode (TWRC_FAILURE when no call could
    // be made or the manager threw) and is true only for TWRC_SUCCESS.
    bool CallManager(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data);
    bool CallSource(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data);

    bool IETW_LoadSourceManager();
    void IETW_UnloadSourceManager(bool release);
    void CreateProxyWindow();
    void DestroyProxyWindow(bool release);
    bool IETW_OpenSourceManager();
    void IETW_CloseSourceManager();
    bool IETW_OpenSource();
    bool IETW_EnableSource();
    void IETW_DisableSource();
    void IETW_CloseSource();
    void IETW_AbortAllPendingXfers();
    // Ends a finished transfer; true when the source has another image ready to transfer.
    bool EndTransferWithMorePending();
    void FinishImage();
    // The negotiation; also decides Mechanism.
    void IETW_SetCapabilities();
    // Offers one turn of the loop to the source; true when the source claimed it.
    bool IETW_MessageHook();
    void IETW_ModalEventLoop();
    void IETW_EmptyMessageQueue();
    void IETW_XferReady();
    // The whole acquisition into Bitmap and IOParams; true when an image was transferred.
    bool IETW_Acquire();

    // Enumerates the manager's sources into Params.SourceList (state 3 expected).
    void EnumerateSources();

private:
    TW_UINT16 Send(TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data);
    void FetchCondition(TW_IDENTITY* dest);
    // Image information into IOParams and the bitmap's shape; false ends the transfer.
    enum class TInfoResult { Failed, Allocated, Undetermined };
    TInfoResult PrepareImage(TW_IMAGEINFO& info);
    void NativeTransfer();
    void MemoryTransfer(const TW_IMAGEINFO& info);
    void EndAfterFailure();
};

// Largest number of MSG_GETNEXT answers taken, so that a manager that never says
// TWRC_ENDOFLIST cannot hold the program.
inline constexpr int kMaxEnumeratedSources = 256;
