/*
 * Gives the TWAIN session its window hooks through Qt widgets, passed around as untyped pointers
 * and cast back to QWidget; one instance serves the whole program.
 */
#include "scan/window_twain_host.h"

#include "scan/twain/twain_host.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

namespace {

// Every window pointer handed to this host is expected to be a QWidget or null.
QWidget* AsWidget(void* window)
{
    return static_cast<QWidget*>(window);
}

class TWindowTwainHost final : public TTwainHost {
public:
    void* CreateProxyWindow(void* parentWindow) override
    {
        // Never shown: it only parents the driver's own windows.
        auto* proxy = new QWidget(AsWidget(parentWindow), Qt::Window);
        proxy->setObjectName(QStringLiteral("TwainProxy"));
        // The caller owns the proxy and frees it through DestroyProxyWindow.
        proxy->setAttribute(Qt::WA_DontShowOnScreen);
        return proxy;
    }
    void DestroyProxyWindow(void* proxy) override { delete AsWidget(proxy); }
    void SetWindowEnabled(void* window, bool enabled) override
    {
        if (window) AsWidget(window)->setEnabled(enabled);
    }
    void* ActiveWindow() override { return QApplication::activeWindow(); }
    void ActivateWindow(void* window) override
    {
        if (window) AsWidget(window)->activateWindow();
    }
    std::vector<void*> DisableOtherWindows(void* proxy) override
    {
        std::vector<void*> disabled;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // Only visible, enabled top-level windows are disabled and returned, so re-enabling
            // that list restores exactly the earlier state.
            if (window == proxy || !window->isVisible() || !window->isEnabled()) continue;
            window->setEnabled(false);
            disabled.push_back(window);
        }
        return disabled;
    }
    void FocusWindow(void* window) override
    {
        if (!window) return;
        AsWidget(window)->activateWindow();
        AsWidget(window)->setFocus();
    }
    bool ProcessEvents() override
    {
        // False tells the modal loop to stop once the application shuts down; each turn processes
        // events for at most 10 ms.
        if (QCoreApplication::closingDown()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The source works on its own thread: a short pause keeps the polling off the core.
        QThread::msleep(2);
        return !QCoreApplication::closingDown();
    }
    // Unlike ProcessEvents, drains all pending events with no time limit and no pause.
    void FlushEvents() override { QCoreApplication::processEvents(QEventLoop::AllEvents); }
};

}  // namespace

TTwainHost& WindowTwainHost()
{
    // The function-local static is built on first use, with thread-safe initialisation.
    static TWindowTwainHost host;
    return host;
}
