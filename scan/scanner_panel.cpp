// The scanner panel: the list of sources, the colour modes of the selected one, and the
// options a scan sends.

#include "app/main_form.h"

#include "formats/imageio/image_io.h"
#include "platform/controls/up_down.h"
#include "platform/errors/conversion.h"
#include "platform/twain/qt_twain_host.h"
#include "prefs/language.h"
#include "scan/colour_names.h"
#include "scan/twain/twain_params.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QPushButton>

namespace {
// The controls enabled and disabled together with the scanner list.
constexpr const char* ScannerGroup[] = {
    "SpeedButton2", "SpeedButton4", "SpeedButton7", "SpeedButton3", "CheckBox1", "CheckBox3", "Label1",
    "Label3",       "ComboBox2",    "ComboBox3",    "Scanner1",     "ScanneretEnregistrer1", "ToutenUn1",
    "ScanneretImprimer1",
};
}  // namespace

void TForm1::EnableScannerGroup(bool enabled)
{
    for (const char* name : ScannerGroup) {
        if (auto* action = findChild<QAction*>(QLatin1String(name)))
            action->setEnabled(enabled);
        else if (auto* widget = findChild<QWidget*>(QLatin1String(name)))
            widget->setEnabled(enabled);
        else
            qFatal("scanner group names an unknown control: %s", name);
    }
}

TIETWainParams& TForm1::Scanner()
{
    if (!TwainHost) TwainHost = std::make_unique<TQtTwainHost>();
    TIETWainParams& scanner = ImageIO1.ScannerParams();
    scanner.Host = TwainHost.get();
    scanner.ParentWindow = window();
    return scanner;
}

void TForm1::FormActivate()
{
    if (activation->isChecked())
        Activationscanner();
    else
        EnableScannerGroup(false);
}

void TForm1::Activationscanner()
{
    TIETWainParams& scanner = Scanner();
    const QSignalBlocker quiet(ComboBox1);
    ComboBox1->clear();
    const int count = scanner.GetSourceCount();
    if (count == 0) {
        EnableScannerGroup(false);
        return;
    }
    for (int i = 0; i < count; ++i) ComboBox1->addItem(QString::fromStdString(scanner.GetSourceName(i)));
    ComboBox1->setCurrentIndex(0);
    scanner.SelectSource(0);
    FillColourList();
    EnableScannerGroup(true);
}

void TForm1::Activerlescanner1Click()
{
    Activationscanner();
    // Activation at every window switch stays silent; the menu command says what it found.
    if (ComboBox1->count() == 0)
        SetStatusText(IsEnglish(*this) ? QStringLiteral("No scanner found")
                                                : QStringLiteral("Aucun scanner trouvé"));
}

void TForm1::ComboBox1Change()
{
    Scanner().SelectSource(ComboBox1->currentIndex());
    FillColourList();
}

void TForm1::FillColourList()
{
    ComboBox2->clear();
    const TIEIntegerList& pixelTypes = Scanner().PixelTypes();
    for (int pixelType : pixelTypes.Items()) ComboBox2->addItem(ColourName(pixelType));
    ComboBox2->setCurrentIndex(pixelTypes.IndexOf(pixelTypes.Current()));
}

void TForm1::ApplyScannerOptions()
{
    TIETWainParams& scanner = Scanner();
    // Read first: a resolution that is not a whole number ends the command with nothing sent.
    const int resolution = StrToInt(ComboBox3->currentText());
    scanner.ShowSourceDialog = CheckBox1->isChecked();
    scanner.Caps.ShowProgress = true;
    // No entry selected (an empty list, or typed text): the source keeps its own pixel type.
    const int entry = ComboBox2->currentIndex();
    TIEIntegerList& pixelTypes = scanner.PixelTypes();
    if (entry >= 0 && entry < pixelTypes.Count() && ComboBox2->currentText() == ComboBox2->itemText(entry))
        pixelTypes.SetCurrent(pixelTypes.Item(entry));
    scanner.ResolutionY().SetCurrent(resolution);
    scanner.ResolutionX().SetCurrent(resolution);
    scanner.MemoryTransfer = true;
}

void TForm1::UpDown1Click()
{
    Edit1->setText(QString::number(UpDown1->Position()));
}
