/*
 * Checks that picking English or French in the language radio group rewrites every control text
 * listed in the translation table, in both directions. It also covers texts that stay French, a
 * stored language applied at start-up, and captions of documents opened before a switch. It checks
 * Qt's own dialog button texts and that a bad table row raises an error. The helpers click a
 * language as a user would, pick the expected text of a table row, and read the standard button
 * texts from a new message box. Every test creates its form first and only then switches the
 * language, since the switch acts on that form.
 */
#include "tests/harness/gui_test.h"

#include "platform/controls/radio_group.h"
#include "prefs/language.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QSlider>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

namespace {
// Clicks an item of the language group as the user does.
void ChooseLanguage(TForm1& form, int item)
{
    // click() fires the button's signals as a mouse click does, so the form's language switch runs
    // by its normal route rather than by a bare index change.
    form.langage->Button(item)->click();
}

// A row without English text falls back to French, so such rows must read the same in both
// languages; for example, english true with a null English gives row.French.
QString Expected(const TTranslation& row, bool english)
{
    return QString::fromUtf8(english && row.English ? row.English : row.French);
}

QStringList StandardButtonTexts()
{
    // A fresh box is built on each call, so its texts come from whatever Qt translation is
    // installed at that moment. The list is always in the order Yes, No, Cancel.
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    return {box.button(QMessageBox::Yes)->text(), box.button(QMessageBox::No)->text(),
            box.button(QMessageBox::Cancel)->text()};
}
}  // namespace

class LanguageTest : public TGuiTest {};

TEST_F(LanguageTest, EveryRowSwitchesToEnglishAndBack)
{
    auto form = CreateForm();
    // The passes go French, English, French, so a text that is set on the way to English but never
    // restored is caught on the third pass.
    for (const bool english : {false, true, false}) {
        ChooseLanguage(*form, english ? 1 : 0);
        // Every row is read back through ControlText, and a failure names the control, the
        // property as a number and the language.
        for (const TTranslation& row : Translations())
            EXPECT_EQ(ControlText(*form, row), Expected(row, english))
                << row.Control << " property " << static_cast<int>(row.Property) << " english " << english;
    }
}

// Spot checks written out here rather than read from the table, with the texts the table
// leaves alone.
TEST_F(LanguageTest, TextsAsShownInBothLanguages)
{
    auto form = CreateForm();
    // The design caption carries an accelerator that the start-up texts drop.
    EXPECT_EQ(form->TeGroupBox5->title(), QStringLiteral("Aperçu"));
    EXPECT_EQ(form->GroupBox5->title(), QStringLiteral("Images à convertir depuis:"));
    EXPECT_EQ(form->PageControl1->tabText(1), QStringLiteral("&Paramètres"));

    // The expectations after this switch include texts that read the same in either language, such
    // as the "?" menu title and the "Aqua" theme.
    ChooseLanguage(*form, 1);
    EXPECT_EQ(form->Label1->text(), QStringLiteral("Résolution:"));
    EXPECT_EQ(form->zoom->itemText(0), QStringLiteral("Ajuster"));
    EXPECT_EQ(form->Ouvrir1->text(), QStringLiteral("&Opening"));
    EXPECT_EQ(form->N12->title(), QStringLiteral("?"));
    EXPECT_EQ(form->PageControl1->tabText(0), QStringLiteral("&Picture"));
    EXPECT_EQ(form->themes->itemText(0), QStringLiteral("No theme"));
    // The last theme entry is looked up through count() - 1, so the check holds however many
    // themes lie before it.
    EXPECT_EQ(form->themes->itemText(form->themes->count() - 1), QStringLiteral("Other..."));
    EXPECT_EQ(form->themes->itemText(1), QStringLiteral("Aqua"));
    EXPECT_EQ(form->langage->Button(1)->text(), QStringLiteral("English"));
    // A hint ending in "|" shows the part before the bar; icon-only buttons are named by it.
    EXPECT_EQ(form->SpeedButton9->toolTip(), QStringLiteral("Color Adjust"));
    EXPECT_EQ(form->SpeedButton9->accessibleName(), QStringLiteral("Color Adjust"));
    // retour45 is named by its hint alone, so its accessible name is the rotation text itself.
    EXPECT_EQ(form->retour45->accessibleName(), QStringLiteral("-90°"));
    EXPECT_EQ(form->SpeedButton7->toolTip(), QStringLiteral("Scaning, printing and saving picture"));
    // Lists named after their label or frame follow it.
    EXPECT_EQ(form->ComboBox2->accessibleName(), QStringLiteral("Colors:"));
    EXPECT_EQ(form->themes->accessibleName(), QStringLiteral("Themes"));
    EXPECT_EQ(form->transparence->accessibleName(), QStringLiteral("Menu Transparency"));
    // Controls outside the table stay French.
    EXPECT_EQ(form->fermer->text(), QStringLiteral("&Fermer"));
    EXPECT_EQ(form->toutfermer->text(), QStringLiteral("Tout fe&rmer"));
    EXPECT_EQ(form->CustomItem1->text(), QStringLiteral("T&out enregistrer"));
    EXPECT_EQ(form->PageControl1->tabText(2), QStringLiteral("&Conversion"));
    EXPECT_EQ(form->formats->Button(0)->text(), QStringLiteral("Tiff"));
    EXPECT_EQ(form->Gif->text(), QStringLiteral("Gif"));
    EXPECT_EQ(form->TeButton1->text(), QStringLiteral("&OK"));
    EXPECT_EQ(form->SpeedButton8->text(), QStringLiteral(".."));

    // Switching back must restore the derived accessible names and the list items too, not only
    // the captions.
    ChooseLanguage(*form, 0);
    EXPECT_EQ(form->SpeedButton9->accessibleName(), QStringLiteral("Ajuster les Couleurs"));
    EXPECT_EQ(form->ComboBox2->accessibleName(), QStringLiteral("Couleurs:"));
    EXPECT_EQ(form->themes->itemText(0), QStringLiteral("Pas de thème"));
}

TEST_F(LanguageTest, StoredEnglishIsShownFromTheStart)
{
    // The setting is stored before the form exists so that the form finds "Langue" = "1" when it
    // is built; index 1 is English.
    ASSERT_NO_FATAL_FAILURE(StoreSettings({{QStringLiteral("Langue"), QStringLiteral("1")}}));
    auto form = CreateForm();
    EXPECT_EQ(form->langage->ItemIndex(), 1);
    EXPECT_EQ(form->Quitter1->text(), QStringLiteral("&Quit"));
    EXPECT_EQ(form->TeGroupBox5->title(), QStringLiteral("Preview"));
    // Qt's own texts are English from the start, not only after a click on the group.
    EXPECT_EQ(StandardButtonTexts()[0], QStringLiteral("&Yes"));
}

TEST_F(LanguageTest, OpenDocumentsKeepTheirCaptionsAcrossASwitch)
{
    auto form = CreateForm();
    // The first document is opened in French and the second in English. The two captions differ
    // because an open document keeps the caption it was given.
    AddDocument(*form);
    ChooseLanguage(*form, 1);
    AddDocument(*form);
    const QStringList captions = TabCaptions(*form);
    ASSERT_EQ(captions.size(), 2);
    EXPECT_TRUE(captions[0].startsWith(QStringLiteral("Image "))) << captions[0].toStdString();
    EXPECT_TRUE(captions[1].startsWith(QStringLiteral("Picture "))) << captions[1].toStdString();
}

TEST_F(LanguageTest, QtStandardTextsFollowTheLanguage)
{
    auto form = CreateForm();
    // The form starts in French, and each switch must swap Qt's translation as well.
    EXPECT_EQ(StandardButtonTexts(), QStringList({"&Oui", "&Non", "Annuler"}));
    ChooseLanguage(*form, 1);
    EXPECT_EQ(StandardButtonTexts(), QStringList({"&Yes", "&No", "Cancel"}));
    ChooseLanguage(*form, 0);
    EXPECT_EQ(StandardButtonTexts(), QStringList({"&Oui", "&Non", "Annuler"}));
}

TEST_F(LanguageTest, UnknownControlIsReportedNotIgnored)
{
    auto form = CreateForm();
    // One row names a control that does not exist, and the other asks for an item of a label,
    // which has no items. Both must throw std::logic_error, so a bad table row fails instead of
    // being skipped.
    const TTranslation missing{"NoSuchControl", TTextProperty::Caption, 0, "x", "y"};
    const TTranslation noItem{"Label1", TTextProperty::Item, 0, "x", "y"};
    EXPECT_THROW(ControlText(*form, missing), std::logic_error);
    EXPECT_THROW(ControlText(*form, noItem), std::logic_error);
}
