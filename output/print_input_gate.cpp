/*
 * While it exists, sees every event in the application and drops user input aimed at widgets of
 * one window, letting Esc key events through. Input to other top-level windows is left alone.
 */
#include "output/print_input_gate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {
bool IsEscape(QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride: return static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    default: return false;
    }
}

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::Close: return true;
    default: return false;
    }
}
}  // namespace

TPrintInputGate::TPrintInputGate(QWidget* window) : FWindow(window)
{
    // Installed on the application rather than the window, so input for any child widget reaches
    // eventFilter first.
    qApp->installEventFilter(this);
}

TPrintInputGate::~TPrintInputGate()
{
    qApp->removeEventFilter(this);
}

bool TPrintInputGate::eventFilter(QObject* watched, QEvent* event)
{
    // Menu shortcuts reach their actions, which are not widgets.
    if (event->type() == QEvent::Shortcut) return true;
    // Events for non-widgets and for other top-level windows pass unchanged.
    if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != FWindow) return false;
    // Esc passes so that FormKeyDown can still cancel the loop. Close is in the input list, so the
    // window cannot be closed meanwhile.
    if (!IsUserInput(event->type()) || IsEscape(event)) return false;
    event->ignore();
    return true;
}
