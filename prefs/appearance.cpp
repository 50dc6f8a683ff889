// Window theme, menu effects and menu transparency.

#include "app/main_form.h"

#include "platform/controls/radio_group.h"
#include "platform/dialogs/dialogs.h"
#include "platform/skins/menu_effects.h"
#include "platform/skins/te_form.h"
#include "platform/skins/theme_switcher.h"
#include "prefs/language.h"

#include <QComboBox>
#include <QSlider>

#include <optional>

namespace {
enum class TSwitch { Off, On, Keep };

// What each item of Effetmenu does to the two menus.
struct TMenuEffectRow {
    TSwitch BarBlend;
    TSwitch BarBlendAtStart;  // start-up leaves the menu bar's blending alone for item 2
    TSwitch BarAnimate;
    TSwitch PopupBlend;
    TSwitch PopupAnimate;
    std::optional<TMenuAnimation> Animation;  // for both menus; empty keeps it
};

constexpr TMenuEffectRow MenuEffectRows[] = {
    // "Aucun"
    {TSwitch::Off, TSwitch::Off, TSwitch::Off, TSwitch::Off, TSwitch::Off, std::nullopt},
    // "Déroulant à droite"
    {TSwitch::On, TSwitch::On, TSwitch::On, TSwitch::On, TSwitch::On, TMenuAnimation::FadeDiagonal},
    // "Déroulant centré"
    {TSwitch::On, TSwitch::Keep, TSwitch::On, TSwitch::Keep, TSwitch::Keep, TMenuAnimation::FadeDiagonalIn},
};

void Set(bool& value, TSwitch to)
{
    if (to != TSwitch::Keep) value = to == TSwitch::On;
}

void ApplyMenuEffects(int item, bool atStart, TMenuEffects& bar, TMenuEffects& popup)
{
    if (item < 0 || item >= static_cast<int>(std::size(MenuEffectRows))) return;
    const TMenuEffectRow& row = MenuEffectRows[item];
    Set(bar.Blend, atStart ? row.BarBlendAtStart : row.BarBlend);
    Set(bar.Animate, row.BarAnimate);
    Set(popup.Blend, row.PopupBlend);
    Set(popup.Animate, row.PopupAnimate);
    if (row.Animation) bar.Animation = popup.Animation = *row.Animation;
}

// The plain frame: minimise and maximise, with the system menu and its close button.
constexpr Qt::WindowFlags PlainFrame = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                       Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
}  // namespace

void TForm1::BuildAppearance()
{
    TeForm1 = new TTeForm(this, MainMenu1);
    ThemeSwitcher = new TThemeSwitcher(themes, this);
    // The skinned menus start blended at 200 with the diagonal fade; the context menu opaque.
    MainMenu1Effects = new TMenuEffects({Action1, Edition1, Image1, N12}, this);
    MainMenu1Effects->Blend = true;
    MainMenu1Effects->BlendValue = 200;
    MainMenu1Effects->Animate = true;
    PopupMenu1Effects = new TMenuEffects({PopupMenu1}, this);
}

void TForm1::ApplyThemeFrame()
{
    // A theme draws its own caption, system menu included; no theme uses the desktop's frame.
    // The frame first: changing it polishes every control again, which costs far more under a
    // style sheet, and at start no sheet is set yet.
    TeForm1->SetActive(themes->currentIndex() != TThemeSwitcher::NoTheme, PlainFrame);
    ThemeSwitcher->Apply();
}

void TForm1::themesChange()
{
    if (themes->currentIndex() == ThemeSwitcher->BrowseIndex()) {
        const bool english = IsEnglish(*this);
        TFileDialogOptions options;
        options.Title = english ? QStringLiteral("Other theme") : QStringLiteral("Autre thème");
        options.Filter = english ? QStringLiteral("Style sheets (*.qss *.css);;All files (*)")
                                 : QStringLiteral("Feuilles de style (*.qss *.css);;Tous les fichiers (*)");
        const std::optional<TFileDialogAnswer> answer = Dialogs().OpenFile(options);
        // Cancelling or a bad file keeps the theme shown before.
        if (!answer) {
            themes->setCurrentIndex(ThemeSwitcher->AppliedIndex());
            return;
        }
        try {
            ThemeSwitcher->LoadStyleSheetFile(answer->FileName, english);
        } catch (...) {
            themes->setCurrentIndex(ThemeSwitcher->AppliedIndex());
            throw;
        }
    }
    ApplyThemeFrame();
}

void TForm1::EffetmenuClick()
{
    ApplyMenuEffects(Effetmenu->ItemIndex(), /*atStart=*/false, *MainMenu1Effects, *PopupMenu1Effects);
}

void TForm1::transparenceChange()
{
    MainMenu1Effects->BlendValue = PopupMenu1Effects->BlendValue = transparence->value();
}

void TForm1::ApplyMenuAppearance()
{
    ApplyMenuEffects(Effetmenu->ItemIndex(), /*atStart=*/true, *MainMenu1Effects, *PopupMenu1Effects);
    transparenceChange();
}
