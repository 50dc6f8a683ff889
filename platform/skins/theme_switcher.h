#pragma once
// TThemeSwitcher: the theme list and the style sheet in force. The list holds the no-theme
// entry, the built-in skins in order, and the entry that browses for a style-sheet file of the
// user's. The sheet applies to the whole application, so that dialogs wear the skin too; it is
// removed again when the switcher goes.

#include <QObject>
#include <QString>

class QComboBox;

class TThemeSwitcher : public QObject {
    Q_OBJECT
public:
    static constexpr int NoTheme = 0;
    // Fills the list, keeping its selection when it has one.
    TThemeSwitcher(QComboBox* list, QObject* parent);
    ~TThemeSwitcher() override;

    int BrowseIndex() const;
    // The entry whose sheet is in force.
    int AppliedIndex() const { return FApplied; }
    // Puts the sheet of the list's current entry in force: a built-in skin, the file loaded
    // last for the browse entry (none until one is loaded), or no sheet.
    void Apply();
    // Reads a style-sheet file for the browse entry. Throws std::runtime_error with the
    // message for the user when the file cannot be read, is too large or does not parse; the
    // sheet loaded before stays.
    void LoadStyleSheetFile(const QString& path, bool english);
    // The largest file taken as a style sheet.
    static constexpr qint64 MaximumFileSize = 1 << 20;

private:
    QComboBox* FList;
    QString FUserSheet;
    int FApplied = NoTheme;
    bool FOwnsSheet = false;
};
