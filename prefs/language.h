#pragma once
// The language of the window: the setting, the texts of the translation table on their
// controls, and Qt's own texts (standard buttons and dialogs) in the same language.

#include "prefs/language_table.h"

#include <QString>

class TForm1;

// Item 0 of the language group is French; any other index selects English.
bool IsEnglish(const TForm1& form);

// The text a row addresses, as the control shows it now. Throws std::logic_error when the
// control does not exist or cannot carry that property.
QString ControlText(const TForm1& form, const TTranslation& row);
void SetControlText(TForm1& form, const TTranslation& row, const QString& text);

// Installs Qt's French catalogue for French and removes it for English (Qt's own language).
// False when the catalogue is not installed; Qt's texts then stay English.
bool UseQtTranslations(bool english);
