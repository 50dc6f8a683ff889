#pragma once
// The twelve skins built into the program: each one a palette row turned into a complete Qt
// style sheet by one template, so that every skin covers the same controls (menus, tabs,
// buttons, check boxes, lists, spin box, track bar, progress bar, group boxes, trees, scroll
// bars, status bar, tooltips and the skinned frame's caption).

#include <QColor>
#include <QString>

#include <span>

struct TSkinPalette {
    const char* Name;
    const char* Window;         // background of windows, pages and group boxes
    const char* Text;           // text on Window
    const char* Base;           // background of edits, lists and trees
    const char* BaseText;
    const char* ButtonLight;    // top of the button gradient
    const char* Button;         // bottom of the button gradient
    const char* ButtonText;
    const char* Border;
    const char* Highlight;      // selected items and menu entries
    const char* HighlightText;
    const char* MenuBar;        // menu bar and status bar
    const char* Menu;           // pop-up menus
    const char* MenuText;       // text on MenuBar and Menu
    const char* TitleLight;     // top of the caption gradient of the skinned frame
    const char* Title;          // bottom of the caption gradient
    const char* TitleText;
    const char* Frame;          // border of the skinned frame
    const char* Tab;            // unselected tabs and list headers
    const char* TabText;
    const char* Accent;         // selected tab marker, track bar and progress fill
    int Radius;                 // corner radius of buttons, tabs and boxes, in pixels
};

// The skins in the order the theme switcher lists them.
std::span<const TSkinPalette> Skins();

// The style sheet of one skin.
QString SkinStyleSheet(const TSkinPalette& skin);

// The text/background pairs of a skin that carry text: (text colour, background colour, what).
struct TTextPair {
    QColor Text;
    QColor Background;
    const char* Where;
};
std::vector<TTextPair> TextPairs(const TSkinPalette& skin);

// WCAG contrast ratio of two colours, 1 to 21.
double ContrastRatio(const QColor& a, const QColor& b);

// True when Qt parses the whole sheet; an unparsable sheet would be dropped silently.
// Needs a QApplication.
bool IsValidStyleSheet(const QString& sheet);
