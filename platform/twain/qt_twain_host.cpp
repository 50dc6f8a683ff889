/*
 * Implements the TWAIN host's window calls with Qt widgets, where each void* token is a QWidget
 * pointer that is checked against the live top-level windows before use. An application-wide event
 * filter notes the quit event. ProcessEvents runs short nested event loops and reports false once
 * a quit has been seen, which lets the caller's modal loop end. DisableOtherWindows returns
 * exactly the windows it turned off, so the caller can enable those again.
 */
#include "platform/twain/qt_twain_host.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

namespace {
// How long one turn of the modal loop waits for events before polling the source again.
constexpr int kLoopTurnMs = 10;
}  // namespace

TQtTwainHost::TQtTwainHost()
{
    // The program's quit request must end the modal loop; it is noted on its way, not consumed.
    if (qApp) qApp->installEventFilter(this);
}

TQtTwainHost::~TQtTwainHost()
{
    if (qApp) qApp->removeEventFilter(this);
}

bool TQtTwainHost::eventFilter(QObject* watched, QEvent* event)
{
    // Returning false lets the quit event still reach the application; only the flag is recorded.
    if (watched == qApp && event->type() == QEvent::Quit) FQuitting = true;
    return false;
}

QWidget* TQtTwainHost::Alive(void* window)
{
    // Only top-level widgets match, so a token for a child widget or for a window that has been
    // deleted gives null, and the callers then do nothing.
    if (!window) return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w == window) return w;
    return nullptr;
}

void* TQtTwainHost::CreateProxyWindow(void* parentWindow)
{
    // A parent token that no longer exists gives a proxy with no parent.
    auto* proxy = new QWidget(Alive(parentWindow), Qt::Window | Qt::FramelessWindowHint);
    proxy->setWindowTitle(QStringLiteral("Acquire Proxy"));
    proxy->setAttribute(Qt::WA_DontShowOnScreen);
    QCoreApplication::processEvents();
    return proxy;
}

void TQtTwainHost::DestroyProxyWindow(void* proxy) { delete Alive(proxy); }

void TQtTwainHost::SetWindowEnabled(void* window, bool enabled)
{
    if (QWidget* w = Alive(window)) w->setEnabled(enabled);
}

void* TQtTwainHost::ActiveWindow() { return QApplication::activeWindow(); }

void TQtTwainHost::ActivateWindow(void* window)
{
    if (QWidget* w = Alive(window)) w->activateWindow();
}

std::vector<void*> TQtTwainHost::DisableOtherWindows(void* proxy)
{
    std::vector<void*> disabled;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // The proxy, hidden windows and windows that are already disabled are skipped, so the
        // returned list holds only the windows this call disabled.
        if (w == proxy || !w->isVisible() || !w->isEnabled()) continue;
        w->setEnabled(false);
        disabled.push_back(w);
    }
    return disabled;
}

void TQtTwainHost::FocusWindow(void* window)
{
    if (QWidget* w = Alive(window)) {
        w->activateWindow();
        w->setFocus();
    }
}

bool TQtTwainHost::ProcessEvents()
{
    // Once quit has been seen, no further turn is run.
    if (FQuitting) return false;
    QEventLoop turn;
    // The timer ends the nested loop after at most kLoopTurnMs, and the caller then polls the
    // driver.
    QTimer::singleShot(kLoopTurnMs, &turn, &QEventLoop::quit);
    turn.exec();
    // A quit event that arrives during the turn makes this turn report false as well.
    return !FQuitting;
}

void TQtTwainHost::FlushEvents() { QCoreApplication::processEvents(); }
