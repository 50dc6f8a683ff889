#pragma once
// The bridge's user interface, shown when the application enables the source with ShowUI:
// the device's main options (source, mode, resolution, scan area in millimetres or inches,
// brightness and contrast where the device has them) and a preview, a low-resolution scan of
// the whole bed on which the user drags the area to scan. "Scanner" applies the options and
// starts the scan; "Annuler" (or closing the window) asks the application to close the source.
// French or English, as the program speaks.

#include <functional>
#include <memory>

class TSaneDevice;
class TSourceCapabilities;

class TScanDialog {
public:
    // Null when there is no widget application. done(true) when the user asked to scan,
    // done(false) when the user cancelled; called once, from the dialog's event handlers.
    static std::unique_ptr<TScanDialog> Create(TSaneDevice& device, TSourceCapabilities& caps,
                                               std::function<void(bool scan)> done);
    ~TScanDialog();

private:
    TScanDialog();
    struct TImpl;
    std::unique_ptr<TImpl> F;
};
