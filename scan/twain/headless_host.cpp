/*
 * A TWAIN window host with no windowing layer behind it: each window call does nothing or reports
 * no window.
 */
#include "scan/twain/twain_host.h"

#include <chrono>
#include <thread>

namespace {

class THeadlessTwainHost final : public TTwainHost {
public:
    void* CreateProxyWindow(void*) override { return nullptr; }
    void DestroyProxyWindow(void*) override {}
    void SetWindowEnabled(void*, bool) override {}
    void* ActiveWindow() override { return nullptr; }
    void ActivateWindow(void*) override {}
    std::vector<void*> DisableOtherWindows(void*) override { return {}; }
    void FocusWindow(void*) override {}
    // Sleeps two milliseconds instead of pumping events, so a caller polling in a loop yields the
    // processor; always reports true.
    bool ProcessEvents() override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return true;
    }
    void FlushEvents() override {}
};

}  // namespace

TTwainHost& HeadlessTwainHost()
{
    static THeadlessTwainHost host;
    return host;
}
