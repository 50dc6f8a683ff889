#include "tests/documents/form_fixture.h"

#include "documents/image_file_dialogs.h"
#include "formats/imageio/image_io.h"
#include "platform/controls/radio_group.h"
#include "platform/errors/errors.h"
#include "platform/proc/io_previews_dialog.h"
#include "platform/view/image_view.h"
#include "tests/support/peer_required.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QComboBox>
#include <QTabWidget>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using TOpenSaveTest = TFormTest;

TEST_F(TOpenSaveTest, OpenShowsCaptionTabNameAndStatus)
{
    REQUIRE_TOOLS("convert");
    const QString path = WorkPath("scan.tif");
    const int made = QProcess::execute("convert", {"-size", "1700x2200", "xc:white", "-units", "PixelsPerInch", "-density", "200",
                                                   "-compress", "lzw", path});
    ASSERT_EQ(made, 0);
    Open(path);
    ASSERT_EQ(Form->DocumentCount(), 1);
    EXPECT_EQ(Form->windowTitle(), "Numerak! 3.0 : " + path);
    EXPECT_EQ(TabText(0), "scan.tif");
    EXPECT_EQ(View()->accessibleName(), "scan.tif");
    const QString status = Form->StatusText();
    EXPECT_EQ(status, "TIFF Bitmap (TIF) LZW / 200 dpi / Longueur: 1700 pixels / Largeur: 2200 pixels");
    EXPECT_EQ(Form->LastImageWidth, 1700);
    EXPECT_EQ(Form->LastImageHeight, 2200);
    EXPECT_EQ(View()->Tag, 0);
    EXPECT_TRUE(View()->AutoFit());
    QCoreApplication::processEvents();
    EXPECT_EQ(View()->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(View()->verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(View()->verticalScrollBar()->isVisible());
    for (const char* control : {"Copier1", "Enregistrersous1", "fermer", "retour45", "SpeedButton10", "zoom", "Annuler1"})
        EXPECT_TRUE(Enabled(control)) << control;
    EXPECT_FALSE(Enabled("toutfermer"));
    EXPECT_TRUE(Form->PopupMenu1AutoPopup);
}

TEST_F(TOpenSaveTest, OpeningTwiceGivesTwoTabsOfOneName)
{
    const QString path = MakeBmp("page.bmp", 30, 20);
    Form->PageControl1->setCurrentIndex(1);  // the settings page stays in front
    Open(path);
    Form->zoom->setEditText("50");
    Open(path);
    EXPECT_EQ(Form->PageControl1->currentIndex(), 1);
    // The zoom bar starts again at 0 and the new view stays fitted.
    EXPECT_EQ(Form->TrackBar1->value(), 0);
    EXPECT_TRUE(Enabled("TrackBar1"));
    EXPECT_TRUE(View()->AutoFit());
    ASSERT_EQ(Form->DocumentCount(), 2);
    EXPECT_EQ(TabText(0), "page.bmp");
    EXPECT_EQ(TabText(1), "page.bmp");
    EXPECT_TRUE(Enabled("toutfermer"));
    EXPECT_TRUE(Enabled("CustomItem1"));
    EXPECT_EQ(Script->Shown().back().Options.Title, "Ouvrir une image");
    EXPECT_TRUE(Script->Shown().back().Options.Filter.startsWith("All graphics ("));
    // AVI is offered in "All graphics" and as the last type, though no reader takes it.
    const QString filter = Script->Shown().back().Options.Filter;
    EXPECT_TRUE(filter.contains(" *.avi);;") && filter.endsWith(";;Video for Windows (AVI) (*.avi)")) << filter.toStdString();
}

TEST_F(TOpenSaveTest, CancelledOpenCreatesNoTab)
{
    Script->ChooseOpen(QString());
    Form->Ouvrir1_oldClick();
    EXPECT_EQ(Form->DocumentCount(), 0);
    EXPECT_EQ(Form->windowTitle(), "Numerak! 3.0");
}

// A load that produces nothing says why and leaves no empty tab.
TEST_F(TOpenSaveTest, FailedLoadsAreReported)
{
    Open(MakeBmp("kept.bmp", 8, 8));
    const QString unknown = WorkPath("notes.xyz"), fake = WorkPath("fake.bmp"), truncated = WorkPath("cut.bmp");
    const QString metafile = WorkPath("drawing.wmf"), video = WorkPath("clip.avi");
    for (const QString& p : {unknown, fake, metafile, video}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not an image at all");
    }
    {
        QFile whole(MakeBmp("whole.bmp", 200, 200));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        QFile cut(truncated);
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write(whole.read(whole.size() / 2));
    }
    const QString before = Form->StatusText();
    struct TCase {
        QString Path;
        int Tabs;          // documents after the open
        QString Expected;  // in the message
    };
    const TCase cases[] = {
        {unknown, 1, "aucun lecteur"},
        {fake, 1, "Windows Bitmap"},
        // Known formats without a reader are named as not supported rather than damaged.
        {metafile, 1, "le format Windows Metafile n'est pas pris en charge"},
        {video, 1, "le format Video for Windows (AVI) n'est pas pris en charge"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        Script->ChooseOpen(c.Path).Answer(TModalResult::mrOk);
        Form->Ouvrir1_oldClick();
        EXPECT_EQ(Form->DocumentCount(), c.Tabs);
        EXPECT_EQ(Form->StatusText(), before);
        const QString message = Script->ShownTexts().last();
        EXPECT_TRUE(message.contains(c.Path) && message.contains(c.Expected)) << message.toStdString();
    }
    EXPECT_EQ(TabText(0), "kept.bmp");

    // A BMP cut in the middle of its pixels is refused (the reader wants every row in the file
    // before it reads one): the error box names the file and no tab stays.
    Script->ChooseOpen(truncated).Answer(TModalResult::mrOk);
    Form->Ouvrir1_oldClick();
    const QString message = Script->ShownTexts().last();
    EXPECT_TRUE(message.contains(truncated) && message.contains("Windows Bitmap")) << message.toStdString();
    EXPECT_EQ(Form->DocumentCount(), 1);

    // A file that cannot be opened at all goes to the error box; no empty tab stays.
    Script->ChooseOpen(WorkPath("missing.bmp")).AcceptError();
    Guarded([this] { Form->Ouvrir1_oldClick(); });
    EXPECT_TRUE(Script->ShownTexts().last().contains(WorkPath("missing.bmp"))) << Script->ShownTexts().last().toStdString();
    EXPECT_EQ(Form->DocumentCount(), 1);
    EXPECT_EQ(Form->StatusText(), before);
}

struct TSaveCase {
    int Language;
    const char* Question;
};

class TSaveAsTest : public TFormTest, public ::testing::WithParamInterface<TSaveCase> {};

TEST_P(TSaveAsTest, OverwriteQuestionInEachLanguage)
{
    Form->langage->SetItemIndex(GetParam().Language);
    Open(MakeBmp("page.bmp", 12, 10));
    Form->Ngatif1_oldClick();
    const QString target = WorkPath("old.bmp");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    const qint64 oldSize = QFileInfo(target).size();

    Script->ChooseSave(target, 5).Answer(TModalResult::mrNo);
    Form->Enregistrersous1_oldClick();
    EXPECT_EQ(Script->ShownTexts().last(), QString::fromUtf8(GetParam().Question));
    EXPECT_EQ(QFileInfo(target).size(), oldSize);
    EXPECT_EQ(View()->Tag, 1);

    Script->ChooseSave(target, 5).Answer(TModalResult::mrYes);
    Form->Enregistrersous1_oldClick();
    EXPECT_NE(QFileInfo(target).size(), oldSize);
    EXPECT_EQ(View()->Tag, 0);
    EXPECT_EQ(TabText(0), "page.bmp");  // save as renames nothing
    EXPECT_EQ(Script->Shown()[Script->Shown().size() - 2].Options.FileName, "page.bmp");
}

INSTANTIATE_TEST_SUITE_P(Languages, TSaveAsTest,
                         ::testing::Values(TSaveCase{0, "Le fichier existe déjà. Le remplacer?"}, TSaveCase{1, "File exist. Replace?"}));

TEST_F(TOpenSaveTest, SaveDialogTypesAndExtensionRules)
{
    const QStringList types = SaveImageFilter().split(";;");
    ASSERT_EQ(types.size(), 12);
    EXPECT_EQ(types[0], "JPEG Bitmap (JPG) (*.jpg)");
    EXPECT_EQ(types[4], "Windows Bitmap (BMP) (*.bmp)");
    EXPECT_EQ(types[6], "Targa Bitmap (TGA) (*.tga)");
    EXPECT_EQ(types[7], "Portable PixMap (PXM) (*.pxm)");
    EXPECT_EQ(types[11], "Compuserve Bitmap (GIF) (*.gif)");
    const std::tuple<QString, int, QString> renames[] = {
        {"Image 0", 2, "Image 0.tif"}, {"scan.v2.bmp", 1, "scan.jpg"}, {"photo.jpg", 12, "photo.gif"},
        {"/opt/scan.d/Image 0.bmp", 2, "/opt/scan.d/Image 0.tif"}};  // the full name that save all leaves
    for (const auto& [name, type, expected] : renames) EXPECT_EQ(NameForSaveType(name, type), expected);
    EXPECT_EQ(WithSaveTypeExtension("Image 0", 5), "Image 0.bmp");
    EXPECT_EQ(WithSaveTypeExtension("/a.b/Image 0", 5), "/a.b/Image 0.bmp");
    EXPECT_EQ(WithSaveTypeExtension("x.png", 5), "x.png");

    // Confirming a name without extension with the BMP type selected writes a BMP.
    Open(MakeBmp("page.bmp", 5, 5));
    Script->ChooseSave(WorkPath("Image 0"), 5);
    Form->Enregistrersous1_oldClick();
    EXPECT_TRUE(QFileInfo::exists(WorkPath("Image 0.bmp")));
}

TEST_F(TOpenSaveTest, DefaultFormatPreselectsTheSaveType)
{
    Open(MakeBmp("page.bmp", 5, 5));
    const std::pair<int, int> cases[] = {{0, 2}, {1, 5}, {2, 1}, {3, 4}, {4, 12}};
    for (auto [item, filterIndex] : cases) {
        Form->formats->SetItemIndex(item);
        Form->formatsClick();
        Script->ChooseSave(QString());
        Form->Enregistrersous1_oldClick();
        EXPECT_EQ(Script->Shown().back().Options.FilterIndex, filterIndex) << item;
    }
}

// A little-endian field of a BMP file, 0 when the file is shorter.
uint32_t BmpField(const QString& path, int offset, int bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(offset)) return 0;
    const QByteArray b = f.read(bytes);
    uint32_t value = 0;
    for (int i = b.size() - 1; i >= 0; --i) value = value << 8 | uint8_t(b[i]);
    return b.size() < bytes ? 0 : value;
}

// Header size field: 12 for the OS/2 form, 40 for the Windows one.
uint32_t BmpHeaderSize(const QString& path)
{
    return BmpField(path, 14, 4);
}

// ImageMagick's name of the file's format and its size, or empty when it cannot read it.
QString PeerIdentify(const QString& path)
{
    QProcess identify;
    identify.start("identify", {"-format", "%m %wx%h", path});
    if (!identify.waitForFinished(30000) || identify.exitCode() != 0) return {};
    return QString::fromUtf8(identify.readAllStandardOutput()).trimmed();
}

// Every writable type of the save dialog writes a file that we and ImageMagick read back at
// the same size, in the format the type names (the pixmap writer picks its kind from the
// image, not from the extension, so for those only the size is checked), with the pixels kept
// by the lossless ones.
TEST_F(TOpenSaveTest, SavesInEachWritableFormat)
{
    REQUIRE_TOOLS("identify");
    Open(MakeBmp("page.bmp", 40, 30));
    ASSERT_FALSE(PeerIdentify(WorkPath("page.bmp")).isEmpty());
    struct TCase {
        int FilterIndex;
        const char* Name;
        TImageFileType Type;
        const char* PeerFormat;  // null: any pixmap kind
        bool Lossless;
    };
    const TCase cases[] = {
        {1, "out.jpg", ftJPEG, "JPEG", false}, {2, "out.tif", ftTIFF, "TIFF", true},  {3, "out.pcx", ftPCX, "PCX", true},
        {4, "out.png", ftPNG, "PNG", true},    {5, "win.bmp", ftBMP, "BMP3", true},   {6, "os2.bmp", ftBMP, "BMP2", true},
        {7, "out.pxm", ftPXM, "PPM", true},    {8, "out.ppm", ftPXM, "PPM", true},    {9, "out.pgm", ftPXM, nullptr, false},
        {10, "out.pbm", ftPXM, nullptr, false}, {11, "out.gif", ftGIF, "GIF", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = WorkPath(c.Name);
        View()->Tag = 1;
        Script->ChooseSave(path, c.FilterIndex);
        Form->Enregistrersous1_oldClick();
        EXPECT_EQ(View()->Tag, 0);
        TImageIO check;
        check.LoadFromFile(path.toStdString());
        EXPECT_FALSE(check.Aborting);
        EXPECT_EQ(check.Params.FileType, c.Type);
        EXPECT_EQ(check.IEBitmap()->Width(), 40);
        EXPECT_EQ(check.IEBitmap()->Height(), 30);
        if (c.Lossless) {
            EXPECT_EQ(PixelAt(*check.IEBitmap(), 39, 29), PixelAt(View()->IEBitmap(), 39, 29));
            EXPECT_EQ(PixelAt(*check.IEBitmap(), 3, 2), PixelAt(View()->IEBitmap(), 3, 2));
        }
        const QString found = PeerIdentify(path);
        EXPECT_TRUE(found.endsWith(" 40x30")) << found.toStdString();
        if (c.PeerFormat) {
            EXPECT_TRUE(found.startsWith(QString(c.PeerFormat) + ' ')) << found.toStdString();
        }
    }
    // The two BMP types write the two header forms.
    EXPECT_EQ(BmpHeaderSize(WorkPath("win.bmp")), 40u);
    EXPECT_EQ(BmpHeaderSize(WorkPath("os2.bmp")), 12u);
    TImageIO os2;
    os2.LoadFromFile(WorkPath("os2.bmp").toStdString());
    EXPECT_EQ(os2.Params.BmpVersion, 2);
    // A name of another format keeps its format whatever BMP type is selected.
    Script->ChooseSave(WorkPath("typed.png"), 6);
    Form->Enregistrersous1_oldClick();
    TImageIO typed;
    typed.LoadFromFile(WorkPath("typed.png").toStdString());
    EXPECT_EQ(typed.Params.FileType, ftPNG);
}

TEST_F(TOpenSaveTest, UnwritableNameWritesNothingAndStaysModified)
{
    Open(MakeBmp("page.bmp", 4, 4));
    Form->Ngatif1_oldClick();
    for (const char* name : {"out.ico", "out.xyz"}) {
        Script->ChooseSave(WorkPath(name)).Answer(TModalResult::mrOk);
        Form->Enregistrersous1_oldClick();
        EXPECT_FALSE(QFileInfo::exists(WorkPath(name)));
        EXPECT_EQ(View()->Tag, 1);
        EXPECT_TRUE(Script->ShownTexts().last().contains(WorkPath(name)));
    }
    // A folder that does not exist: the error box names the file, and nothing is left behind.
    const QString missing = WorkPath("missing/out.bmp");
    Script->ChooseSave(missing).AcceptError();
    Guarded([this] { Form->Enregistrersous1_oldClick(); });
    EXPECT_EQ(Script->Shown().back().Kind, TDialogKind::dkError);
    EXPECT_TRUE(Script->ShownTexts().last().contains(missing)) << Script->ShownTexts().last().toStdString();
    EXPECT_EQ(View()->Tag, 1);
    // Cancelling the dialog keeps the flag too.
    Script->ChooseSave(QString());
    Form->Enregistrersous1_oldClick();
    EXPECT_EQ(View()->Tag, 1);
    EXPECT_EQ(QDir(FWork.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"page.bmp"});
}

// Answers the image-options dialog of save all, choosing the bit depth when bits is given.
[[nodiscard]] test_support::TModalStep AnswerOptions(bool confirm, int bits = 0)
{
    return WhenModal<TIOPreviewsDialog>([confirm, bits](TIOPreviewsDialog& d) {
        EXPECT_EQ(d.Pages()->count(), 1);
        EXPECT_EQ(d.Pages()->tabText(0), "BMP");
        if (bits) {
            for (QComboBox* combo : d.findChildren<QComboBox*>())
                if (combo->accessibleName() == "Bits per pixel") combo->setCurrentText(QString::number(bits));
        }
        if (!confirm) return d.reject();
        d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
}

// Save all writes into the program's own folder, which every test process of this program
// shares: under ctest -j the tests that use it take this lock first, one at a time.
class TProgramFolderLock {
public:
    TProgramFolderLock()
    {
        const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(".save-all.lock");
        FHandle = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        EXPECT_GE(FHandle, 0) << path.toStdString();
        if (FHandle >= 0) {
            EXPECT_EQ(::flock(FHandle, LOCK_EX), 0);
        }
    }
    ~TProgramFolderLock()
    {
        if (FHandle >= 0) ::close(FHandle);  // closing releases the lock
    }
    TProgramFolderLock(const TProgramFolderLock&) = delete;
    TProgramFolderLock& operator=(const TProgramFolderLock&) = delete;

private:
    int FHandle = -1;
};

TEST_F(TOpenSaveTest, SaveAllWritesTheActiveTabIntoTheProgramFolder)
{
    const TProgramFolderLock lock;
    Form->langage->SetItemIndex(1);  // the name stays French in English
    Open(MakeBmp("a.bmp", 6, 6));
    Open(MakeBmp("b.bmp", 7, 7));
    Form->PageControl2->setCurrentIndex(0);
    const QString expected = QDir(QCoreApplication::applicationDirPath()).filePath("Image 0.bmp");
    QFile::remove(expected);

    const auto cancel = AnswerOptions(false);
    Form->CustomItem1Click();
    EXPECT_FALSE(QFileInfo::exists(expected));
    EXPECT_EQ(View()->Tag, 1);
    EXPECT_FALSE(Form->ProgressBar1->isVisible());

    const auto confirm = AnswerOptions(true);
    Form->CustomItem1Click();
    ASSERT_TRUE(QFileInfo::exists(expected));
    EXPECT_EQ(TabText(0), expected);
    EXPECT_EQ(TabText(1), "b.bmp");
    EXPECT_EQ(Form->StatusText(), " Image 0.bmp ");
    EXPECT_EQ(View()->Tag, 0);
    // Save all replaces its own file without a question, in the depth the options gave.
    View()->Tag = 1;
    const auto eightBits = AnswerOptions(true, 8);
    Form->CustomItem1Click();
    EXPECT_EQ(BmpField(expected, 28, 2), 8u);
    EXPECT_EQ(View()->Tag, 0);
    // A later save as proposes that full path.
    Script->ChooseSave(QString());
    Form->Enregistrersous1_oldClick();
    EXPECT_EQ(Script->Shown().back().Options.FileName, expected);
    QFile::remove(expected);
}

// A handler of the options hook that sets handled stands in for the dialog: save all then
// writes without showing it; one that leaves handled alone lets the dialog show.
TEST_F(TOpenSaveTest, OptionsHookReplacesTheDialogOnlyWhenHandled)
{
    const TProgramFolderLock lock;
    Open(MakeBmp("a.bmp", 6, 6));
    const QString expected = QDir(QCoreApplication::applicationDirPath()).filePath("Image 0.bmp");
    QFile::remove(expected);
    int asked = 0;
    Form->ImageIO1.OnDoPreviews = [&](void* sender, bool& handled) {
        EXPECT_EQ(sender, &Form->ImageIO1);
        ++asked;
        handled = asked == 1;
    };
    Form->CustomItem1Click();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(QFileInfo::exists(expected));
    EXPECT_EQ(View()->Tag, 0);
    QFile::remove(expected);

    const auto cancel = AnswerOptions(false);
    Form->CustomItem1Click();
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(QFileInfo::exists(expected));
    Form->ImageIO1.OnDoPreviews = nullptr;
}

} // namespace
