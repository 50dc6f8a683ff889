// The settings: read once at creation, written by "&OK" and first thing in the close query.

#include "app/main_form.h"

#include "app/system_info.h"
#include "documents/default_formats.h"
#include "formats/imageio/lzw_install.h"
#include "platform/controls/radio_group.h"
#include "platform/dialogs/dialogs.h"
#include "platform/registry/registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSlider>
#include <QStandardPaths>
#include <QTabWidget>

#include <array>
#include <optional>
#include <string_view>

namespace {
// The absolute key that Sauvegarder opens, creating it when missing; ReadSettings reaches the same
// key in two steps without creating anything.
const QString SettingsKey = QStringLiteral("\\Software\\Numerak!");
// The only folder id GetSpecialFolderPath answers; any other id gives an empty path.
constexpr int DocumentsFolderId = 5;

// Base-10 parse that reports failure instead of returning 0. For example, "800" gives 800, while
// "abc", an empty string or a number beyond int range give nullopt, and the caller then leaves the
// control alone.
std::optional<int> DecimalInteger(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// The readers treat every value except "0" as on. So an empty "Scanner activé", which is read
// because its ReadEmpty is set, ticks the box.
QString Flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// An index outside the list leaves the current choice unchanged. For example, -1, or 5 in a
// three-item box, is ignored.
void SetIndexInRange(QComboBox* box, int index)
{
    if (index >= 0 && index < box->count()) box->setCurrentIndex(index);
}

// One stored value: how it is written and how it is read back. A value that is missing or
// empty is read only when ReadEmpty is set; a number that does not parse is ignored.
struct TSetting {
    // The registry value name, converted from UTF-8 when used.
    const char* Name;
    bool ReadEmpty;
    // Turns the form's current state into the text that is stored.
    QString (*Write)(const TForm1&);
    // Applies stored text to the form and ignores text it cannot use.
    void (*Read)(TForm1&, const QString&);
};

// Window sizes are the client's and positions the frame's, so that a restart with another
// frame keeps the window exactly where and as large as it was.
const std::array<TSetting, 14> Settings{{
    {"Répertoire", false, [](const TForm1& f) { return f.Label7->text(); },
     [](TForm1& f, const QString& v) { f.Label7->setText(v); }},
    {"Scanner activé", true, [](const TForm1& f) { return Flag(f.activation->isChecked()); },
     [](TForm1& f, const QString& v) { f.activation->setChecked(v != QLatin1String("0")); }},
    {"Largeur", true, [](const TForm1& f) { return QString::number(f.width()); },
     [](TForm1& f, const QString& v) { if (auto n = DecimalInteger(v)) f.resize(*n, f.height()); }},
    {"Hauteur", true, [](const TForm1& f) { return QString::number(f.height()); },
     [](TForm1& f, const QString& v) { if (auto n = DecimalInteger(v)) f.resize(f.width(), *n); }},
    {"Position horizontale", true, [](const TForm1& f) { return QString::number(f.x()); },
     [](TForm1& f, const QString& v) { if (auto n = DecimalInteger(v)) f.move(*n, f.y()); }},
    {"Position verticale", true, [](const TForm1& f) { return QString::number(f.y()); },
     [](TForm1& f, const QString& v) { if (auto n = DecimalInteger(v)) f.move(f.x(), *n); }},
    {"Format par défaut", true,
     [](const TForm1& f) {
         // No format at the chosen index (none chosen, say) gives an empty string, which
         // Sauvegarder does not write.
         const TDefaultFormat* format = DefaultFormatAt(f.formats->ItemIndex());
         return format ? QString::fromLatin1(format->Text) : QString();
     },
     [](TForm1& f, const QString& v) {
         // Clears the choice first, so a stored name matching no entry leaves nothing chosen. The
         // loop does not stop at a match, so with repeated texts the last match sets both the
         // choice and the save dialog's filter.
         f.formats->SetItemIndex(-1);
         for (std::size_t i = 0; i < DefaultFormats.size(); ++i) {
             if (v != QLatin1String(DefaultFormats[i].Text)) continue;
             f.formats->SetItemIndex(static_cast<int>(i));
             f.SaveImageDialog1.FilterIndex = DefaultFormats[i].FilterIndex();
         }
     }},
    {"Langue", false, [](const TForm1& f) { return QString::number(f.langage->ItemIndex()); },
     [](TForm1& f, const QString& v) {
         // Only indexes within the group's item count are applied.
         if (auto n = DecimalInteger(v); n && *n >= 0 && *n < f.langage->Count()) f.langage->SetItemIndex(*n);
     }},
    {"Résolution", false, [](const TForm1& f) { return QString::number(f.ComboBox3->currentIndex()); },
     [](TForm1& f, const QString& v) { if (auto n = DecimalInteger(v)) SetIndexInRange(f.ComboBox3, *n); }},
    {"Couleurs", false, [](const TForm1& f) { return QString::number(f.ComboBox2->currentIndex()); },
     [](TForm1& f, const QString& v) { if (auto n = DecimalInteger(v)) SetIndexInRange(f.ComboBox2, *n); }},
    {"Themes", false, [](const TForm1& f) { return QString::number(f.themes->currentIndex()); },
     [](TForm1& f, const QString& v) { if (auto n = DecimalInteger(v)) SetIndexInRange(f.themes, *n); }},
    {"Effets des menus", false, [](const TForm1& f) { return QString::number(f.Effetmenu->ItemIndex()); },
     [](TForm1& f, const QString& v) {
         if (auto n = DecimalInteger(v); n && *n >= 0 && *n < f.Effetmenu->Count()) f.Effetmenu->SetItemIndex(*n);
     }},
    {"Transparence", false, [](const TForm1& f) { return QString::number(f.transparence->value()); },
     [](TForm1& f, const QString& v) { if (auto n = DecimalInteger(v)) f.transparence->setValue(*n); }},
    {"Pdf", false, [](const TForm1& f) { return Flag(f.acrobate->isChecked()); },
     [](TForm1& f, const QString& v) { f.acrobate->setChecked(v != QLatin1String("0")); }},
}};

// Matched by name so that the frame can be reapplied right after the theme index is read.
bool IsThemes(const TSetting& setting)
{
    return std::string_view(setting.Name) == "Themes";
}
}  // namespace

// The steps run in order: the OS label must be filled before the default save folder is derived
// from it, and the stored settings may then replace that folder before the dialogs and trees take
// it.
void TForm1::FormCreate()
{
    IEInstallProgramLzwRoutines();
    // Stored positions override this; on a first start the window stays at the origin.
    move(0, 0);
    ReadComputerProperties();
    // The default folder; a stored non-empty "Répertoire" replaces it in ReadSettings, while an
    // empty one keeps it.
    Label7->setText(DefaultSaveFolder(OSLabel->text(), GetSpecialFolderPath(DocumentsFolderId)));

    ReadFileTypeBoxes();
    ReadSettings();
    // Taken from Label7 after ReadSettings, so the dialogs start in the stored folder.
    OpenImageDialog1.InitialDir = Label7->text();
    SaveImageDialog1.InitialDir = Label7->text();
    Francaisanglais();
    PageControl1->setCurrentIndex(0);
    ApplyMenuAppearance();
    PointFolderTreesWhenShown(Label7->text());
}

void TForm1::ReadSettings()
{
    TRegistry registry;
    // canCreate is false, so reading never creates the key; only Sauvegarder does.
    if (!registry.OpenKey(QStringLiteral("\\Software"), /*canCreate=*/false) ||
        !registry.OpenKey(QStringLiteral("Numerak!"), /*canCreate=*/false)) {
        // First start: the frame still gets its close button, as with no theme.
        ApplyThemeFrame();
        // With no stored key there are no stored positions, so KeepOnScreen is skipped.
        return;
    }
    // Applied in array order, so width is set before height and the horizontal position before the
    // vertical.
    for (const TSetting& setting : Settings) {
        QString value;
        try {
            value = registry.ReadString(QString::fromUtf8(setting.Name));
        } catch (const ERegistryException&) {
            continue;  // a value of another type keeps the design value
        }
        // For example, an empty "Répertoire" keeps the default folder, while an empty "Largeur"
        // reaches its reader, fails to parse and changes nothing.
        if (!value.isEmpty() || setting.ReadEmpty) setting.Read(*this, value);
        // The frame follows the theme whether or not a value was applied.
        if (IsThemes(setting)) ApplyThemeFrame();
    }
    registry.CloseKey();
    // Runs last, after both stored positions have moved the window.
    KeepOnScreen();
}

void TForm1::KeepOnScreen()
{
    // Uses pos(), the frame's top-left, with the frame's size, matching how positions are stored.
    const QRect frame(pos(), frameGeometry().size());
    // Overlapping any screen's available area by even one pixel keeps the window where it is.
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(frame)) return;
    // For example, a window stored at x = 3000 with only one narrower screen attached is moved to
    // the top-left of the primary screen's available area.
    if (const QScreen* primary = QGuiApplication::primaryScreen()) move(primary->availableGeometry().topLeft());
}

void TForm1::Sauvegarder()
{
    TRegistry registry;
    registry.OpenKey(SettingsKey, /*canCreate=*/true);
    for (const TSetting& setting : Settings) {
        const QString value = setting.Write(*this);
        // An empty format is skipped, so having no default chosen keeps the previously stored one.
        if (std::string_view(setting.Name) == "Format par défaut" && value.isEmpty()) continue;
        registry.WriteString(QString::fromUtf8(setting.Name), value);
    }
    registry.CloseKey();
}

void TForm1::fermerpanneauClick()
{
    Sauvegarder();
}

void TForm1::ReadComputerProperties()
{
    // No Windows version exists here.
    OSLabel->setText(OperatingSystemName(0, 0, 0));
}

QString TForm1::GetSpecialFolderPath(int folder)
{
    // Every id other than DocumentsFolderId gives an empty path.
    if (folder != DocumentsFolderId) return QString();
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void TForm1::SpeedButton8Click()
{
    const QString folder = Dialogs().SelectFolder(QStringLiteral("Répertoire d'enregistrement"));
    // An empty answer leaves the folder, the dialogs and the trees unchanged.
    if (folder.isEmpty()) return;
    // Label7 is what Sauvegarder stores as "Répertoire"; the folder is not written until then.
    Label7->setText(folder);
    OpenImageDialog1.InitialDir = folder;
    SaveImageDialog1.InitialDir = folder;
    PointFolderTreesAt(folder);
}
