#pragma once
// What the acquisition session needs of the windowing system: the proxy window, disabling the
// program's other windows while the driver is modal, and pumping events in the modal loop.
// The window supplies a Qt implementation; without one the session runs headless (the
// command-line tools and the tests), where every window operation does nothing.

#include <vector>

class TTwainHost {
public:
    virtual ~TTwainHost() = default;

    // An opaque token for the never-shown window that parents the driver; null when headless.
    virtual void* CreateProxyWindow(void* parentWindow) = 0;
    virtual void DestroyProxyWindow(void* proxy) = 0;
    virtual void SetWindowEnabled(void* window, bool enabled) = 0;
    virtual void* ActiveWindow() = 0;
    virtual void ActivateWindow(void* window) = 0;
    // Disables every enabled top-level window of the program except the proxy and returns them.
    virtual std::vector<void*> DisableOtherWindows(void* proxy) = 0;
    // Gives the keyboard focus to the owner window after a scan.
    virtual void FocusWindow(void* window) = 0;
    // One turn of the modal loop: dispatches pending events, waiting briefly when none are
    // queued. False once the program is quitting, which ends the loop.
    virtual bool ProcessEvents() = 0;
    // Dispatches what is queued without waiting.
    virtual void FlushEvents() = 0;
};

// The host used when no window is given: no windows, and a short sleep per loop turn so that
// polling a source that works in the background does not spin a core.
TTwainHost& HeadlessTwainHost();
