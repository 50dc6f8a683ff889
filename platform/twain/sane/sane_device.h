#pragma once
// The one door to SANE. Only sane_device.cpp includes sane.h; the rest of the bridge speaks
// these types. A TSaneLibrary reference keeps SANE initialised; a TSaneDevice owns one open
// device handle and closes it on destruction (cancelling a scan first).
//
// Thread rule: one thread at a time calls a device, except Cancel, which SANE allows from any
// thread while another one reads.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class TSaneStatus {
    Good, Unsupported, Cancelled, DeviceBusy, Inval, Eof, Jammed, NoDocs, CoverOpen, IoError,
    NoMem, AccessDenied, WarmingUp, HwLocked, Unknown
};

struct TSaneDeviceInfo {
    std::string Name, Vendor, Model, Type;
};

// sane_init on the first reference, sane_exit after the last one is gone.
class TSaneLibrary {
public:
    static std::shared_ptr<TSaneLibrary> Acquire();
    ~TSaneLibrary();
    TSaneLibrary(const TSaneLibrary&) = delete;
    TSaneLibrary& operator=(const TSaneLibrary&) = delete;

    // Every device SANE knows of, local and networked.
    std::vector<TSaneDeviceInfo> Devices();

private:
    TSaneLibrary();
};

// What a numeric option accepts: a range (Step 0 when any value goes) or a list.
struct TSaneNumbers {
    bool Present = false;
    bool IsRange = false;
    double Min = 0, Max = 0, Step = 0;
    std::vector<double> List;
    double Current = 0;
    bool Millimetres = false;  // for the scan area: false when the backend measures in pixels
};

struct TSaneTexts {
    bool Present = false;
    std::vector<std::string> List;
    std::string Current;
};

// The device options the bridge maps to TWAIN capabilities; absent or inactive ones stay
// Present == false.
struct TSaneOptions {
    TSaneNumbers Resolution;  // dpi
    TSaneTexts Mode;
    TSaneNumbers Depth;
    TSaneTexts Source;
    TSaneNumbers TlX, TlY, BrX, BrY;
    TSaneNumbers Brightness, Contrast, Threshold;
};

enum class TSaneFrame { Gray, Rgb, Red, Green, Blue, Other };

struct TSaneParameters {
    TSaneFrame Format = TSaneFrame::Other;
    bool LastFrame = true;
    int BytesPerLine = 0, PixelsPerLine = 0, Lines = 0, Depth = 0;
};

class TSaneDevice {
public:
    // Null with the status when the device cannot be opened.
    static std::unique_ptr<TSaneDevice> Open(std::shared_ptr<TSaneLibrary> library,
                                             const std::string& name, TSaneStatus& status);
    ~TSaneDevice();
    TSaneDevice(const TSaneDevice&) = delete;
    TSaneDevice& operator=(const TSaneDevice&) = delete;

    TSaneOptions ReadOptions() const;
    bool HasActiveOption(const std::string& name) const;
    // The value of an active switch option; false when there is none by that name.
    bool ReadSwitch(const std::string& name, bool& on) const;

    // Sets a named option from text: a number for integer and fixed options, yes/no (or
    // true/false, on/off, 1/0) for switches, the text itself for strings. An unknown or
    // inactive option, or a value of the wrong kind, gives Inval with why in detail.
    TSaneStatus SetOption(const std::string& name, const std::string& value, std::string& detail);
    TSaneStatus SetNumber(const std::string& name, double value);

    TSaneStatus Start();
    TSaneStatus GetParameters(TSaneParameters& parameters);
    TSaneStatus Read(std::uint8_t* buffer, int maxLength, int& length);
    void Cancel();

private:
    struct TImpl;
    explicit TSaneDevice(std::unique_ptr<TImpl> impl);
    std::unique_ptr<TImpl> F;
};
