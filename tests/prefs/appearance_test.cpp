/*
 * Tests for the main form's appearance settings, each making a fresh TForm1 through the GUI
 * harness. Themes are chosen by setting the combo index and calling themesChange through Call.
 * Skin effects are checked on the frame component TeForm1, on the window flags and on the
 * application's style sheet. File dialogs and message boxes are answered in advance through
 * Script(), and stored settings are written before the form is created. Menu effects are compared
 * field by field through ExpectMenu, which uses the which text to name the failing menu.
 */
#include "tests/harness/gui_test.h"

#include "platform/controls/radio_group.h"
#include "platform/skins/menu_effects.h"
#include "platform/skins/skins.h"
#include "platform/skins/te_form.h"
#include "platform/skins/theme_switcher.h"

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>

namespace {
// Sets the index, then runs the change handler through Call so the theme is applied.
void ChooseTheme(TForm1& form, int index)
{
    form.themes->setCurrentIndex(index);
    Call(form, &TForm1::themesChange);
}

// Clicks the radio button at position item in the menu-effects group.
void ChooseEffect(TForm1& form, int item)
{
    form.Effetmenu->Button(item)->click();
}

// Expected state of one menu's TMenuEffects.
struct TMenuState {
    bool Blend;
    bool Animate;
    TMenuAnimation Animation;
};

void ExpectMenu(const TMenuEffects& effects, TMenuState expected, const char* which)
{
    EXPECT_EQ(effects.Blend, expected.Blend) << which;
    EXPECT_EQ(effects.Animate, expected.Animate) << which;
    // Animations are compared by their MenuAnimationName strings rather than as enum values.
    EXPECT_EQ(MenuAnimationName(effects.Animation), MenuAnimationName(expected.Animation)) << which;
}

// Short names for the two animations used in the tables below.
constexpr auto FD = TMenuAnimation::FadeDiagonal;
constexpr auto FDI = TMenuAnimation::FadeDiagonalIn;
}  // namespace

class AppearanceTest : public TGuiTest {};

// Index 0 means no theme, indices 1–12 map to Skins()[index - 1], and the last entry opens a file
// dialog. The order 3, 0, 12, 0 checks that going back to no theme restores the system frame each
// time. A minimize button is required only when no skin is active.
TEST_F(AppearanceTest, ThemeIndexSwitchesTheFrameAndTheSkin)
{
    auto form = CreateForm();
    const QStringList names{"Pas de thème", "Aqua",     "BeOS",     "MacOS", "Watercolor", "Swing", "Luna blue",
                            "Luna metal",   "Luna Stead", "Plex",   "ProfSkin", "QNX",     "KDE",   "Autre..."};
    ASSERT_EQ(form->themes->count(), names.size());
    for (int i = 0; i < names.size(); ++i) EXPECT_EQ(form->themes->itemText(i), names[i]);

    for (const int index : {3, 0, 12, 0}) {
        ChooseTheme(*form, index);
        const bool skinned = index != 0;
        const Qt::WindowFlags flags = form->windowFlags();
        EXPECT_EQ(form->TeForm1->Active(), skinned) << index;
        EXPECT_EQ(flags.testFlag(Qt::FramelessWindowHint), skinned) << index;
        EXPECT_EQ(flags.testFlag(Qt::WindowSystemMenuHint), !skinned) << index;
        EXPECT_EQ(flags.testFlag(Qt::WindowCloseButtonHint), !skinned) << index;
        EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint) || skinned) << index;
        EXPECT_EQ(form->TeForm1->Caption()->isHidden(), !skinned) << index;
        EXPECT_EQ(qApp->styleSheet(), skinned ? SkinStyleSheet(Skins()[index - 1]) : QString()) << index;
    }
    // The frame draws its own caption buttons, named for screen readers.
    for (const char* name :
         {"TeFormClose", "TeFormSystemMenu", "TeFormMinimize", "TeFormMaximize", "TeFormRollUp", "TeFormTray"}) {
        // Caption buttons are looked up by object name inside the frame's caption.
        auto* button = form->TeForm1->Caption()->findChild<QToolButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_FALSE(button->accessibleName().isEmpty()) << name;
    }
    // The menu bar is still the window's, inside the frame.
    EXPECT_TRUE(form->MainMenu1->isVisibleTo(form.get()));
}

TEST_F(AppearanceTest, StoredThemeIsWornFromTheStartAndLeavesWithTheWindow)
{
    // Stored value "6" selects combo entry 6, "Luna blue", which is Skins()[5].
    StoreSettings({{"Themes", "6"}});
    {
        auto form = CreateForm();
        EXPECT_EQ(form->themes->currentText(), QStringLiteral("Luna blue"));
        EXPECT_TRUE(form->TeForm1->Active());
        EXPECT_EQ(qApp->styleSheet(), SkinStyleSheet(Skins()[5]));
    }
    // Once the form is destroyed, the application's style sheet is empty again.
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
}

TEST_F(AppearanceTest, FrameRollsUpAndDownAndNamesFollowTheLanguage)
{
    auto form = CreateForm();
    form->show();
    ChooseTheme(*form, 1);
    const int height = form->height();
    // A second RollUp unrolls the window and restores the exact height it had before.
    form->TeForm1->RollUp();
    EXPECT_TRUE(form->TeForm1->RolledUp());
    EXPECT_TRUE(form->centralWidget()->isHidden());
    EXPECT_LT(form->height(), 100);
    form->TeForm1->RollUp();
    EXPECT_FALSE(form->centralWidget()->isHidden());
    EXPECT_EQ(form->height(), height);

    auto* close = form->TeForm1->Caption()->findChild<QToolButton*>(QStringLiteral("TeFormClose"));
    EXPECT_EQ(close->accessibleName(), QStringLiteral("Fermer"));
    form->langage->Button(1)->click();
    EXPECT_EQ(close->accessibleName(), QStringLiteral("Close"));
    // Switches back to French so the form ends in its starting language.
    form->langage->Button(0)->click();
}

TEST_F(AppearanceTest, OtherThemeLoadsAStyleSheetFileOrKeepsTheThemeShown)
{
    QTemporaryDir dir;
    // Writes bytes to a file in the temporary folder and returns its full path.
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QByteArray good = "QPushButton { color: #102030; }";
    const QString goodFile = write("good.qss", good);
    const QString broken = write("broken.qss", "QPushButton { color: ");
    const QString binary = write("binary.qss", QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11));
    // One byte over TThemeSwitcher::MaximumFileSize.
    const QString huge = write("huge.qss", QByteArray(TThemeSwitcher::MaximumFileSize + 1, ' '));

    auto form = CreateForm();
    // Index of the last entry, the one that opens a file dialog.
    const int browse = form->themes->count() - 1;
    ChooseTheme(*form, 2);
    const QString beos = qApp->styleSheet();

    // Cancelled, unreadable, unparsable, binary or oversized: the BeOS skin stays, with a
    // message for every file that was refused.
    const std::pair<QString, const char*> refused[] = {
        {QString(), nullptr},
        {dir.filePath("missing.qss"), "Impossible de lire le thème"},
        {broken, "n'est pas une feuille de style valide"},
        {binary, "n'est pas une feuille de style valide"},
        {huge, "trop grand"},
    };
    // Each pass queues the dialog's answer, plus acceptance of an error box when a message is
    // expected. An empty path stands for a cancelled dialog, which shows no message. After every
    // refusal the combo must return to BeOS, index 2, with its sheet unchanged.
    for (const auto& [file, message] : refused) {
        Script().ChooseOpen(file);
        if (message) Script().AcceptError();
        ChooseTheme(*form, browse);
        EXPECT_EQ(form->themes->currentIndex(), 2) << file.toStdString();
        EXPECT_EQ(qApp->styleSheet(), beos) << file.toStdString();
        if (message) {
            EXPECT_TRUE(Script().ShownTexts().last().contains(QString::fromUtf8(message)))
                << Script().ShownTexts().last().toStdString();
        }
    }

    // An accepted file keeps the last entry selected, applies its contents exactly as the style
    // sheet, and keeps the frame active.
    Script().ChooseOpen(goodFile);
    ChooseTheme(*form, browse);
    EXPECT_EQ(form->themes->currentIndex(), browse);
    EXPECT_EQ(qApp->styleSheet(), QString::fromLatin1(good));
    EXPECT_TRUE(form->TeForm1->Active());
}

// Item 0 turns blending and animation off for both menus. Item 2 chosen after item 0 turns the
// bar's menus back on but leaves the popup off, even though the popup's animation still becomes
// FDI. When the popup is already on, as after item 1, item 2 applies to both menus.
TEST_F(AppearanceTest, MenuEffectsFollowTheTable)
{
    auto form = CreateForm();
    TMenuEffects& bar = *form->MainMenu1Effects;
    TMenuEffects& popup = *form->PopupMenu1Effects;
    // Start-up with the design item "Déroulant à droite".
    ExpectMenu(bar, {true, true, FD}, "bar at start");
    ExpectMenu(popup, {true, true, FD}, "popup at start");

    struct TStep {
        int Item;
        TMenuState Bar;
        TMenuState Popup;
    };
    const TStep steps[] = {
        {0, {false, false, FD}, {false, false, FD}},
        // After "Aucun", "Déroulant centré" animates only the menu bar's menus.
        {2, {true, true, FDI}, {false, false, FDI}},
        {1, {true, true, FD}, {true, true, FD}},
        {2, {true, true, FDI}, {true, true, FDI}},
    };
    for (const TStep& step : steps) {
        ChooseEffect(*form, step.Item);
        ExpectMenu(bar, step.Bar, "bar");
        ExpectMenu(popup, step.Popup, "popup");
    }
}

// Stored effect "0" starts both menus unblended, while transparency 120 is still loaded into both
// BlendValue fields.
TEST_F(AppearanceTest, StoredEffectsAndTransparencyApplyAtStart)
{
    StoreSettings({{"Effets des menus", "0"}, {"Transparence", "120"}});
    auto form = CreateForm();
    ExpectMenu(*form->MainMenu1Effects, {false, false, FD}, "bar");
    ExpectMenu(*form->PopupMenu1Effects, {false, false, FD}, "popup");
    EXPECT_EQ(form->MainMenu1Effects->BlendValue, 120);
    EXPECT_EQ(form->PopupMenu1Effects->BlendValue, 120);

    // Without blending the value is still kept, but the menus stay opaque.
    form->transparence->setValue(30);
    EXPECT_EQ(form->MainMenu1Effects->BlendValue, 30);
    EXPECT_EQ(form->PopupMenu1Effects->BlendValue, 30);
    EXPECT_DOUBLE_EQ(form->MainMenu1Effects->Opacity(), 1.0);
    ChooseEffect(*form, 1);
    // 30 / 255 ≈ 0.12 is raised to the 0.25 floor, while 102 / 255 = 0.4 is used as is.
    EXPECT_NEAR(form->MainMenu1Effects->Opacity(), 0.25, 1e-9);  // no fainter than a quarter
    form->transparence->setValue(102);
    EXPECT_NEAR(form->MainMenu1Effects->Opacity(), 0.4, 1e-9);
    // Fully transparent menus could not be found again; the stored value stays 0.
    form->transparence->setValue(0);
    EXPECT_EQ(form->PopupMenu1Effects->BlendValue, 0);
    EXPECT_NEAR(form->PopupMenu1Effects->Opacity(), TMenuEffects::MinimumOpacity, 1e-9);
}

TEST_F(AppearanceTest, MenusOpenWithTheirOpacityAndAnimation)
{
    auto form = CreateForm();
    form->show();
    TMenuEffects& popup = *form->PopupMenu1Effects;
    popup.Animate = false;
    popup.Blend = true;
    popup.BlendValue = 102;
    // Without animation the popup opens directly at 102 / 255 ≈ 0.4 opacity, with no mask.
    form->PopupMenu1->popup(QPoint(10, 10));
    EXPECT_NEAR(form->PopupMenu1->windowOpacity(), 0.4, 0.01);
    EXPECT_TRUE(form->PopupMenu1->mask().isEmpty());
    form->PopupMenu1->hide();

    // An animated opening starts hidden and transparent and ends whole at the blending value.
    for (const TMenuAnimation animation : {FD, FDI}) {
        popup.Animate = true;
        popup.Animation = animation;
        // An animated popup opens masked and nearly transparent. The test waits up to 5 s for the
        // mask to clear, then expects the blended 0.4 opacity.
        form->PopupMenu1->popup(QPoint(10, 10));
        EXPECT_LT(form->PopupMenu1->windowOpacity(), 0.1);
        EXPECT_FALSE(form->PopupMenu1->mask().isEmpty());
        WaitFor([&] { return form->PopupMenu1->mask().isEmpty(); }, std::chrono::seconds(5));
        EXPECT_TRUE(form->PopupMenu1->mask().isEmpty());
        EXPECT_NEAR(form->PopupMenu1->windowOpacity(), 0.4, 0.01);
        form->PopupMenu1->hide();
    }
}

class SkinsTest : public TGuiTest {};

TEST_F(SkinsTest, EverySkinParsesAndKeepsItsTextLegible)
{
    // Expects exactly 12 skins, the same count as the combo's skin entries. Every generated sheet
    // must be free of '@' and parse, and every text and background pair must reach a contrast
    // ratio of at least 4.5.
    ASSERT_EQ(Skins().size(), 12u);
    for (const TSkinPalette& skin : Skins()) {
        const QString sheet = SkinStyleSheet(skin);
        EXPECT_FALSE(sheet.contains(QLatin1Char('@'))) << skin.Name;
        EXPECT_TRUE(IsValidStyleSheet(sheet)) << skin.Name;
        for (const TTextPair& pair : TextPairs(skin))
            EXPECT_GE(ContrastRatio(pair.Text, pair.Background), 4.5) << skin.Name << ": " << pair.Where;
    }
}

TEST_F(SkinsTest, ContrastRatioAndSheetCheckMeasureWhatTheySay)
{
    EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 1e-6);
    // #777777 on white gives about 4.48, just under the 4.5 the skins must reach, so the measure
    // tells the two apart.
    EXPECT_NEAR(ContrastRatio(QColor("#777777"), Qt::white), 4.48, 0.01);
    EXPECT_TRUE(IsValidStyleSheet(QStringLiteral("QLabel { color: red; }")));
    // An unclosed brace makes the sheet invalid.
    EXPECT_FALSE(IsValidStyleSheet(QStringLiteral("QLabel { color: red; ")));
}
