#pragma once
// TTeForm: the skinned frame of a main window. While active, the window is frameless and the
// frame draws its own caption above the menu bar (system menu, title, roll-up, tray, minimise,
// maximise and close buttons) and a border in the skin's colours; the caption moves the window
// and the border resizes it through the window system. While inactive the window has the
// desktop's frame and the caption is hidden.
//
// The frame takes the window's menu bar into its own menu widget once, at construction; the
// menu bar stays the same object.

#include <QObject>
#include <QPointer>

class QLabel;
class QMainWindow;
class QMenu;
class QMenuBar;
class QSystemTrayIcon;
class QToolButton;
class QWidget;

class TTeForm : public QObject {
    Q_OBJECT
public:
    TTeForm(QMainWindow* window, QMenuBar* menuBar);
    ~TTeForm() override;

    bool Active() const { return FActive; }
    // Switches the skinned frame on or off; the caller chooses the window flags of the plain
    // frame (given as plainFlags) for when it is off.
    void SetActive(bool active, Qt::WindowFlags plainFlags);
    bool RolledUp() const { return FRolledUp; }
    // Names of the caption buttons for screen readers and tooltips.
    void SetEnglish(bool english);

    QWidget* Caption() const { return FCaption; }
    // Width of the border drawn while active.
    static constexpr int BorderWidth = 4;

    // The caption's commands, as its buttons run them.
    void RollUp();
    void SendToTray();
    void ToggleMaximized();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* AddButton(const char* name, const QString& glyph);
    void ShowSystemMenu();
    void UpdateCaption();
    Qt::Edges EdgesAt(const QPoint& position) const;
    void SetWindowFlagsKeepingVisibility(Qt::WindowFlags flags);

    QMainWindow* FWindow;
    QWidget* FHost;
    QWidget* FCaption;
    QLabel* FTitle;
    QToolButton* FSystemMenu;
    QToolButton* FRollUp;
    QToolButton* FTray;
    QToolButton* FMinimize;
    QToolButton* FMaximize;
    QToolButton* FClose;
    QPointer<QSystemTrayIcon> FTrayIcon;
    bool FActive = false;
    bool FRolledUp = false;
    bool FEnglish = false;
    int FUnrolledHeight = 0;
};
