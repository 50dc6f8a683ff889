// The scanner panel and the four scan commands against the simulated source manager.

#include "tests/harness/gui_test.h"

#include "formats/imageio/image_io.h"
#include "platform/controls/up_down.h"
#include "platform/twain/sim/twain_sim.h"
#include "platform/view/image_view.h"
#include "scan/colour_names.h"
#include "tests/scan/twain/sim_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdlib>

using twain_test::Enumeration;
using twain_test::One;

namespace {

// A flatbed delivering a 6 x 3 RGB page at 200 dpi in one strip.
TSimSource Flatbed(const std::string& name, std::vector<double> pixelTypes = {0, 1, 2}, TW_UINT32 currentType = 2)
{
    // The third argument of Enumeration is an index into the list, so index 1 of {100, 200, 300}
    // makes 200 dpi current. By default the current pixel type is entry 2, which is type 2.
    TSimSource s;
    s.ProductName = name;
    s.Capabilities[ICAP_XRESOLUTION] = Enumeration(TWTY_FIX32, {100, 200, 300}, 1);
    s.Capabilities[ICAP_YRESOLUTION] = Enumeration(TWTY_FIX32, {100, 200, 300}, 1);
    s.Capabilities[ICAP_PIXELTYPE] = Enumeration(TWTY_UINT16, std::move(pixelTypes), currentType);
    s.Capabilities[ICAP_XFERMECH] = Enumeration(TWTY_UINT16, {0, 2}, 0);
    s.Capabilities[CAP_INDICATORS] = One(TWTY_BOOL, 1);
    TW_IMAGEINFO& info = s.ImageInfo;
    info.XResolution = DoubleToFix32(200);
    info.YResolution = DoubleToFix32(200);
    info.ImageWidth = 6;
    info.ImageLength = 3;
    info.BitsPerPixel = 24;
    info.SamplesPerPixel = 3;
    info.PixelType = TWPT_RGB;
    TSimStrip strip;
    strip.Return = TWRC_XFERDONE;
    // 18 bytes per row is 6 columns times 3 bytes for 24-bit RGB. The 54 bytes of value 90 fill
    // all 3 rows in one strip, which ends with TWRC_XFERDONE.
    strip.BytesPerRow = 18;
    strip.Columns = 6;
    strip.Rows = 3;
    strip.Data.assign(18 * 3, 90);
    s.Strips = {strip};
    return s;
}

class TScanCommandsTest : public TGuiTest {
protected:
    void SetUp() override
    {
        TGuiTest::SetUp();
        // The variable points the program at the simulated manager. It is set after the base setup
        // and before any form is created in Start.
        setenv("NUMERAK_TWAIN_DSM", NUMERAK_TWAIN_SIM_PATH, 1);
    }
    void TearDown() override
    {
        // The form is destroyed first so that it can release what it holds. The check then fails
        // if a scan left the manager or a source open.
        Form.reset();
        EXPECT_TRUE(TwainSimAllClosed()) << "a scan left the manager or a source open";
        TGuiTest::TearDown();
    }
    // The window, with the sources of script listed and the first selected.
    void Start(std::vector<TSimSource> sources)
    {
        // The simulator is reset before the form is built so that activation lists exactly the
        // scripted sources.
        TSimScript script;
        script.Sources = std::move(sources);
        TwainSimReset(script);
        Form = CreateForm();
        Call(*Form, &TForm1::Activerlescanner1Click);
    }
    bool Enabled(const char* name) const
    {
        // Menu commands are QActions and panel controls are widgets, so the action is looked up
        // first and the widget second.
        if (auto* action = Form->findChild<QAction*>(QLatin1String(name))) return action->isEnabled();
        return Form->findChild<QWidget*>(QLatin1String(name))->isEnabled();
    }
    TImageView* View() const { return Form->ActiveView(); }
    QString Work(const QString& name) const { return FWork.filePath(name); }

    std::unique_ptr<TForm1> Form;
    QTemporaryDir FWork;
};

// These controls are enabled or disabled together by activation; the list mixes widgets and menu
// actions.
const char* const ScannerGroup[] = {"SpeedButton2", "SpeedButton4", "SpeedButton7", "SpeedButton3", "CheckBox1",
                                    "CheckBox3",    "Label1",       "Label3",       "ComboBox2",    "ComboBox3",
                                    "Scanner1",     "ScanneretEnregistrer1",        "ToutenUn1",    "ScanneretImprimer1"};

TEST_F(TScanCommandsTest, ActivationWithNoneOneAndTwoSources)
{
    Start({});
    EXPECT_EQ(Form->ComboBox1->count(), 0);
    for (const char* name : ScannerGroup) EXPECT_FALSE(Enabled(name)) << name;
    EXPECT_EQ(Form->StatusText(), "Aucun scanner trouvé");

    // The old form is destroyed before the next Start resets the simulator, so no window outlives
    // the script it was built with.
    Form.reset();
    Start({Flatbed("Desk")});
    ASSERT_EQ(Form->ComboBox1->count(), 1);
    EXPECT_EQ(Form->ComboBox1->itemText(0), "Desk");
    for (const char* name : ScannerGroup) EXPECT_TRUE(Enabled(name)) << name;

    Form.reset();
    Start({Flatbed("Desk"), Flatbed("Feeder", {1}, 0)});
    ASSERT_EQ(Form->ComboBox1->count(), 2);
    EXPECT_EQ(Form->ComboBox1->currentIndex(), 0);
    // The change handler is called directly once the index is set. The second source offers only
    // pixel type 1, so the colour list is refilled with the single grey entry.
    Form->ComboBox1->setCurrentIndex(1);
    Call(*Form, &TForm1::ComboBox1Change);
    EXPECT_EQ(Form->ComboBox2->count(), 1);
    EXPECT_EQ(Form->ComboBox2->itemText(0), "Echelle de Gris");
}

TEST_F(TScanCommandsTest, ActivationAtEveryWindowSwitchRefillsAndSelectsTheFirst)
{
    Start({Flatbed("Desk"), Flatbed("Other")});
    // With activation checked, each window activation refills the source list and reselects index
    // 0, even though index 1 was chosen just before.
    Form->activation->setChecked(true);
    Form->ComboBox1->setCurrentIndex(1);
    Call(*Form, &TForm1::FormActivate);
    EXPECT_EQ(Form->ComboBox1->count(), 2);
    EXPECT_EQ(Form->ComboBox1->currentIndex(), 0);

    // With activation unchecked, an activation turns the scanner controls off.
    Form->activation->setChecked(false);
    Call(*Form, &TForm1::FormActivate);
    EXPECT_FALSE(Enabled("SpeedButton2"));
}

TEST_F(TScanCommandsTest, ColourListFollowsThePixelTypes)
{
    Start({Flatbed("Desk", {0, 2}, 1)});
    ASSERT_EQ(Form->ComboBox2->count(), 2);
    EXPECT_EQ(Form->ComboBox2->itemText(0), "Noir & Blanc");
    EXPECT_EQ(Form->ComboBox2->itemText(1), "RVB");
    EXPECT_EQ(Form->ComboBox2->currentIndex(), 1) << "the source's current type is selected";
    // ColourName maps 9 to "LAB"; 10 and -1 lie outside its names and give "Inconnu".
    EXPECT_EQ(ColourName(9), "LAB");
    EXPECT_EQ(ColourName(10), "Inconnu");
    EXPECT_EQ(ColourName(-1), "Inconnu");
}

TEST_F(TScanCommandsTest, ChosenColourAndTypedResolutionAreRequested)
{
    Start({Flatbed("Desk", {0, 2}, 0)});
    // Entry 1 of {0, 2} is type 2. The typed 250 dpi is sent even though the source lists only
    // 100, 200 and 300.
    Form->ComboBox2->setCurrentIndex(1);  // "RVB"
    Form->ComboBox3->setEditText("250");
    Call(*Form, &TForm1::validerClick);
    const std::vector<std::string> log = TwainSimLog();
    // A line counts as sent when it starts with the prefix; rfind at position 0 tests exactly
    // that.
    const auto sent = [&](const std::string& prefix) {
        return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    };
    EXPECT_TRUE(sent("CONTROL CAPABILITY SET ICAP_PIXELTYPE ONEVALUE UINT16 2"));
    EXPECT_TRUE(sent("CONTROL CAPABILITY SET ICAP_XRESOLUTION ONEVALUE FIX32 250"));
    EXPECT_TRUE(sent("CONTROL CAPABILITY SET ICAP_YRESOLUTION ONEVALUE FIX32 250"));
}

TEST_F(TScanCommandsTest, NoColourSelectedRequestsNoPixelType)
{
    Start({Flatbed("Desk")});
    // With index -1 no colour is chosen: no pixel type is sent, yet the scan still produces a
    // document.
    Form->ComboBox2->setCurrentIndex(-1);
    Call(*Form, &TForm1::validerClick);
    for (const std::string& line : TwainSimLog())
        EXPECT_EQ(line.find("SET ICAP_PIXELTYPE"), std::string::npos) << line;
    EXPECT_EQ(Form->DocumentCount(), 1);
}

TEST_F(TScanCommandsTest, ResolutionThatIsNotAWholeNumberCreatesNoDocument)
{
    Start({Flatbed("Desk")});
    Form->ComboBox3->setEditText("2x0");
    // The error that follows is announced to the script before the click, and the message shown is
    // then read back from it.
    Script().AcceptError();
    Call(*Form, &TForm1::validerClick);
    EXPECT_EQ(Form->DocumentCount(), 0);
    ASSERT_FALSE(Script().Shown().empty());
    EXPECT_EQ(Script().Shown().back().Text, "'2x0' is not a valid integer value");
    // No ENABLEDS line proves the source was never enabled, so the bad resolution is rejected
    // before any scanning.
    for (const std::string& line : TwainSimLog())
        EXPECT_EQ(line.find("ENABLEDS"), std::string::npos) << "nothing was scanned: " << line;
}

TEST_F(TScanCommandsTest, ScanShowsItsStatusCaptionAndCommands)
{
    Start({Flatbed("Desk")});
    Call(*Form, &TForm1::validerClick);
    ASSERT_EQ(Form->DocumentCount(), 1);
    // The status takes 200 dpi and the 6 x 3 size from the image information the simulated source
    // reports.
    EXPECT_EQ(Form->StatusText(), "Image scannée / 200 dpi / Longueur: 6 pixels / Largeur: 3 pixels");
    EXPECT_EQ(Form->windowTitle(), "Numerak! 3.0 : Capture Scanner");
    // Tag 1 is the modified flag: a scanned page counts as unsaved.
    EXPECT_EQ(View()->Tag, 1);
    EXPECT_EQ(Form->LastImageWidth, 6);
    EXPECT_EQ(Form->LastImageHeight, 3);
    EXPECT_EQ(Form->ProgressBar1->value(), 0);
    for (const char* name : {"Copier1", "Enregistrersous1", "fermer", "Imprimer1", "pdf", "retour45", "zoom"})
        EXPECT_TRUE(Enabled(name)) << name;
    // Closing all is offered only once there are two documents, as the second scan below shows.
    EXPECT_FALSE(Enabled("toutfermer"));
    EXPECT_TRUE(View()->AutoFit());

    Call(*Form, &TForm1::validerClick);
    EXPECT_EQ(Form->DocumentCount(), 2) << "each scan adds a document";
    EXPECT_TRUE(Enabled("toutfermer"));
}

TEST_F(TScanCommandsTest, UncheckedShowPictureKeepsThePageInFront)
{
    Start({Flatbed("Desk")});
    Call(*Form, &TForm1::validerClick);
    QWidget* first = Form->PageControl2->currentWidget();
    // With the show-picture box unchecked, the second scan still adds a document, but the tab in
    // front does not change.
    Form->CheckBox3->setChecked(false);
    Call(*Form, &TForm1::validerClick);
    EXPECT_EQ(Form->DocumentCount(), 2);
    EXPECT_EQ(Form->PageControl2->currentWidget(), first);
}

TEST_F(TScanCommandsTest, CancelledAndFailedScansLeaveNoTabAndNoFollowUp)
{
    TSimSource closed = Flatbed("Desk");
    // With no events scripted, the source never signals that a transfer is ready.
    closed.Events = {};  // the user closes the driver's window without scanning
    Start({closed});
    Call(*Form, &TForm1::SpeedButton4Click);  // no save dialog may follow
    EXPECT_EQ(Form->DocumentCount(), 0);
    EXPECT_EQ(Form->StatusText(), "Acquisition annulée");

    TSimSource refused = Flatbed("Desk");
    // Here the source itself refuses to open with a paper-jam condition, which must give a status
    // beginning "Échec de l'acquisition".
    refused.OpenReturn = TWRC_FAILURE;
    refused.OpenCondition = TWCC_PAPERJAM;
    Form.reset();
    Start({refused});
    Call(*Form, &TForm1::SpeedButton4Click);
    EXPECT_EQ(Form->DocumentCount(), 0);
    EXPECT_TRUE(Form->StatusText().startsWith("Échec de l'acquisition")) << Form->StatusText().toStdString();
}

TEST_F(TScanCommandsTest, ScanAndSaveCancelledKeepsTheDocumentUnsaved)
{
    Start({Flatbed("Desk")});
    // An empty path from the save dialog means the user cancelled it. The document stays unsaved,
    // and its title uses the default name "Capture" that the dialog also suggests.
    Script().ChooseSave(QString());
    Call(*Form, &TForm1::SpeedButton4Click);
    EXPECT_EQ(Form->windowTitle(), "Numerak! 3.0 : Capture");
    ASSERT_EQ(Form->DocumentCount(), 1);
    EXPECT_EQ(View()->Tag, 1);
    EXPECT_EQ(Script().Shown().back().Options.FileName, "Capture");
    EXPECT_EQ(Form->StatusText(), "");
}

TEST_F(TScanCommandsTest, ScanAndSaveWritesTheFileAndAsksBeforeReplacing)
{
    Start({Flatbed("Desk")});
    const QString path = Work("page.bmp");
    Script().ChooseSave(path);
    Call(*Form, &TForm1::SpeedButton4Click);
    EXPECT_EQ(Form->windowTitle(), "Numerak! 3.0 : " + path);
    TImageIO check;
    // The file is loaded back to prove its size and its 200 dpi were written.
    check.LoadFromFile(path.toStdString());
    EXPECT_EQ(check.Params.Width, 6);
    EXPECT_EQ(check.Params.Height, 3);
    EXPECT_EQ(check.Params.DpiX, 200) << "the file keeps the scanner's resolution";
    EXPECT_EQ(View()->Tag, 1) << "the document keeps its modified flag";

    // The second save goes to the same path and the replace question is answered No. The title and
    // the file's modification time must then stay as they were.
    const qint64 before = QFileInfo(path).lastModified().toMSecsSinceEpoch();
    Form->setWindowTitle("kept");
    Script().ChooseSave(path).Answer(TModalResult::mrNo);
    Call(*Form, &TForm1::SpeedButton4Click);
    EXPECT_EQ(Form->windowTitle(), "kept");
    EXPECT_EQ(Script().Shown().back().Text, "Le fichier existe déjà. Le remplacer?");
    EXPECT_EQ(QFileInfo(path).lastModified().toMSecsSinceEpoch(), before);
}

TEST_F(TScanCommandsTest, CopiesStayWithinOneToAHundred)
{
    // No scanner script is needed here: the copy count is clamped by the up-down control alone,
    // 250 to 100 and 0 to 1, and the edit box mirrors the value.
    Form = CreateForm();
    Form->UpDown1->SetPosition(250);
    EXPECT_EQ(Form->UpDown1->Position(), 100);
    EXPECT_EQ(Form->Edit1->text(), "100");
    Form->UpDown1->SetPosition(0);
    EXPECT_EQ(Form->UpDown1->Position(), 1);
    EXPECT_EQ(Form->Edit1->text(), "1");
}

}  // namespace
