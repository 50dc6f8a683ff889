#pragma once
// One SANE device as a TWAIN data source (states 4 to 7). It owns the open device; enabling
// starts a scan on the reader thread (or first shows the device's dialog when the application
// asks for the user interface), the event poll announces MSG_XFERREADY once rows arrive (or
// once the scan failed, so that the image information reports why), and the image arrives by
// memory strips as the reader hands them out, or natively as one DIB. Faults become
// TWRC_FAILURE with a condition code and a message for DAT_STATUSUTF8; a cancel from the
// progress window becomes TWRC_CANCEL (or MSG_CLOSEDSREQ before a transfer began).

#include "platform/twain/sane/device_faults.h"
#include "platform/twain/sane/option_pairs.h"
#include "platform/twain/sane/scan_reader.h"
#include "platform/twain/sane/source_capabilities.h"
#include "platform/twain/twain_types.h"

#include <memory>
#include <optional>

class TReaderWait;
class TProgressWindow;
class TScanDialog;

class TSaneDataSource {
public:
    TSaneDataSource(std::unique_ptr<TSaneDevice> device, const TW_IDENTITY& identity, TScanReader::TLimits limits = {});
    ~TSaneDataSource();
    TSaneDataSource(const TSaneDataSource&) = delete;
    TSaneDataSource& operator=(const TSaneDataSource&) = delete;

    const TW_IDENTITY& Identity() const { return FIdentity; }
    // Every triplet addressed to this source.
    TW_UINT16 Entry(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
    // The last fault, for the manager to keep after the source is closed.
    const TDeviceFault& LastFault() const { return FFault; }

    // Sets device options by name; strict stops at the first refusal and reports it.
    bool ApplyOptionPairs(const TOptionPairs& pairs, bool strict);

private:
    TW_UINT16 Fail(TW_UINT16 condition);
    TW_UINT16 Fail(TSaneStatus status, const std::string& detail);
    TW_UINT16 EnableSource(const TW_USERINTERFACE& ui);
    void StartScan();
    void StopScan();
    TW_UINT16 ProcessEvent(TW_EVENT& event);
    TW_UINT16 ImageInfo(TW_IMAGEINFO& info);
    TW_UINT16 SetupMemXfer(TW_SETUPMEMXFER& setup);
    TW_UINT16 MemXfer(TW_IMAGEMEMXFER& strip);
    TW_UINT16 NativeXfer(TW_HANDLE& dib);
    TW_UINT16 PendingXfers(TW_UINT16 msg, TW_PENDINGXFERS& pending);
    // After an image, with more wanted from the feeder: starts the next sheet; false when
    // the feeder is empty.
    bool FeedNextSheet();
    TW_UINT16 ImageLayout(TW_UINT16 msg, TW_IMAGELAYOUT& layout);
    TW_UINT16 Status(TW_UINT16 dat, TW_MEMREF data);
    // A fault of the reader as this transfer's result.
    TW_UINT16 ReaderFault();
    void WaitFor(const std::function<bool()>& done);
    void UpdateProgress();

    std::unique_ptr<TSaneDevice> FDevice;
    TW_IDENTITY FIdentity;
    const TScanReader::TLimits FLimits;
    TSourceCapabilities FCaps;
    int FState = 4;
    TW_UINT16 FCondition = TWCC_SUCCESS;
    TDeviceFault FFault;

    std::unique_ptr<TReaderWait> FWait;
    std::unique_ptr<TScanReader> FReader;
    std::unique_ptr<TProgressWindow> FProgress;
    std::unique_ptr<TScanDialog> FDialog;
    bool FUserCancelled = false;
    bool FXferReadySent = false;
    int FTransferred = 0;  // images taken since the source was enabled
    TW_UINT16 FPendingMessage = MSG_NULL;
    double FResolution = 0;
    // The image of the transfer in hand, kept after it ends for a last DAT_IMAGEINFO.
    std::optional<TScanImageInfo> FImage;
};
