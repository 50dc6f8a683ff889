/*
 * Tests the help commands with a fresh TForm1 and a TShellRecorder that records the paths passed
 * to the shell. The help page is chosen by the form's language and read from the program's folder.
 * The web command opens an https address. A missing page shows an error instead of a shell
 * request. Each page must name every menu action and push button caption shown in its language.
 */
#include "tests/harness/gui_test.h"

#include "platform/controls/radio_group.h"
#include "platform/shell/shell_open.h"
#include "prefs/language.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>

namespace {
// Path of a file in the program's own folder.
QString PagePath(const char* name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(name));
}

// Moves a file aside for the life of the object.
class TMovedAside {
public:
    // The file is renamed in the constructor and renamed back in the destructor, so it returns
    // even when the test fails.
    explicit TMovedAside(const QString& path) : FPath(path) { EXPECT_TRUE(QFile::rename(FPath, FPath + ".aside")); }
    ~TMovedAside() { QFile::rename(FPath + ".aside", FPath); }

private:
    QString FPath;
};
}  // namespace

class HelpTest : public TGuiTest {};

TEST_F(HelpTest, HelpOpensThePageOfTheLanguageAndWebOpensTheSite)
{
    auto form = CreateForm();
    TShellRecorder shell;
    Call(*form, &TForm1::Aide1_oldClick);
    form->langage->Button(1)->click();
    Call(*form, &TForm1::Aide1_oldClick);
    Call(*form, &TForm1::webClick);
    // Expects requests in call order: the French page, the English page after switching language,
    // then the site.
    ASSERT_EQ(shell.Requests().size(), 3);
    EXPECT_EQ(shell.Requests()[0], PagePath("Numerak_fr.html"));
    EXPECT_EQ(shell.Requests()[1], PagePath("Numerak_en.html"));
    EXPECT_TRUE(shell.Requests()[2].startsWith(QStringLiteral("https://"))) << shell.Requests()[2].toStdString();
}

TEST_F(HelpTest, MissingPageIsReportedInsteadOfOpened)
{
    auto form = CreateForm();
    TShellRecorder shell;
    TMovedAside aside(PagePath("Numerak_fr.html"));
    Script().AcceptError();
    Call(*form, &TForm1::Aide1_oldClick);
    EXPECT_TRUE(shell.Requests().isEmpty());
    ASSERT_FALSE(Script().ShownTexts().isEmpty());
    EXPECT_EQ(Script().ShownTexts().last(),
              QStringLiteral("Le fichier d'aide %1 est introuvable.").arg(PagePath("Numerak_fr.html")));
}

// Each page names every menu command and action button as the window shows it in its language.
TEST_F(HelpTest, PagesDescribeEveryCommandInTheirLanguage)
{
    auto form = CreateForm();
    for (const bool english : {false, true}) {
        QFile file(PagePath(english ? "Numerak_en.html" : "Numerak_fr.html"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // simplified() collapses whitespace, so captions broken across lines in the HTML still
        // match.
        const QString page = QString::fromUtf8(file.readAll()).simplified();
        for (const TTranslation& row : Translations()) {
            if (row.Property != TTextProperty::Caption) continue;
            const QObject* control = form->findChild<QObject*>(QString::fromLatin1(row.Control));
            if (!qobject_cast<const QAction*>(control) && !qobject_cast<const QPushButton*>(control)) continue;
            // A row with no English text falls back to the French one. The '&' accelerator marks
            // are removed, and the caption is HTML-escaped before the search.
            const QString caption =
                QString::fromUtf8(english && row.English ? row.English : row.French).remove(QLatin1Char('&'));
            EXPECT_TRUE(page.contains(caption.toHtmlEscaped())) << (english ? "en: " : "fr: ") << caption.toStdString();
        }
    }
}
