#pragma once
// TIETWainParams: the scanner parameters each TImageIO owns. It keeps the loaded source
// manager and the proxy window (TTwainShared) between sessions and releases them when it is
// destroyed; it lists the sources once, and holds the selected source's capabilities, read
// from the source the first time a reading accessor is used.

#include "platform/twain/dsm_module.h"
#include "platform/twain/twain_types.h"
#include "scan/twain/capability_list.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TTwainHost;

// What outlives single sessions: the source manager module, its entry point and the proxy.
struct TTwainShared {
    std::unique_ptr<TDsmModule> Module;
    DSMENTRYPROC Entry = nullptr;
    void* ProxyWindow = nullptr;
};

// Left, top, right, bottom of the acquire frame, inches.
struct TIEFrame {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The capability values. Writing through these members never reads the source; the reading
// accessors of TIETWainParams read it first when needed.
struct TTwainCapabilities {
    TIEDoubleList ResolutionX, ResolutionY;
    TIEDoubleList ScalingX, ScalingY;
    TIEIntegerList PixelTypes;
    double GammaValue = 2.2;
    double MaxScanHeight = 0, MaxScanWidth = 0;
    bool UseFeeder = false;
    TIEIntegerList Orientations;
    bool ShowProgress = true;
    TIEFrame Frame;
    bool UseDuplex = false;
    bool UseFrame = false;
    bool FeederHasPaper = false;
    bool CanDuplex = false;
    bool CanDetectPaper = false;
    TIEDoubleList ContrastValues, BrightnessValues;
    int ThresholdLevel = 128;
    TIEIntegerList PageSizes;
    bool FeedAutomatically = false;
};

// How the last acquisition ended.
struct TTwainOutcome {
    bool Transferred = false;
    // Ended without an image and without a failure: the user cancelled or closed the driver.
    bool Cancelled = false;
    TW_UINT16 ConditionCode = TWCC_SUCCESS;
    // The source took on to give every sheet of its feeder in this one acquisition.
    bool WholeFeeder = false;
};

class TIETWainParams {
public:
    TIETWainParams();
    // Destroys the proxy window and frees the source manager module.
    ~TIETWainParams();
    TIETWainParams(const TIETWainParams&) = delete;
    TIETWainParams& operator=(const TIETWainParams&) = delete;

    bool ShowSourceDialog = true;
    std::vector<TW_IDENTITY> SourceList;
    int SourceIndex = 0;
    bool SourceListReady = false;
    bool CapsReady = false;
    bool MemoryTransfer = true;
    TTwainShared Shared;
    // The window layer; null runs headless. Not owned: it must outlive this object, which
    // destroys the proxy window through it.
    TTwainHost* Host = nullptr;
    // The nearest window owning the I/O component, parent of the proxy. Opaque, not owned.
    void* ParentWindow = nullptr;

    TTwainCapabilities Caps;
    TTwainOutcome LastOutcome;
    // Set for a feeder batch: called with each image but the last while the source has more
    // sheets, and the session goes on to the next one while it returns true. Unset, a scan
    // takes one image.
    std::function<bool()> OnMorePages;

    // Reading accessors: the selected source's capabilities are read first when not ready.
    TIEDoubleList& ResolutionX() { return Ready().ResolutionX; }
    TIEDoubleList& ResolutionY() { return Ready().ResolutionY; }
    TIEDoubleList& ScalingX() { return Ready().ScalingX; }
    TIEDoubleList& ScalingY() { return Ready().ScalingY; }
    TIEIntegerList& PixelTypes() { return Ready().PixelTypes; }
    TIEDoubleList& ContrastValues() { return Ready().ContrastValues; }
    TIEDoubleList& BrightnessValues() { return Ready().BrightnessValues; }
    int ThresholdLevel() { return Ready().ThresholdLevel; }
    bool UseFeeder() { return Ready().UseFeeder; }
    bool FeedAutomatically() { return Ready().FeedAutomatically; }
    bool UseDuplex() { return Ready().UseDuplex; }
    bool UseFrame() { return Ready().UseFrame; }
    TIEFrame Frame() { return Ready().Frame; }
    TIEIntegerList& Orientations() { return Ready().Orientations; }
    TIEIntegerList& PageSizes() { return Ready().PageSizes; }
    bool ShowProgress() { return Ready().ShowProgress; }
    // Values read from the source alone.
    double GammaValue() { return Ready().GammaValue; }
    double MaxScanHeight() { return Ready().MaxScanHeight; }
    double MaxScanWidth() { return Ready().MaxScanWidth; }
    bool FeederHasPaper() { return Ready().FeederHasPaper; }
    bool CanDuplex() { return Ready().CanDuplex; }
    bool CanDetectPaper() { return Ready().CanDetectPaper; }

    // Sources, enumerated once per lifetime of this object.
    int GetSourceCount();
    // The product name of the source at index; empty past the end.
    std::string GetSourceName(int index);
    // A different index re-reads the capabilities of the newly selected source.
    void SelectSource(int index);
    void ListSources();
    // Opens the selected source in a session of its own and reads its capabilities; sets
    // CapsReady whatever happened, so a missing source is not asked again at every read.
    void ReadSourceCapabilities();

    TTwainHost& WindowHost();

private:
    TTwainCapabilities& Ready()
    {
        if (!CapsReady) ReadSourceCapabilities();
        return Caps;
    }
};

// The display name of an identity: its ProductName, at most 33 characters.
std::string TwainProductName(const TW_IDENTITY& identity);
