#pragma once
// The window side of the acquisition session on Qt: a never-shown proxy window parents the
// driver, the program's other top-level windows are disabled while the driver is modal, and
// the modal loop pumps Qt events. Window tokens are QWidget pointers; a token whose window has
// gone meanwhile is ignored.

#include "scan/twain/twain_host.h"

#include <QObject>

class QWidget;

class TQtTwainHost final : public QObject, public TTwainHost {
    Q_OBJECT
public:
    TQtTwainHost();
    ~TQtTwainHost() override;

    void* CreateProxyWindow(void* parentWindow) override;
    void DestroyProxyWindow(void* proxy) override;
    void SetWindowEnabled(void* window, bool enabled) override;
    void* ActiveWindow() override;
    void ActivateWindow(void* window) override;
    std::vector<void*> DisableOtherWindows(void* proxy) override;
    void FocusWindow(void* window) override;
    bool ProcessEvents() override;
    void FlushEvents() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The widget behind a token, when it still exists.
    static QWidget* Alive(void* window);
    bool FQuitting = false;
};
