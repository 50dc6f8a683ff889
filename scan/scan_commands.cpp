// The four scan commands: each scans one page into a new document, then prints, saves or both.

#include "app/main_form.h"

#include "formats/imageio/image_io.h"
#include "platform/controls/up_down.h"
#include "platform/view/image_view.h"
#include "prefs/language.h"
#include "scan/scan_outcome.h"
#include "scan/twain/source_fault.h"
#include "scan/twain/twain_params.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QTabWidget>

namespace {

constexpr int Modified = 1;
const QString CaptionPrefix = QStringLiteral("Numerak! 3.0 : ");

}  // namespace

bool TForm1::ScanIntoNewDocument(const QString& statusText)
{
    SetStatusText(statusText);
    ApplyScannerOptions();
    QWidget* front = PageControl2->currentWidget();
    NewDocument();
    TImageView* view = FLastView;
    QWidget* sheet = FLastSheet;

    TIETWainParams& scanner = Scanner();
    ImageIO1.ScanToImage();
    ProgressBar1->setValue(0);

    // Nothing arrived (cancelled, or the scanner failed before the first row): no empty
    // document is left behind, and nothing is printed or saved.
    if (!view || ImageIO1.IEBitmap()->Empty()) {
        if (FLastSheet == sheet) {
            PageControl2->setCurrentWidget(sheet);
            CloseActiveTab();
        }
        if (front) PageControl2->setCurrentWidget(front);
        ApplyTwoOrMoreRule();
        const std::string why = scanner.LastOutcome.Cancelled ? std::string() : LastSourceFault(scanner);
        SetStatusText(ScanOutcomeText(scanner.LastOutcome, why, IsEnglish(*this)));
        return false;
    }

    // The document's own I/O component saves it later: it takes the scan's record, so the file
    // keeps the scanner's resolution instead of a default one.
    view->IO().Params.Assign(ImageIO1.Params);
    LastImageWidth = ImageIO1.Params.Width;
    LastImageHeight = ImageIO1.Params.Height;
    SetStatusText(QStringLiteral("Image scannée / ") + QString::number(ImageIO1.Params.DpiX) + QStringLiteral(" dpi") +
                  QStringLiteral(" / Longueur: ") + QString::number(ImageIO1.Params.Width) + QStringLiteral(" pixels") +
                  QStringLiteral(" / Largeur: ") + QString::number(ImageIO1.Params.Height) + QStringLiteral(" pixels"));
    view->Tag = Modified;
    FScanFrontSheet = CheckBox3->isChecked() ? nullptr : front;
    return true;
}

void TForm1::EnableAfterScan()
{
    ApplyCommandState(TCommandEvent::ceScan);
    if (FLastView) FLastView->SetAutoFit(true);
    // "Affichage de l'image" off: the page that was in front stays in front.
    if (FScanFrontSheet && PageControl2->indexOf(FScanFrontSheet) >= 0) PageControl2->setCurrentWidget(FScanFrontSheet);
    FScanFrontSheet = nullptr;
}

void TForm1::SaveScan()
{
    QString name = QStringLiteral("Capture");
    if (FLastView) {
        // The question stays French in both languages here.
        switch (SaveViewAs(*FLastView, name, QStringLiteral("Le fichier existe déjà. Le remplacer?"), name)) {
        case TSaveAsResult::Declined:
        case TSaveAsResult::Failed: return;
        case TSaveAsResult::Cancelled:  // the caption names "Capture"
        case TSaveAsResult::Saved: break;
        }
    }
    setWindowTitle(CaptionPrefix + name);
}

void TForm1::validerClick()
{
    if (!ScanIntoNewDocument(QStringLiteral("Acquisition en cours..."))) return;
    EnableAfterScan();
    setWindowTitle(CaptionPrefix + QStringLiteral("Capture Scanner"));
}

void TForm1::SpeedButton4Click()
{
    if (!ScanIntoNewDocument(QStringLiteral("Acquisition..."))) return;
    EnableAfterScan();
    SetStatusText(QString());
    SaveScan();
}

bool TForm1::ScanAndPrint()
{
    const int copies = UpDown1->Position();
    if (!ScanIntoNewDocument(QStringLiteral("Acquisition en cours..."))) return false;
    SetStatusText(QString());
    PrintLoop(copies);
    SetStatusText(QString());
    EnableAfterScan();
    return true;
}

void TForm1::SpeedButton3Click()
{
    if (ScanAndPrint()) setWindowTitle(CaptionPrefix + QStringLiteral("Capture Scanner"));
}

void TForm1::SpeedButton7Click()
{
    if (ScanAndPrint()) SaveScan();
}
