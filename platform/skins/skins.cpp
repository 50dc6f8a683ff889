/*
 * Turns each built-in palette row into a Qt style sheet by plain text substitution into one shared
 * template, and offers the colour checks that go with it. SkinStyleSheet fills every @Field
 * placeholder with a palette colour, a derived disabled colour, a radius or an image path chosen
 * by contrast. TextPairs and ContrastRatio let a caller test the text and background combinations
 * the template uses. IsValidStyleSheet makes Qt parse a sheet and reports whether it complained.
 * The palette table and template are fixed data, so the only state is the flag used during one
 * validation.
 */
#include "platform/skins/skins.h"

#include <QWidget>

#include <cmath>
#include <vector>

namespace {
// Name, Window, Text, Base, BaseText, ButtonLight, Button, ButtonText, Border, Highlight,
// HighlightText, MenuBar, Menu, MenuText, TitleLight, Title, TitleText, Frame, Tab, TabText,
// Accent, Radius. Every text colour keeps a contrast of at least 4.5:1 on its backgrounds.
constexpr TSkinPalette Palettes[] = {
    {"Aqua", "#e8ecf2", "#1a1a1a", "#ffffff", "#111111", "#fdfeff", "#c9def6", "#0b2a4a", "#8aa1bd", "#1c5fc4",
     "#ffffff", "#f4f6f9", "#f9fbfd", "#1a1a1a", "#eef2f7", "#c3ccd9", "#1c2a3a", "#a9b6c8", "#dfe5ee", "#1a2a3c",
     "#3d8ee6", 9},
    {"BeOS", "#d8d8d8", "#000000", "#ffffff", "#000000", "#f2f2f2", "#d0d0d0", "#000000", "#8c8c8c", "#3b5b92",
     "#ffffff", "#e6e6e6", "#eeeeee", "#000000", "#ffe680", "#ffcb00", "#000000", "#7a7a7a", "#c8c8c8", "#000000",
     "#ffcb00", 2},
    {"MacOS", "#dddddd", "#000000", "#ffffff", "#000000", "#f7f7f7", "#d4d4d4", "#000000", "#666666", "#4a4a9c",
     "#ffffff", "#eeeeee", "#f5f5f5", "#000000", "#f2f2f2", "#c9c9c9", "#000000", "#555555", "#cfcfcf", "#000000",
     "#6b6bd6", 3},
    {"Watercolor", "#f1eee6", "#2b2540", "#fffdf8", "#2b2540", "#fbf9f3", "#e7e1d4", "#2b2540", "#b5aa94", "#5b4f96",
     "#ffffff", "#ebe6da", "#fbf9f4", "#2b2540", "#e7e2f1", "#c9bfe0", "#2b2540", "#a89cc8", "#e4ddcd", "#2b2540",
     "#8a7fc0", 6},
    {"Swing", "#eeeeee", "#333333", "#ffffff", "#333333", "#ffffff", "#d5e1ee", "#1f2d40", "#7a8a99", "#4a6aa8",
     "#ffffff", "#e7ecf3", "#f6f8fb", "#333333", "#dce6f2", "#b8cfe5", "#1f2d40", "#7a8a99", "#dde6f0", "#333333",
     "#6382bf", 3},
    {"Luna blue", "#ece9d8", "#000000", "#ffffff", "#000000", "#ffffff", "#e3e3db", "#000000", "#003c74", "#316ac5",
     "#ffffff", "#f1efe2", "#ffffff", "#000000", "#2372e8", "#0054d9", "#ffffff", "#0831d9", "#f7f7f2", "#000000",
     "#ffc73c", 4},
    {"Luna metal", "#e0dfe3", "#000000", "#ffffff", "#000000", "#ffffff", "#d8d8e0", "#000000", "#767690", "#5a6480",
     "#ffffff", "#ebeaee", "#ffffff", "#000000", "#f0f0f5", "#b5b5c8", "#000000", "#8a8aa3", "#eeeef2", "#000000",
     "#e8b23c", 4},
    {"Luna Stead", "#ece9d8", "#000000", "#ffffff", "#000000", "#fcfcf4", "#e2e4cc", "#000000", "#677a44", "#5a7a2a",
     "#ffffff", "#f1efe2", "#ffffff", "#000000", "#5f7d35", "#4f6b25", "#ffffff", "#5e7a34", "#f4f3e8", "#000000",
     "#d9a23a", 4},
    {"Plex", "#34373b", "#eeeeee", "#25282b", "#f0f0f0", "#4a4e54", "#3c4046", "#f2f2f2", "#5b6068", "#e5a00d",
     "#111111", "#2b2e31", "#2b2e31", "#eeeeee", "#2b2e31", "#1f2225", "#f5f5f5", "#16181a", "#3c4046", "#e0e0e0",
     "#e5a00d", 3},
    {"ProfSkin", "#f3f4f6", "#1d232b", "#ffffff", "#1d232b", "#ffffff", "#e6e9ee", "#1d232b", "#9aa4b1", "#2d6cb5",
     "#ffffff", "#e9ecf0", "#ffffff", "#1d232b", "#3a4f66", "#2d3e50", "#ffffff", "#2d3e50", "#e3e7ec", "#1d232b",
     "#2d6cb5", 2},
    {"QNX", "#d6d6d6", "#000000", "#f8f8f8", "#000000", "#f0f0f0", "#c6c6c6", "#000000", "#7c7c7c", "#24427a",
     "#ffffff", "#cdcdcd", "#e8e8e8", "#000000", "#3a5a94", "#1d3566", "#ffffff", "#4d4d4d", "#c2c2c2", "#000000",
     "#f0c419", 2},
    {"KDE", "#efefef", "#000000", "#ffffff", "#000000", "#fdfdfd", "#e2e2e2", "#000000", "#9a9a9a", "#2c5fa8",
     "#ffffff", "#e8e8e8", "#fafafa", "#000000", "#4d77b5", "#3a67a6", "#ffffff", "#3a67a6", "#dcdcdc", "#000000",
     "#4a86d4", 4},
};

// One template for every skin; @Field is replaced by the palette's colour. Sub-controls that
// are not styled here (check marks, combo arrows) are drawn by the base style in these colours.
constexpr const char* Template = R"(
QWidget { background-color: @Window; color: @Text; selection-background-color: @Highlight; selection-color: @HighlightText; }
QWidget:disabled { color: @Disabled; }
QLabel, QCheckBox, QRadioButton { background: transparent; }
QCheckBox, QRadioButton { spacing: 6px; }
QCheckBox::indicator, QRadioButton::indicator { width: 13px; height: 13px; border: 1px solid @Border; background-color: @Base; }
QCheckBox::indicator { border-radius: 2px; }
QRadioButton::indicator { border-radius: 7px; }
QCheckBox::indicator:hover, QRadioButton::indicator:hover, QCheckBox:focus::indicator, QRadioButton:focus::indicator { border-color: @Highlight; }
QCheckBox::indicator:checked { background-color: @Highlight; border-color: @Highlight; image: url(@CheckMark); }
QRadioButton::indicator:checked { background-color: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5,
  stop:0 @Highlight, stop:0.5 @Highlight, stop:0.6 @Base, stop:1 @Base); }
QCheckBox::indicator:disabled, QRadioButton::indicator:disabled { border-color: @Disabled; }
QMainWindow[skinned="true"] { background-color: @Frame; }
QMenuBar { background-color: @MenuBar; color: @MenuText; border-bottom: 1px solid @Border; }
QMenuBar::item { background: transparent; padding: 3px 8px; border-radius: @SmallRadiuspx; }
QMenuBar::item:selected { background-color: @Highlight; color: @HighlightText; }
QMenuBar::item:disabled { color: @Disabled; }
QMenu { background-color: @Menu; color: @MenuText; border: 1px solid @Border; padding: 3px; }
QMenu::item { padding: 4px 22px 4px 26px; border-radius: @SmallRadiuspx; }
QMenu::item:selected { background-color: @Highlight; color: @HighlightText; }
QMenu::item:disabled { color: @Disabled; }
QMenu::separator { height: 1px; background-color: @Border; margin: 3px 6px; }
QTabWidget::pane { border: 1px solid @Border; background-color: @Window; top: -1px; }
QTabBar::tab { background-color: @Tab; color: @TabText; border: 1px solid @Border; border-bottom: none;
  border-top-left-radius: @SmallRadiuspx; border-top-right-radius: @SmallRadiuspx; padding: 4px 10px; margin-right: 2px; }
QTabBar::tab:!selected { margin-top: 2px; }
QTabBar::tab:hover:!selected { background-color: @ButtonLight; }
QTabBar::tab:selected { background-color: @Window; color: @Text; border-top: 3px solid @Accent; }
QTabBar::tab:focus { text-decoration: underline; }
QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @ButtonLight, stop:1 @Button);
  color: @ButtonText; border: 1px solid @Border; border-radius: @Radiuspx; padding: 4px 10px; }
QPushButton:hover { border-color: @Accent; }
QPushButton:focus { border: 2px solid @Highlight; }
QPushButton:pressed { background: @Button; }
QPushButton:disabled { background: @Window; color: @Disabled; }
QToolButton { background: transparent; color: @Text; border: 1px solid transparent; border-radius: @SmallRadiuspx; padding: 2px; }
QToolButton:hover { background-color: @ButtonLight; border-color: @Border; }
QToolButton:checked, QToolButton:pressed { background-color: @Button; color: @ButtonText; border-color: @Border; }
QToolButton:focus { border-color: @Highlight; }
QGroupBox { border: 1px solid @Border; border-radius: @SmallRadiuspx; margin-top: 1.2em; padding-top: 3px; }
QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 8px; padding: 0 3px; color: @Text; }
QLineEdit, QComboBox, QAbstractSpinBox { background-color: @Base; color: @BaseText; border: 1px solid @Border;
  border-radius: @SmallRadiuspx; padding: 2px 4px; }
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 16px; border: none; }
QComboBox::down-arrow { image: url(@Arrow); width: 10px; height: 6px; }
QComboBox::down-arrow:disabled { image: none; }
QLineEdit:focus, QComboBox:focus, QAbstractSpinBox:focus { border-color: @Highlight; }
QComboBox QAbstractItemView { background-color: @Base; color: @BaseText; border: 1px solid @Border;
  selection-background-color: @Highlight; selection-color: @HighlightText; }
QAbstractScrollArea { border: 1px solid @Border; }
QTreeView, QListView, QTableView { background-color: @Base; color: @BaseText; alternate-background-color: @Window; }
QTreeView::item:selected, QListView::item:selected { background-color: @Highlight; color: @HighlightText; }
QHeaderView::section { background-color: @Tab; color: @TabText; border: none; border-right: 1px solid @Border;
  border-bottom: 1px solid @Border; padding: 3px 6px; }
QScrollBar:vertical { background-color: @Window; width: 14px; margin: 0; }
QScrollBar:horizontal { background-color: @Window; height: 14px; margin: 0; }
QScrollBar::handle { background-color: @Button; border: 1px solid @Border; border-radius: 4px; margin: 2px; }
QScrollBar::handle:hover { background-color: @ButtonLight; }
QScrollBar::handle:vertical { min-height: 24px; }
QScrollBar::handle:horizontal { min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QSlider { background: transparent; }
QSlider::groove:horizontal { height: 6px; background-color: @Base; border: 1px solid @Border; border-radius: 3px; }
QSlider::sub-page:horizontal { background-color: @Accent; border: 1px solid @Border; border-radius: 3px; }
QSlider::handle:horizontal { width: 14px; margin: -5px 0; border: 1px solid @Border; border-radius: 7px;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @ButtonLight, stop:1 @Button); }
QSlider::handle:horizontal:focus { border-color: @Highlight; }
QProgressBar { background-color: @Base; color: @BaseText; border: 1px solid @Border; border-radius: 3px; text-align: center; }
QProgressBar::chunk { background-color: @Accent; border-radius: 2px; }
QStatusBar { background-color: @MenuBar; color: @MenuText; border-top: 1px solid @Border; }
QStatusBar QLabel { color: @MenuText; }
QToolTip { background-color: @Base; color: @BaseText; border: 1px solid @Border; padding: 3px; }
QWidget#TeFormHost { background-color: @MenuBar; }
QWidget#TeFormCaption { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @TitleLight, stop:1 @Title);
  border-bottom: 1px solid @Frame; }
QWidget#TeFormCaption QLabel { color: @TitleText; font-weight: bold; }
QWidget#TeFormCaption QToolButton { color: @TitleText; background: transparent; border: 1px solid transparent;
  border-radius: 3px; min-width: 20px; min-height: 18px; font-weight: bold; }
QWidget#TeFormCaption QToolButton:hover, QWidget#TeFormCaption QToolButton:focus { border-color: @TitleText; }
QWidget#TeFormCaption QToolButton#TeFormClose:hover { background-color: #c42b1c; color: #ffffff; }
)";

// Converts one sRGB channel in 0..1 to linear light, as the WCAG relative-luminance definition
// does: a straight line up to the 0.03928 threshold and a 2.4 power curve above it. Both ends map
// to themselves: 0 gives 0, and 1 gives (1.055 / 1.055)^2.4 = 1.
double Linear(double channel)
{
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c)
{
    return 0.2126 * Linear(c.redF()) + 0.7152 * Linear(c.greenF()) + 0.0722 * Linear(c.blueF());
}

// Disabled text: halfway between the text and its background, readable but plainly inactive.
QString DisabledColour(const TSkinPalette& skin)
{
    const QColor text(QLatin1String(skin.Text));
    const QColor window(QLatin1String(skin.Window));
    // Each channel is the integer mean, truncated: text 0 with window 216 gives 108, and text 0
    // with window 255 gives 127. name() yields the #rrggbb form, the same form as the palette
    // strings that replace the other placeholders.
    return QColor((text.red() + window.red()) / 2, (text.green() + window.green()) / 2,
                  (text.blue() + window.blue()) / 2)
        .name();
}
}  // namespace

// The span views the static table, so it stays valid for the whole run and lists the skins in
// table order.
std::span<const TSkinPalette> Skins()
{
    return Palettes;
}

// Each entry below is replaced everywhere in a copy of the template, in the order listed; no
// palette colour is checked or altered on the way.
QString SkinStyleSheet(const TSkinPalette& skin)
{
    // No value contains '@', so text put in by one entry can never be matched by a later one. The
    // template writes radii as @SmallRadiuspx, which becomes "4px" once the name is replaced.
    // @SmallRadius caps the radius at 4: 9 gives 4, and 2 stays 2. @Arrow and @CheckMark choose an
    // image by how close a text colour is to white. For example, #ffffff against white has a ratio
    // of 1, below 2, so it takes the light file; #000000 has 21 and takes the dark one.
    const std::pair<const char*, QString> fields[] = {
        // Longer names first: "@ButtonLight" must not be taken for "@Button".
        {"@ButtonLight", skin.ButtonLight}, {"@ButtonText", skin.ButtonText},
        {"@Button", skin.Button}, {"@HighlightText", skin.HighlightText},
        {"@Highlight", skin.Highlight}, {"@BaseText", skin.BaseText},
        {"@Base", skin.Base}, {"@MenuBar", skin.MenuBar},
        {"@MenuText", skin.MenuText}, {"@Menu", skin.Menu},
        {"@TitleLight", skin.TitleLight}, {"@TitleText", skin.TitleText},
        {"@Title", skin.Title}, {"@TabText", skin.TabText},
        {"@Tab", skin.Tab}, {"@Text", skin.Text},
        {"@Window", skin.Window}, {"@Border", skin.Border},
        {"@Frame", skin.Frame}, {"@Accent", skin.Accent},
        {"@Disabled", DisabledColour(skin)}, {"@SmallRadius", QString::number(std::min(skin.Radius, 4))},
        {"@Radius", QString::number(skin.Radius)},
        {"@Arrow", ContrastRatio(QColor(QLatin1String(skin.BaseText)), Qt::white) < 2
                       ? QStringLiteral(":/skins/arrow_light.svg")
                       : QStringLiteral(":/skins/arrow_dark.svg")},
        {"@CheckMark", ContrastRatio(QColor(QLatin1String(skin.HighlightText)), Qt::white) < 2
                           ? QStringLiteral(":/skins/check_light.svg")
                           : QStringLiteral(":/skins/check_dark.svg")},
    };
    QString sheet = QString::fromLatin1(Template);
    // QString::replace changes every occurrence, so a name must come after each longer name that
    // begins with it. Besides the button names, @MenuBar and @MenuText precede @Menu, @TitleLight
    // and @TitleText precede @Title, @TabText precedes @Tab, and @BaseText precedes @Base. A
    // placeholder with no entry stays in the sheet as literal text.
    for (const auto& [field, value] : fields) sheet.replace(QLatin1String(field), value);
    return sheet;
}

// Lists the combinations the template draws text in, so that a caller can test each one with
// ContrastRatio. The derived disabled colour and the arrow and check-mark images are not among
// them. The last pair follows the template's hover rule: an unselected tab under the pointer takes
// the ButtonLight background but keeps TabText.
std::vector<TTextPair> TextPairs(const TSkinPalette& skin)
{
    // Each palette string is parsed anew into a QColor. The Where texts are string literals, so
    // they live for the whole run.
    auto c = [](const char* name) { return QColor(QLatin1String(name)); };
    return {
        {c(skin.Text), c(skin.Window), "text on windows"},
        {c(skin.Text), c(skin.Base), "group titles over lists"},
        {c(skin.BaseText), c(skin.Base), "edits and lists"},
        {c(skin.ButtonText), c(skin.ButtonLight), "button top"},
        {c(skin.ButtonText), c(skin.Button), "button bottom"},
        {c(skin.HighlightText), c(skin.Highlight), "selection"},
        {c(skin.MenuText), c(skin.MenuBar), "menu bar and status bar"},
        {c(skin.MenuText), c(skin.Menu), "pop-up menus"},
        {c(skin.TitleText), c(skin.TitleLight), "caption top"},
        {c(skin.TitleText), c(skin.Title), "caption bottom"},
        {c(skin.TabText), c(skin.Tab), "tabs"},
        {c(skin.TabText), c(skin.ButtonLight), "tab under the pointer"},
    };
}

// The result does not depend on argument order, because the larger luminance always goes on top.
// The 0.05 added to both sides keeps the quotient finite for black: white on black gives (1 +
// 0.05) / (0 + 0.05) = 21, and equal colours give 1.
double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Installs a process-wide message handler for one styling pass and watches it for Qt's parse
// warning.
bool IsValidStyleSheet(const QString& sheet)
{
    // Qt reports a parse failure only as a warning; catch it while styling a probe.
    static thread_local bool failed = false;
    // A lambda must not capture anything to convert to the QtMessageHandler function pointer, so
    // the result travels through this static flag. Resetting the flag here keeps one failed call
    // from carrying over to the next.
    failed = false;
    // While this handler is installed, it takes every message, not only the parse warning, and
    // passes none on to the previous handler.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) {
            if (message.contains(QLatin1String("Could not parse"))) failed = true;
        });
    {
        // The probe lives only in this block, so it is destroyed before the previous handler comes
        // back. ensurePolished makes Qt apply, and so parse, the sheet now rather than at the
        // first show.
        QWidget probe;
        probe.setStyleSheet(sheet);
        probe.ensurePolished();
    }
    // Until this line runs, the lambda keeps receiving the program's other messages as well.
    qInstallMessageHandler(previous);
    return !failed;
}
