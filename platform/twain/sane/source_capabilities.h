#pragma once
// The TWAIN capabilities of one SANE device: each capability answered from the device's
// options (resolutions, mode as pixel types, scan area, flatbed/feeder/duplex sources,
// brightness, contrast, threshold) or from the bridge's own settings (transfer mechanism,
// pixel flavour, progress window). Units are always inches. Setting a capability sets the
// device option at once, so the device's own answer (a refused or adjusted value) is what the
// next read reports.

#include "platform/twain/sane/containers.h"
#include "platform/twain/sane/sane_device.h"

#include <functional>
#include <optional>

class TSourceCapabilities {
public:
    explicit TSourceCapabilities(TSaneDevice& device);

    // DG_CONTROL/DAT_CAPABILITY for the message; settable says whether the source is in a
    // state that allows MSG_SET. Returns the TWAIN return code and sets condition.
    TW_UINT16 Handle(TW_UINT16 msg, TW_CAPABILITY& cap, bool settable, TW_UINT16& condition);

    // DAT_IMAGELAYOUT: the scan area in inches.
    bool GetFrame(TW_FRAME& frame) const;
    TW_UINT16 SetFrame(const TW_FRAME& frame, TW_UINT16& condition);

    // Re-reads the device's options (after options were set by name).
    void Refresh();

    const TSaneOptions& Options() const { return FOptions; }
    TW_UINT16 PixelType() const;
    double Resolution() const { return FOptions.Resolution.Present ? FOptions.Resolution.Current : 0; }

    // The bridge's own settings.
    bool ShowIndicators = true;
    bool Vanilla = false;  // 1-bit rows with 1 = black
    bool MemoryTransfer = false;
    // Images the application takes per enabling, -1 for as many as the feeder holds. One
    // unless asked: a further sheet is fed only for an application that wants it.
    int XferCount = 1;

    bool FeederSelected() const;

    // Pixel types this device offers, in TWAIN's order.
    std::vector<TW_UINT16> PixelTypes() const;
    bool SetPixelType(TW_UINT16 type);

private:
    struct TCapRow {
        TW_UINT16 Cap;
        std::function<std::optional<TCapValue>()> Get;
        std::function<bool(double value)> Set;  // null: read only
    };
    void BuildTable();
    const TCapRow* Find(TW_UINT16 cap) const;
    bool SetResolution(double dpi);
    bool SetSource(bool feeder, bool duplex);
    bool DuplexSelected() const;

    TSaneDevice& FDevice;
    TSaneOptions FOptions;
    std::vector<TCapRow> FTable;
};

// How a SANE mode name reads as a TWAIN pixel type; -1 when it reads as none.
int PixelTypeOfMode(const std::string& mode);
// Source names: which are feeders, which duplex.
bool IsFeederSource(const std::string& source);
bool IsDuplexSource(const std::string& source);
