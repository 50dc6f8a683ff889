// Help pages and the product's web page, opened with the desktop's browser.

#include "app/main_form.h"

#include "platform/shell/shell_open.h"
#include "prefs/language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace {
const QString ProductWebPage = QStringLiteral("https://numerak.org/");

[[noreturn]] void Fail(bool english, const char* french, const char* inEnglish, const QString& what)
{
    throw std::runtime_error(QString::fromUtf8(english ? inEnglish : french).arg(what).toStdString());
}
}  // namespace

void TForm1::Aide1_oldClick()
{
    const bool english = IsEnglish(*this);
    const QString path = QDir(QCoreApplication::applicationDirPath())
                             .filePath(english ? QStringLiteral("Numerak_en.html") : QStringLiteral("Numerak_fr.html"));
    // The desktop would fail silently on a missing page; say which file is missing.
    if (!QFileInfo(path).isFile())
        Fail(english, "Le fichier d'aide %1 est introuvable.", "The help file %1 is missing.", path);
    if (!ShellOpen(path)) Fail(english, "Aucun navigateur n'a pu ouvrir %1.", "No browser could open %1.", path);
}

void TForm1::webClick()
{
    const bool english = IsEnglish(*this);
    if (!ShellOpen(ProductWebPage))
        Fail(english, "Aucun navigateur n'a pu ouvrir %1.", "No browser could open %1.", ProductWebPage);
}
