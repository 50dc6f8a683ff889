/*
 * Keeps a combo box of themes and the application-wide style sheet in step. The constructor fills
 * the list with the no-theme entry at index 0, one entry per built-in skin in Skins() order, and
 * the browse entry last. Apply maps the current index to a sheet: Skins()[index - 1] for a skin,
 * the file text stored by LoadStyleSheetFile for the browse entry, or no sheet. The switcher notes
 * whether the sheet in force is one it set, and the destructor clears the application sheet only
 * in that case.
 */
#include "platform/skins/theme_switcher.h"

#include "platform/skins/skins.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>

#include <stdexcept>

TThemeSwitcher::TThemeSwitcher(QComboBox* list, QObject* parent) : QObject(parent), FList(list)
{
    // An empty list reports -1, which is raised to NoTheme here; the upper clamp below limits it
    // to the browse entry, so with 3 skins an old index of 7 becomes 4.
    const int selected = std::max(list->currentIndex(), NoTheme);
    list->clear();
    list->addItem(QStringLiteral("Pas de thème"));
    for (const TSkinPalette& skin : Skins()) list->addItem(QString::fromUtf8(skin.Name));
    list->addItem(QStringLiteral("Autre..."));
    list->setCurrentIndex(std::min(selected, BrowseIndex()));
}

TThemeSwitcher::~TThemeSwitcher()
{
    // Only a non-empty sheet set by Apply is cleared, so a switcher left on no theme does not
    // touch the application sheet.
    if (FOwnsSheet) qApp->setStyleSheet(QString());
}

int TThemeSwitcher::BrowseIndex() const
{
    return FList->count() - 1;
}

void TThemeSwitcher::Apply()
{
    const int index = FList->currentIndex();
    QString sheet;
    // The browse entry is tested first; indices from 1 to the skin count pick a skin, and anything
    // else leaves the sheet empty, which means no theme.
    if (index == BrowseIndex())
        sheet = FUserSheet;
    else if (index > NoTheme && index <= static_cast<int>(Skins().size()))
        sheet = SkinStyleSheet(Skins()[static_cast<std::size_t>(index - 1)]);
    FApplied = index;
    // An identical sheet is not set again, which spares the restyling of every widget; FOwnsSheet
    // keeps its earlier value in that case.
    if (qApp->styleSheet() == sheet) return;
    qApp->setStyleSheet(sheet);
    FOwnsSheet = !sheet.isEmpty();
}

void TThemeSwitcher::LoadStyleSheetFile(const QString& path, bool english)
{
    auto fail = [&](const char* french, const char* inEnglish) {
        // The message is chosen by language and has the path put in place of %1 before it is
        // thrown.
        throw std::runtime_error(QString::fromUtf8(english ? inEnglish : french).arg(path).toStdString());
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail("Impossible de lire le thème %1.", "Cannot read the theme %1.");
    // The size is checked before reading, so an oversized file is refused without being loaded.
    if (file.size() > MaximumFileSize)
        fail("Le thème %1 est trop grand pour une feuille de style.", "The theme %1 is too large for a style sheet.");
    // At most one byte over the limit is read, so a file that grew after the size check still
    // cannot take more memory than that.
    const QByteArray bytes = file.read(MaximumFileSize + 1);
    if (file.error() != QFileDevice::NoError) fail("Impossible de lire le thème %1.", "Cannot read the theme %1.");
    const QString sheet = QString::fromUtf8(bytes);
    if (bytes.contains('\0') || !IsValidStyleSheet(sheet))
        fail("Le fichier %1 n'est pas une feuille de style valide.", "The file %1 is not a valid style sheet.");
    // The stored sheet changes only after every check has passed, and it does not come into force
    // until Apply runs with the browse entry selected.
    FUserSheet = sheet;
}
