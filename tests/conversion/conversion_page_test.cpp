/*
 * Drives the picture conversion page of the main form through its click handlers, as a user would.
 * Each test gets a new form and a temporary folder with source and target subfolders; pictures are
 * written into source, and outputs are checked in target with outside decoders. ShowFolders must
 * run before Select, because Select looks names up in the listed items. ChooseFormats sets each
 * radio group and then calls its handler itself, and Convert answers the closing message through
 * Script and returns its text. Messages are checked in French unless a test switches the language.
 */
#include "conversion/conversion_formats.h"
#include "conversion/conversion_run.h"
#include "conversion/shell_list_view.h"
#include "conversion/shell_tree_view.h"
#include "formats/imageio/image_io.h"
#include "platform/controls/radio_group.h"
#include "platform/view/image_view.h"
#include "tests/support/peer_tools.h"
#include "tests/support/temp_dir.h"
#include "tests/harness/gui_test.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include <filesystem>

using namespace test_support;

namespace {

void SaveImage(TImageIO& io, const std::string& path)
{
    io.SaveToFile(path);
    // A fatal failure here only leaves this helper; the caller goes on.
    ASSERT_FALSE(io.Aborting) << path;
}

class ConversionPageTest : public TGuiTest {
protected:
    void SetUp() override
    {
        TGuiTest::SetUp();
        // Created after the base set-up, so the harness the form needs already exists.
        Form = CreateForm();
        std::filesystem::create_directories(Source);
        std::filesystem::create_directories(Target);
    }
    void TearDown() override
    {
        // The form is destroyed before the base tear-down, while the harness it was built in still
        // exists.
        Form.reset();
        TGuiTest::TearDown();
    }

    // A small colour picture, different for each seed.
    void MakePicture(const std::string& name, int seed = 0)
    {
        TImageIO io;
        // The width is 40 plus seed and the height is 30, so later checks can tell pictures apart
        // by width alone: seed 9 gives 49 pixels.
        MakeTestPicture(*io.IEBitmap(), 40 + seed, 30, seed);
        SaveImage(io, Source + "/" + name);
    }

    // Points both trees at the work folders and waits until the list shows count files.
    void ShowFolders(int count)
    {
        bool listed = false;
        // Connected before SetPath, so a listing that finishes during SetPath still sets listed;
        // the wait needs both the signal and the right count.
        const QMetaObject::Connection connection =
            QObject::connect(Form->FileList1, &TShellListView::Listed, [&listed] { listed = true; });
        ASSERT_TRUE(Form->DirTree1->SetPath(QString::fromStdString(Source)));
        ASSERT_TRUE(Form->DirTree2->SetPath(QString::fromStdString(Target)));
        EXPECT_TRUE(WaitFor([&] { return listed && Form->FileList1->Count() == count; })) << Listed().join(' ').toStdString();
        // Disconnected because the lambda holds a reference to the local flag.
        QObject::disconnect(connection);
    }

    QStringList Listed() const
    {
        QStringList names;
        for (int item = 0; item < Form->FileList1->Count(); ++item) names << Form->FileList1->ItemName(item);
        return names;
    }

    QStringList SelectedNames() const
    {
        QStringList names;
        for (int item = 0; item < Form->FileList1->Count(); ++item)
            if (Form->FileList1->Selected(item)) names << Form->FileList1->ItemName(item);
        return names;
    }

    void Select(const QStringList& names)
    {
        for (const QString& name : names) {
            const int item = int(Listed().indexOf(name));
            // indexOf gives -1 for a name that is not listed.
            ASSERT_GE(item, 0) << name.toStdString();
            Form->FileList1->SetSelected(item, true);
        }
    }

    void ChooseFormats(const QString& source, const QString& target)
    {
        Form->RadioGroup1->setCurrentText(source);
        // Setting the text alone does not run the handler, so it is called explicitly; the source
        // is set first because a destination that clashes with it yields.
        Call(*Form, &TForm1::RadioGroup1Click);
        Form->RadioGroup2->setCurrentText(target);
        Call(*Form, &TForm1::RadioGroup2Click);
    }

    // Presses "&Convertir" and returns the closing message.
    QString Convert()
    {
        Script().Answer(TModalResult::mrOk);
        const size_t before = Script().Shown().size();
        Call(*Form, &TForm1::Button2Click);
        // Compares the counts from before and after, so a run that shows no message returns an
        // empty string instead of an older message.
        return Script().Shown().size() > before ? Script().Shown().back().Text : QString();
    }

    std::vector<std::string> TargetFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Target)) names.push_back(entry.path().filename().string());
        // Sorted, so comparisons do not depend on the order of the folder listing.
        std::sort(names.begin(), names.end());
        return names;
    }

    TTempDir Dir;
    // Members are built in declaration order, so Dir exists before these paths are made from it.
    const std::string Source = Dir / "source";
    const std::string Target = Dir / "target";
    std::unique_ptr<TForm1> Form;
};

TEST_F(ConversionPageTest, FormatListsNeverShowTheSameFormat)
{
    // Indexes into the two format groups; on a clash, the destination moves to index 0, or to 1
    // when 0 is the clashing one, whichever group was changed.
    struct Case { const char* changed; int source, target; int expectedTarget; };
    const Case cases[] = {
        {"source", 1, 1, 0},  // "gif" as source while the destination is "gif": "tif"
        {"source", 0, 0, 1},  // "tif" as source while the destination is "tif": "gif"
        {"source", 4, 4, 0},
        {"source", 3, 2, 2},  // no clash: the destination stays
        {"target", 2, 2, 0},  // the destination yields also when it is the one chosen
        {"target", 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.changed) + " " + std::to_string(c.source) + "/" + std::to_string(c.target));
        Form->RadioGroup1->setCurrentIndex(c.source);
        Form->RadioGroup2->setCurrentIndex(c.target);
        // Only the handler of the group named as changed runs.
        Call(*Form, std::string(c.changed) == "source" ? &TForm1::RadioGroup1Click : &TForm1::RadioGroup2Click);
        EXPECT_EQ(Form->RadioGroup1->currentIndex(), c.source);
        EXPECT_EQ(Form->RadioGroup2->currentIndex(), c.expectedTarget);
    }
}

TEST_F(ConversionPageTest, ListsOnlyTheExactExtensionOfTheSourceFormatInAnyCase)
{
    MakePicture("a.TIF");
    MakePicture("b.tiff");
    MakePicture("c.jpg");
    MakePicture("d.tif");
    MakePicture("d10.tif");
    MakePicture("d2.tif");
    // "b.tiff", "c.jpg" and the folder named "folder.tif" are all left out, which leaves four
    // items.
    std::filesystem::create_directories(Source + "/folder.tif");
    ShowFolders(4);
    // Sorted without regard to case, numbers by value.
    EXPECT_EQ(Listed(), QStringList({"a.TIF", "d.tif", "d2.tif", "d10.tif"}));
    EXPECT_EQ(Form->TeLabel1->text(), QString::fromStdString(Source));
    EXPECT_EQ(Form->TeLabel2->text(), QString::fromStdString(Target));

    // A new source format lists its files at once, and the item selected before stays selected.
    Form->FileList1->SetSelected(1, true);
    ChooseFormats("jpg", "png");
    EXPECT_EQ(Listed(), QStringList({"c.jpg"}));
    EXPECT_EQ(SelectedNames(), QStringList());
    Form->FileList1->SetSelected(0, true);
    ChooseFormats("tif", "png");
    EXPECT_EQ(SelectedNames(), QStringList({"a.TIF"}));
}

TEST_F(ConversionPageTest, NamesOutputsByTheBaseUpToTheFirstDotAndConvertsOnlyTheSelection)
{
    // Seeding with the name length gives each picture its own width, photo.tif 49 and left.tif 48.
    for (const char* name : {"photo.tif", "my.photo.tif", "scan.page1.tif", "left.tif", "right.tif"}) MakePicture(name, int(std::strlen(name)));
    ShowFolders(5);
    ChooseFormats("tif", "png");
    Select({"photo.tif", "my.photo.tif", "scan.page1.tif"});
    EXPECT_EQ(Convert(), "Conversion terminée.");

    // Each output is named by the part of the name before its first dot, so "my.photo.tif" becomes
    // my.png, and the two unselected files give no output.
    EXPECT_EQ(TargetFiles(), (std::vector<std::string>{"my.png", "photo.png", "scan.png"}));
    for (const auto& [source, target] : {std::pair{"photo.tif", "photo.png"}, {"my.photo.tif", "my.png"}, {"scan.page1.tif", "scan.png"}}) {
        const TRgbImage converted = PeerDecode(Dir, Target + "/" + target);
        ASSERT_TRUE(converted.Valid()) << target;
        EXPECT_TRUE(ImagesMatch(converted, PeerDecode(Dir, Source + "/" + source))) << target;
    }
    EXPECT_EQ(SelectedNames(), QStringList());
    EXPECT_EQ(Form->FileList1->Count(), 5);
    // With nothing selected nothing is written, and the run still ends with its message.
    EXPECT_EQ(Convert(), "Conversion terminée.");
    EXPECT_EQ(TargetFiles().size(), 3u);
    // The preview still works after a run.
    Select({"left.tif"});
    Call(*Form, &TForm1::FileList1Click);
    // left.tif was made with seed 8, so 40 + 8 shows that the preview loaded that very file.
    EXPECT_EQ(Form->ImageView2->IEBitmap().Width(), 40 + 8);
}

TEST_F(ConversionPageTest, BlackAndWhiteTiffBecomesTrueColourJpeg)
{
    TImageIO io;
    TIEBitmap& bitmap = *io.IEBitmap();
    // 64 one-bit pixels make 8 bytes per row; each row is filled with 0xF0 or 0x0F, and the
    // pattern switches every 8 rows as y/8 alternates between even and odd.
    bitmap.Allocate(64, 48, ipf1Bit);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 8; ++x) bitmap.ScanLine(y)[x] = (y / 8) % 2 ? 0xF0 : 0x0F;
    io.Params.BitsPerSample = 1;
    io.Params.SamplesPerPixel = 1;
    SaveImage(io, Source + "/page.tif");
    // Confirms the saved file really holds 1 bit per sample before its conversion is tested.
    ASSERT_EQ(RunOutput("tiffinfo " + Source + "/page.tif | grep -o 'Bits/Sample: [0-9]*'"), "Bits/Sample: 1\n");
    ShowFolders(1);
    ChooseFormats("tif", "jpg");
    Select({"page.tif"});
    EXPECT_EQ(Convert(), "Conversion terminée.");
    EXPECT_EQ(RunOutput("identify -format '%[colorspace] %[channels] %z' " + Target + "/page.jpg"), "sRGB srgb 8");
}

TEST_F(ConversionPageTest, FilesThatCannotBeReadOrShareAnOutputAreListedAndNothingIsWrittenForThem)
{
    MakePicture("a.tif", 1);
    // Starts like a TIFF header and then holds only text; the explicit length of 26 keeps the
    // embedded NUL.
    WriteFile(Source + "/b.tif", std::string("II*\0this is not a picture", 26));
    MakePicture("c.tif", 3);
    std::vector<uint8_t> truncated = ReadFile(Source + "/a.tif");
    truncated.resize(truncated.size() / 2);
    // The first half of a valid file, a cut-off picture that cannot be read.
    WriteFile(Source + "/d.tif", truncated);
    MakePicture("e.tif", 5);
    // e.v2.tif maps to the same e.bmp as e.tif; e.tif is converted, and e.v2.tif is the one
    // reported.
    MakePicture("e.v2.tif", 6);
    MakePicture("f.tif", 7);
    ShowFolders(7);
    ChooseFormats("tif", "bmp");
    for (int item = 0; item < 7; ++item) Form->FileList1->SetSelected(item, true);
    // Gone between the listing and the conversion: it can no longer be opened.
    std::filesystem::remove(Source + "/f.tif");

    const QString report = Convert();
    // The four are b, d, e.v2 and f; e.tif is converted, so no line starts with "e.tif : ".
    EXPECT_TRUE(report.startsWith("Conversion terminée.\n\nCes 4 fichiers n'ont pas été convertis :")) << report.toStdString();
    for (const char* line : {"\nb.tif : ", "\nd.tif : ", "\ne.tif : ", "\nf.tif : "}) {
        const bool expected = std::string(line) != "\ne.tif : ";
        EXPECT_EQ(report.contains(line), expected) << line;
    }
    EXPECT_TRUE(report.contains("\ne.v2.tif : e.bmp est déjà le fichier converti de e.tif.")) << report.toStdString();
    EXPECT_TRUE(report.contains("\nf.tif : le fichier n'existe plus.")) << report.toStdString();

    // Nothing under the names of the files that failed, not even the previous file's picture.
    EXPECT_EQ(TargetFiles(), (std::vector<std::string>{"a.bmp", "c.bmp", "e.bmp"}));
    EXPECT_TRUE(ImagesMatch(PeerDecode(Dir, Target + "/c.bmp"), PeerDecode(Dir, Source + "/c.tif")));
    EXPECT_TRUE(ImagesMatch(PeerDecode(Dir, Target + "/e.bmp"), PeerDecode(Dir, Source + "/e.tif")));
    EXPECT_EQ(SelectedNames(), QStringList());
}

TEST_F(ConversionPageTest, ALongListOfFailuresIsCutShort)
{
    QStringList sources;
    for (int i = 0; i < 25; ++i) sources << QString::fromStdString(Source + "/missing" + std::to_string(i) + ".tif");
    // Runs the conversion object directly, with no form and no dialog, on 25 files that do not
    // exist.
    TConversionRun run(sources, QString::fromStdString(Target), ConversionFormats()[4]);
    for (int item = 0; item < run.Count(); ++item) run.Convert(item, Form->ImageIO3);
    const QStringList lines = run.Report().split('\n');
    // Three lines of heading, 20 named files, and one closing line for the 25 - 20 = 5 files that
    // are not named.
    ASSERT_EQ(lines.size(), 3 + 20 + 1);
    EXPECT_EQ(lines[2], "Ces 25 fichiers n'ont pas été convertis :");
    EXPECT_EQ(lines[3], "missing0.tif : le fichier n'existe plus.");
    EXPECT_EQ(lines.back(), "… et 5 autres.");
    EXPECT_TRUE(TargetFiles().empty());
}

TEST_F(ConversionPageTest, AnOutputThatCannotBeReplacedIsReportedAndKept)
{
    MakePicture("a.tif", 1);
    MakePicture("b.tif", 2);
    const std::string locked = Target + "/a.png";
    WriteFile(locked, std::string("old content"));
    // Read-only for its owner and group, so replacing it fails.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    ShowFolders(2);
    ChooseFormats("tif", "png");
    Select({"a.tif", "b.tif"});

    const QString report = Convert();
    // A single failure takes the singular heading.
    EXPECT_EQ(report, "Conversion terminée.\n\nCe fichier n'a pas été converti :\na.tif : a.png est protégé en écriture et n'a pas été remplacé.");
    const std::vector<uint8_t> kept = ReadFile(locked);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "old content");
    // a.png is the old file that was kept, while b.png is a real conversion.
    EXPECT_EQ(TargetFiles(), (std::vector<std::string>{"a.png", "b.png"}));
}

TEST_F(ConversionPageTest, WithoutDestinationFolderNothingStarts)
{
    MakePicture("a.tif");
    ShowFolders(1);
    // The destination folder was never chosen (the save folder did not exist, say).
    EXPECT_FALSE(Form->DirTree2->SetPath(QString::fromStdString(Dir / "missing")));
    // Clears the current item, so the destination tree has no path at all.
    Form->DirTree2->setCurrentIndex(QModelIndex());
    EXPECT_EQ(Form->DirTree2->Path(), QString());
    EXPECT_EQ(Form->TeLabel2->text(), QString());
    Select({"a.tif"});
    Script().Answer(TModalResult::mrOk);
    Call(*Form, &TForm1::Button2Click);
    ASSERT_EQ(Script().Shown().size(), 1u);
    EXPECT_TRUE(Script().Shown()[0].Text.contains("dossier")) << Script().Shown()[0].Text.toStdString();
    EXPECT_TRUE(TargetFiles().empty());
    // The refused run leaves the selection as it was.
    EXPECT_EQ(SelectedNames(), QStringList({"a.tif"}));
}

TEST_F(ConversionPageTest, RunShowsProgressAndIgnoresASecondPress)
{
    for (int i = 0; i < 3; ++i) MakePicture("p" + std::to_string(i) + ".tif", i);
    ShowFolders(3);
    ChooseFormats("tif", "gif");
    Select({"p0.tif", "p1.tif", "p2.tif"});
    QStringList seen;
    // Runs between files, as the user's events do.
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (Form->ConversionProgress->isHidden()) return;
        if (seen.isEmpty() || seen.back() != Form->ConversionProgress->text()) seen << Form->ConversionProgress->text();
        EXPECT_FALSE(Form->Button2->isEnabled());
        EXPECT_FALSE(Form->GroupBox5->isEnabled());
        Call(*Form, &TForm1::Button2Click);
    });
    during.start(0);
    EXPECT_EQ(Convert(), "Conversion terminée.");
    during.stop();
    // One text per file, and the second presses add neither a run nor extra outputs.
    EXPECT_EQ(seen, QStringList({"Conversion de p0.tif (1 sur 3)", "Conversion de p1.tif (2 sur 3)", "Conversion de p2.tif (3 sur 3)"}));
    EXPECT_TRUE(Form->ConversionProgress->isHidden());
    EXPECT_TRUE(Form->Button2->isEnabled());
    EXPECT_TRUE(Form->GroupBox5->isEnabled());
    EXPECT_EQ(TargetFiles(), (std::vector<std::string>{"p0.gif", "p1.gif", "p2.gif"}));
}

TEST_F(ConversionPageTest, ClosingTheWindowEndsTheRun)
{
    for (int i = 0; i < 3; ++i) MakePicture("p" + std::to_string(i) + ".tif", i);
    Form->show();
    ShowFolders(3);
    ChooseFormats("tif", "png");
    Select({"p0.tif", "p1.tif", "p2.tif"});
    // The close is queued and runs at the conversion's first event processing, before any file is
    // done; RequestClose must return true, meaning the close was accepted.
    QTimer::singleShot(0, Form.get(), [this] { EXPECT_TRUE(RequestClose(*Form)); });
    Call(*Form, &TForm1::Button2Click);
    // Nobody is left to read a report; the files not reached yet are not converted.
    EXPECT_TRUE(Script().Shown().empty());
    EXPECT_TRUE(TargetFiles().empty());
}

TEST_F(ConversionPageTest, MenuPointsBothTreesAtTheSaveFolderAndPreviewShowsTheLastSelectedFile)
{
    // Scripts the folder dialog's answer; the button handler then points both trees at the chosen
    // folder.
    Script().ChooseFolder(QString::fromStdString(Target));
    Call(*Form, &TForm1::SpeedButton8Click);
    EXPECT_EQ(Form->DirTree1->Path(), QString::fromStdString(Target));
    EXPECT_EQ(Form->DirTree2->Path(), QString::fromStdString(Target));

    MakePicture("a.tif", 1);
    MakePicture("b.tif", 9);
    // The menu handler takes its folder from Label7's text, switches to the conversion tab and
    // points both trees at that folder.
    Form->Label7->setText(QString::fromStdString(Source));
    Call(*Form, &TForm1::Conversiondimages1_oldClick);
    EXPECT_EQ(Form->PageControl1->currentWidget(), Form->TeTabSheet3);
    EXPECT_EQ(Form->DirTree1->Path(), QString::fromStdString(Source));
    EXPECT_EQ(Form->DirTree2->Path(), QString::fromStdString(Source));
    ASSERT_TRUE(WaitFor([&] { return Form->FileList1->Count() == 2; }));

    Select({"a.tif", "b.tif"});
    Call(*Form, &TForm1::FileList1Click);
    // b.tif was made with seed 9, so a width of 49 shows that the last selected file is previewed,
    // and ImageIO3 holds its name.
    EXPECT_EQ(Form->ImageView2->IEBitmap().Width(), 49);
    EXPECT_EQ(Form->ImageIO3.Params.FileName, Source + "/b.tif");
}

// The trees read nothing until the page is first shown; what happened before must still reach
// them: the save folder read at start, a language switch, a folder chosen with "..".
TEST_F(ConversionPageTest, FirstShownThePageFollowsTheSaveFolderOfTheMomentInEitherLanguage)
{
    struct Case { const char* name; bool english; bool chooseTarget; };
    const Case cases[] = {
        {"save folder read at start", false, false},
        {"after a switch to English", true, false},
        {"folder chosen before the page was shown", false, true},
    };
    MakePicture("a.tif");
    MakePicture("b.tif", 1);
    MakePicture("c.tif", 2);
    std::filesystem::copy_file(Source + "/a.tif", Target + "/t.tif");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old form is destroyed before the settings are stored, so the next form reads the
        // stored folder when it is created.
        Form.reset();
        ASSERT_NO_FATAL_FAILURE(StoreSettings({{QStringLiteral("Répertoire"), QString::fromStdString(Source)}}));
        Form = CreateForm();
        // Button 1 switches to English, as the group title check below shows.
        if (c.english) Form->langage->Button(1)->click();
        if (c.chooseTarget) {
            Script().ChooseFolder(QString::fromStdString(Target));
            Call(*Form, &TForm1::SpeedButton8Click);
        }
        const QString folder = QString::fromStdString(c.chooseTarget ? Target : Source);
        Form->show();
        Form->PageControl1->setCurrentWidget(Form->TeTabSheet3);
        // The target folder holds only t.tif, while the source holds three pictures.
        EXPECT_TRUE(WaitFor([&] { return Form->FileList1->Count() == (c.chooseTarget ? 1 : 3); }))
            << Listed().join(' ').toStdString();
        EXPECT_EQ(Form->DirTree1->Path(), folder);
        EXPECT_EQ(Form->DirTree2->Path(), folder);
        // The folders above it are read after the tree is shown; it stays in view meanwhile.
        for (TShellTreeView* tree : {Form->DirTree1, Form->DirTree2})
            EXPECT_TRUE(WaitFor([&] { return tree->viewport()->rect().contains(tree->visualRect(tree->currentIndex())); }));
        EXPECT_EQ(Form->TeLabel1->text(), folder);
        EXPECT_EQ(Form->TeLabel2->text(), folder);
        EXPECT_EQ(Form->GroupBox5->title(), c.english ? QStringLiteral("Pictures to convert from:")
                                                      : QStringLiteral("Images à convertir depuis:"));
    }
}

}  // namespace
