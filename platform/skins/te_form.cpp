/*
 * Builds a caption bar and, with the window's menu bar, places it in a host widget that becomes
 * the main window's menu widget. One event filter watches both the window and the caption. On the
 * window, it refreshes the caption's texts on title, icon and state changes; it also sets resize
 * cursors and starts system resizes within BorderWidth of the edges. On the caption, a left press
 * starts a system move and a double click toggles maximisation. SetActive switches between the
 * frameless skinned look and the caller's plain flags. Roll-up, tray and system-menu commands
 * change the window and then refresh the caption.
 */
#include "platform/skins/te_form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {
// A French and an English text for one caption element; FEnglish picks one, and both are UTF-8
// literals that are decoded with fromUtf8.
struct TCaptionText {
    const char* French;
    const char* English;
};
constexpr TCaptionText SystemMenuText{"Menu système", "System menu"};
constexpr TCaptionText RollUpText{"Enrouler", "Roll up"};
constexpr TCaptionText RollDownText{"Dérouler", "Roll down"};
constexpr TCaptionText TrayText{"Réduire dans la zone de notification", "Send to tray"};
constexpr TCaptionText MinimizeText{"Réduire", "Minimize"};
constexpr TCaptionText MaximizeText{"Agrandir", "Maximize"};
constexpr TCaptionText RestoreText{"Restaurer", "Restore"};
constexpr TCaptionText CloseText{"Fermer", "Close"};

// A change of the window's "skinned" property does not by itself make Qt re-run style-sheet
// selectors. Unpolishing and polishing again makes the QMainWindow[skinned="true"] rule from the
// skin template take effect or stop.
void Repolish(QWidget* widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}
}  // namespace

// The frame is parented to the window, so it is destroyed with it. The caption stays hidden until
// SetActive(true) is called.
TTeForm::TTeForm(QMainWindow* window, QMenuBar* menuBar) : QObject(window), FWindow(window)
{
    FHost = new QWidget(window);
    FHost->setObjectName(QStringLiteral("TeFormHost"));
    auto* host = new QVBoxLayout(FHost);
    host->setContentsMargins(0, 0, 0, 0);
    host->setSpacing(0);

    FCaption = new QWidget(FHost);
    FCaption->setObjectName(QStringLiteral("TeFormCaption"));
    // Makes this plain QWidget paint the #TeFormCaption gradient from the style sheet.
    FCaption->setAttribute(Qt::WA_StyledBackground);
    auto* caption = new QHBoxLayout(FCaption);
    caption->setContentsMargins(4, 2, 4, 2);
    caption->setSpacing(2);
    FSystemMenu = AddButton("TeFormSystemMenu", QString());
    FTitle = new QLabel(FCaption);
    FTitle->setObjectName(QStringLiteral("TeFormTitle"));
    // An Ignored horizontal policy lets a long title shrink to any width instead of widening the
    // window.
    FTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    FRollUp = AddButton("TeFormRollUp", QStringLiteral("▴"));
    FTray = AddButton("TeFormTray", QStringLiteral("⇲"));
    FMinimize = AddButton("TeFormMinimize", QStringLiteral("–"));
    FMaximize = AddButton("TeFormMaximize", QStringLiteral("□"));
    FClose = AddButton("TeFormClose", QStringLiteral("✕"));
    caption->addWidget(FSystemMenu);
    caption->addWidget(FTitle, 1);
    for (QToolButton* b : {FRollUp, FTray, FMinimize, FMaximize, FClose}) caption->addWidget(b);
    connect(FSystemMenu, &QToolButton::clicked, this, &TTeForm::ShowSystemMenu);
    connect(FRollUp, &QToolButton::clicked, this, &TTeForm::RollUp);
    connect(FTray, &QToolButton::clicked, this, &TTeForm::SendToTray);
    connect(FMinimize, &QToolButton::clicked, FWindow, &QWidget::showMinimized);
    connect(FMaximize, &QToolButton::clicked, this, &TTeForm::ToggleMaximized);
    connect(FClose, &QToolButton::clicked, FWindow, &QWidget::close);
    FCaption->hide();
    FCaption->installEventFilter(this);

    // Take the menu bar out of the window's layout first: replacing it would delete it.
    FWindow->layout()->setMenuBar(nullptr);
    host->addWidget(FCaption);
    host->addWidget(menuBar);
    // The host, with the caption above the menu bar, takes the place of the menu widget.
    FWindow->setMenuWidget(FHost);
    FWindow->installEventFilter(this);
    UpdateCaption();
}

// FTrayIcon is a QPointer: it is null if the icon already deleted itself after a click, and
// deleting null does nothing.
TTeForm::~TTeForm()
{
    delete FTrayIcon;
}

QToolButton* TTeForm::AddButton(const char* name, const QString& glyph)
{
    auto* button = new QToolButton(FCaption);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(glyph);
    button->setAutoRaise(true);
    // Tab focus only, so clicking a caption button does not take the focus from the window's
    // editors.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

void TTeForm::SetEnglish(bool english)
{
    FEnglish = english;
    UpdateCaption();
}

// Called after every change that affects the caption: language, roll-up, maximisation, title and
// icon. It sets the glyphs as well as the tooltips and accessible names. Without a window icon,
// the system-menu button shows a text glyph instead.
void TTeForm::UpdateCaption()
{
    auto text = [this](const TCaptionText& t) { return QString::fromUtf8(FEnglish ? t.English : t.French); };
    auto name = [&](QToolButton* button, const TCaptionText& t) {
        button->setToolTip(text(t));
        button->setAccessibleName(text(t));
    };
    const bool maximized = FWindow->isMaximized();
    name(FSystemMenu, SystemMenuText);
    name(FRollUp, FRolledUp ? RollDownText : RollUpText);
    name(FTray, TrayText);
    name(FMinimize, MinimizeText);
    name(FMaximize, maximized ? RestoreText : MaximizeText);
    name(FClose, CloseText);
    FRollUp->setText(FRolledUp ? QStringLiteral("▾") : QStringLiteral("▴"));
    FMaximize->setText(maximized ? QStringLiteral("❐") : QStringLiteral("□"));
    FTitle->setText(FWindow->windowTitle());
    const QIcon icon = FWindow->windowIcon();
    if (icon.isNull()) {
        FSystemMenu->setIcon(QIcon());
        FSystemMenu->setText(QStringLiteral("≡"));
    } else {
        FSystemMenu->setIcon(icon);
        FSystemMenu->setText(QString());
    }
}

// setWindowFlags hides a visible widget, so the window is shown again afterwards. Equal flags
// return early, which avoids a needless hide and show.
void TTeForm::SetWindowFlagsKeepingVisibility(Qt::WindowFlags flags)
{
    if (flags == FWindow->windowFlags()) return;
    const bool shown = FWindow->isVisible();
    FWindow->setWindowFlags(flags);
    if (shown) FWindow->show();
}

void TTeForm::SetActive(bool active, Qt::WindowFlags plainFlags)
{
    // The roll-down button is in the caption that is about to be hidden, so the window is unrolled
    // first.
    if (!active && FRolledUp) RollUp();
    FActive = active;
    SetWindowFlagsKeepingVisibility(active ? Qt::Window | Qt::FramelessWindowHint : plainFlags);
    // The property feeds the skinned QMainWindow selector. The BorderWidth margins below leave a
    // strip of that Frame background around the contents, and this strip is the drawn border.
    FWindow->setProperty("skinned", active);
    FWindow->setAttribute(Qt::WA_StyledBackground, active);
    // Mouse tracking delivers MouseMove events without a pressed button, which the filter needs to
    // set resize cursors.
    FWindow->setMouseTracking(active);
    const int border = active ? BorderWidth : 0;
    FWindow->setContentsMargins(border, border, border, border);
    FCaption->setVisible(active);
    // Clears any resize cursor left from the skinned mode.
    if (!active) FWindow->unsetCursor();
    Repolish(FWindow);
}

void TTeForm::ToggleMaximized()
{
    if (FWindow->isMaximized())
        FWindow->showNormal();
    else
        FWindow->showMaximized();
    UpdateCaption();
}

// Toggles the state. When rolling up, it saves the height and hides the central widget and the
// status bar; it then shrinks the window to the host's height plus the top and bottom borders. For
// example, a host hint of 50 gives 50 + 2 * 4 = 58.
void TTeForm::RollUp()
{
    QWidget* central = FWindow->centralWidget();
    // Only a status bar that is a direct child of the window is found.
    QStatusBar* status = FWindow->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
    FRolledUp = !FRolledUp;
    if (FRolledUp) {
        FUnrolledHeight = FWindow->height();
        if (central) central->hide();
        if (status) status->hide();
        FWindow->layout()->activate();  // drop the minimum height of the hidden parts now
        FWindow->resize(FWindow->width(), FHost->sizeHint().height() + 2 * BorderWidth);
    } else {
        if (central) central->show();
        if (status) status->show();
        // The saved height still holds, because the filter starts no system resize while the
        // window is rolled up.
        FWindow->resize(FWindow->width(), FUnrolledHeight);
    }
    UpdateCaption();
}

// Without a system tray, the window is only minimised.
void TTeForm::SendToTray()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        FWindow->showMinimized();
        return;
    }
    // The icon is created on demand, with the window's icon and title of that moment. After a
    // click it deletes itself, the QPointer becomes null, and the next call creates a fresh icon.
    if (!FTrayIcon) {
        FTrayIcon = new QSystemTrayIcon(FWindow->windowIcon(), this);
        FTrayIcon->setToolTip(FWindow->windowTitle());
        connect(FTrayIcon, &QSystemTrayIcon::activated, this, [this] {
            FWindow->show();
            FWindow->raise();
            FWindow->activateWindow();
            FTrayIcon->deleteLater();
        });
    }
    FTrayIcon->show();
    FWindow->hide();
}

// The menu lives on the stack: exec blocks until an entry is chosen or the menu is dismissed, and
// it opens just below the system-menu button. Restore is enabled only while the window is
// maximised or minimised.
void TTeForm::ShowSystemMenu()
{
    auto text = [this](const TCaptionText& t) { return QString::fromUtf8(FEnglish ? t.English : t.French); };
    QMenu menu(FWindow);
    menu.addAction(text(RestoreText), FWindow, &QWidget::showNormal)
        ->setEnabled(FWindow->isMaximized() || FWindow->isMinimized());
    menu.addAction(text(MinimizeText), FWindow, &QWidget::showMinimized);
    menu.addAction(text(MaximizeText), FWindow, &QWidget::showMaximized)->setEnabled(!FWindow->isMaximized());
    menu.addAction(text(FRolledUp ? RollDownText : RollUpText), this, &TTeForm::RollUp);
    menu.addAction(text(TrayText), this, &TTeForm::SendToTray);
    menu.addSeparator();
    QAction* close = menu.addAction(text(CloseText), FWindow, &QWidget::close);
    close->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    menu.exec(FSystemMenu->mapToGlobal(QPoint(0, FSystemMenu->height())));
}

// Tests the point against a BorderWidth strip along each side; corners combine two edges. In an
// 800-pixel-wide window, x = 2 gives LeftEdge and x = 797 gives RightEdge, since 797 >= 796; the
// point (1, 1) gives LeftEdge | TopEdge.
Qt::Edges TTeForm::EdgesAt(const QPoint& p) const
{
    const int grip = BorderWidth;
    Qt::Edges edges;
    if (p.x() < grip) edges |= Qt::LeftEdge;
    if (p.x() >= FWindow->width() - grip) edges |= Qt::RightEdge;
    if (p.y() < grip) edges |= Qt::TopEdge;
    if (p.y() >= FWindow->height() - grip) edges |= Qt::BottomEdge;
    return edges;
}

bool TTeForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FWindow) {
        switch (event->type()) {
        case QEvent::WindowTitleChange:
        case QEvent::WindowIconChange:
        case QEvent::WindowStateChange: UpdateCaption(); break;
        case QEvent::MouseMove:
            if (FActive) {
                const Qt::Edges edges = EdgesAt(static_cast<QMouseEvent*>(event)->position().toPoint());
                // The corner tests must come before the single-edge tests, because a corner also
                // matches the horizontal test.
                if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
                    FWindow->setCursor(Qt::SizeFDiagCursor);
                else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
                    FWindow->setCursor(Qt::SizeBDiagCursor);
                else if (edges & (Qt::LeftEdge | Qt::RightEdge))
                    FWindow->setCursor(Qt::SizeHorCursor);
                else if (edges)
                    FWindow->setCursor(Qt::SizeVerCursor);
                else
                    FWindow->unsetCursor();
            }
            break;
        case QEvent::MouseButtonPress:
            if (FActive && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                const Qt::Edges edges = EdgesAt(static_cast<QMouseEvent*>(event)->position().toPoint());
                // A press on the border hands the resize to the window system and consumes the
                // event. It does nothing while rolled up or when no native window exists yet.
                if (edges && FWindow->windowHandle() && !FRolledUp) {
                    FWindow->windowHandle()->startSystemResize(edges);
                    return true;
                }
            }
            break;
        default: break;
        }
    } else if (watched == FCaption) {
        // Only events sent to the caption itself reach this branch; clicks on its buttons go to
        // the buttons.
        if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            if (FWindow->windowHandle()) FWindow->windowHandle()->startSystemMove();
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            ToggleMaximized();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
