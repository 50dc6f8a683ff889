#pragma once
// The texts of the image processor's dialogs in the program's two languages; French is the
// interface's default.

#include <QString>

enum TDialogLanguage { dlFrench, dlEnglish };

struct TDialogText {
    const char* French;
    const char* English;
    QString In(TDialogLanguage language) const { return QString::fromUtf8(language == dlEnglish ? English : French); }
};
