#pragma once
// The translatable texts of the main window: one row per (control, property) with its French
// and English text. A null English text keeps whatever the control shows when switching to
// English.

#include <span>

enum class TTextProperty {
    Caption,      // menu item, menu, label, button, group box, radio group or tab sheet
    Hint,         // a "|" at the end belongs to the text
    Item,         // list or radio item at TTranslation::Item
    TextBrowse,   // the theme switcher's entry that browses for a style-sheet file
    TextNoTheme,  // the theme switcher's entry for no theme
};

struct TTranslation {
    const char* Control;
    TTextProperty Property;
    int Item;
    const char* French;
    const char* English;
};

std::span<const TTranslation> Translations();
