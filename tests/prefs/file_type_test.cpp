// File-type association: the keys written under the classes root, the check boxes and their
// question, the state read at start-up, and the desktop following every change.

#include "platform/registry/registry.h"
#include "prefs/file_type.h"
#include "tests/harness/gui_test.h"
#include "tests/platform/shell/xdg_test_support.h"

#include "platform/controls/radio_group.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <map>

namespace {
using TKeys = std::map<QString, QString>;
// Marker stored for a key that has no default value.
const QString NoValue = QStringLiteral("(no value)");
// The French confirmation asked before any change to a registered file type.
const QString Question =
    QStringLiteral("Attention! Vous allez modifier le type de fichiers enregistrés. Etes-vous certain de vouloir continuer?");

// Every key below the classes root with its default value.
void Collect(TRegistry& registry, const QString& path, TKeys& keys)
{
    // The key is closed and reopened by absolute path so each recursion level reads its own key.
    // Opening with false does not create it.
    registry.CloseKey();
    registry.OpenKey("\\" + path, false);
    keys[path] = registry.ValueExists("") ? registry.ReadString("") : NoValue;
    const QStringList children = registry.GetKeyNames();
    // Walks depth-first, so keys holds every key under path, each with its default value or
    // NoValue.
    for (const QString& child : children) Collect(registry, path + "\\" + child, keys);
}

TKeys ClassesRoot()
{
    // Collects every key under HKEY_CLASSES_ROOT. An empty map means nothing is registered there.
    TRegistry registry(TRegistryRoot::HKEY_CLASSES_ROOT);
    TKeys keys;
    for (const QString& top : registry.GetKeyNames()) Collect(registry, top, keys);
    return keys;
}

// call throws EFileTypeError with exactly message.
template <typename Call> void ExpectFileTypeError(Call call, const char* message)
{
    // The handler checks the message, then rethrows, so EXPECT_THROW also sees the exception type.
    // If nothing is thrown, EXPECT_THROW fails.
    EXPECT_THROW(
        {
            try {
                call();
            } catch (const EFileTypeError& e) {
                EXPECT_STREQ(e.what(), message);
                throw;
            }
        },
        EFileTypeError);
}

void WriteKey(const QString& key, const QString& value)
{
    TRegistry registry(TRegistryRoot::HKEY_CLASSES_ROOT);
    // Opened with true so the key and any missing parents are created.
    registry.OpenKey("\\" + key, true);
    registry.WriteString("", value);
    registry.CloseKey();
}

class FileTypes : public TGuiTest {
protected:
    void SetUp() override
    {
        TGuiTest::SetUp();
        // The original PATH is kept so TearDown can restore it.
        FPath = qgetenv("PATH");
        // numerak-open, which the desktop entry names, sits beside the program.
        qputenv("PATH", QByteArray(NUMERAK_BINARY_DIR "/app:") + FPath);
    }
    void TearDown() override
    {
        // The form is destroyed first, while the modified PATH and the harness are still in place.
        Form.reset();
        qputenv("PATH", FPath);
        TGuiTest::TearDown();
    }
    TForm1& Start()
    {
        Form = CreateForm();
        return *Form;
    }
    // A click on the box answered with answer, and the result message acknowledged on Yes.
    void Click(QCheckBox* box, TModalResult answer)
    {
        // Answers are queued in the order the dialogs appear: the question first, then, only on
        // Yes, OK for the result message.
        Script().Answer(answer);
        if (answer == TModalResult::mrYes) Script().Answer(TModalResult::mrOk);
        box->click();
    }

    // Holds the temporary desktop locations that XdgMimeDefault and Xdg.Applications() point into.
    TTemporaryXdg Xdg;
    std::unique_ptr<TForm1> Form;
    QByteArray FPath;
};

// Registering .tif writes exactly these keys, with the DDE application taken from the program's
// base name. Unregistering removes every one of them, together with the desktop default and
// numerak.desktop.
TEST_F(FileTypes, RegisteringTifWritesExactlyTheListedKeys)
{
    TForm1& form = Start();
    Click(form.Tiff, TModalResult::mrYes);

    const QString program = QCoreApplication::applicationFilePath();
    const TKeys expected = {
        {".tif", "Numerak!"},
        {"Numerak!", "Numerak!"},
        {"Numerak!\\DefaultIcon", program + ",0"},
        {"Numerak!\\Shell", NoValue},
        {"Numerak!\\Shell\\Open", "&Open"},
        {"Numerak!\\Shell\\Open\\Command", "\"" + program + "\" \"%1\""},
        {"Numerak!\\Shell\\Open\\ddeexec", "[Open(%1)]"},
        {"Numerak!\\Shell\\Open\\ddeexec\\Application", QFileInfo(program).completeBaseName()},
        {"Numerak!\\Shell\\Open\\ddeexec\\IfExec", ""},
        {"Numerak!\\Shell\\Open\\ddeexec\\Topic", "Numer"},
    };
    EXPECT_EQ(ClassesRoot(), expected);
    EXPECT_EQ(Script().ShownTexts(),
              QStringList({Question, "Numerak! a été enregistré correctement avec les fichiers .tif"}));
    EXPECT_EQ(XdgMimeDefault("image/tiff").toStdString(), "numerak.desktop");
    EXPECT_NE(XdgMimeDefault("image/jpeg").toStdString(), "numerak.desktop");  // ".jpeg" only when asked

    Click(form.Tiff, TModalResult::mrYes);
    EXPECT_TRUE(ClassesRoot().empty());
    EXPECT_EQ(Script().ShownTexts().last(), "Numerak! a été désenregistré correctement avec les fichiers .tif");
    EXPECT_NE(XdgMimeDefault("image/tiff").toStdString(), "numerak.desktop");
    EXPECT_FALSE(QFileInfo::exists(Xdg.Applications() + "/numerak.desktop"));
}

// All extensions share one type key: removing one takes the others' open command along, yet
// their boxes come back checked at the next start.
TEST_F(FileTypes, RemovingOneExtensionDeletesTheSharedTypeKey)
{
    TForm1& form = Start();
    Click(form.Tiff, TModalResult::mrYes);
    Click(form.Bmp, TModalResult::mrYes);
    Click(form.Bmp, TModalResult::mrYes);
    // .tif and .bmp share the Numerak! type key. Removing .bmp deletes that key, so only the .tif
    // pointer remains and the TIFF desktop default goes too.
    EXPECT_EQ(ClassesRoot(), TKeys({{".tif", "Numerak!"}}));
    EXPECT_NE(XdgMimeDefault("image/tiff").toStdString(), "numerak.desktop");

    Form.reset();
    TForm1& again = Start();
    // At start-up a box is checked from its extension key alone, so .tif still reads as
    // registered.
    EXPECT_TRUE(again.Tiff->isChecked());
    EXPECT_FALSE(again.Bmp->isChecked());
}

TEST_F(FileTypes, JpegRegistersDotJpegOnly)
{
    TForm1& form = Start();
    // Only .jpeg is written and set as the desktop's JPEG default; .jpg stays absent.
    Click(form.Jpeg, TModalResult::mrYes);
    const TKeys keys = ClassesRoot();
    EXPECT_EQ(keys.at(".jpeg"), "Numerak!");
    EXPECT_EQ(keys.count(".jpg"), 0u);
    EXPECT_EQ(XdgMimeDefault("image/jpeg").toStdString(), "numerak.desktop");
}

TEST_F(FileTypes, NoPutsTheBoxBackAndLeavesTheRegistry)
{
    WriteKey(".png", "Numerak!");
    TForm1& form = Start();
    ASSERT_TRUE(form.Png->isChecked());
    const TKeys before = ClassesRoot();

    // Answering No undoes the click: the unchecked JPEG box stays unchecked, the checked PNG box
    // stays checked, and the registry keeps every key.
    Click(form.Jpeg, TModalResult::mrNo);
    EXPECT_FALSE(form.Jpeg->isChecked());
    Click(form.Png, TModalResult::mrNo);
    EXPECT_TRUE(form.Png->isChecked());
    EXPECT_EQ(ClassesRoot(), before);
}

// Boxes are checked only where the value matches "Numerak!" exactly, so lowercase .bmp is not
// checked. Gif stays unchecked even though its key matches.
TEST_F(FileTypes, StartUpChecksTheFourReadBoxesButNeverGif)
{
    WriteKey(".tif", "Numerak!");
    WriteKey(".bmp", "numerak!");  // compared exactly
    WriteKey(".jpeg", "Numerak!");
    WriteKey(".jpg", "Numerak!");
    WriteKey(".gif", "Numerak!");
    TForm1& form = Start();
    EXPECT_TRUE(form.Tiff->isChecked());
    EXPECT_FALSE(form.Bmp->isChecked());
    EXPECT_TRUE(form.Jpeg->isChecked());
    EXPECT_FALSE(form.Png->isChecked());
    EXPECT_FALSE(form.Gif->isChecked());
}

TEST_F(FileTypes, OnlyGifAsksInEnglish)
{
    TForm1& form = Start();
    // Switches to English; afterwards the GIF question appears in English while the TIFF question
    // stays in French.
    form.langage->SetItemIndex(1);
    Click(form.Gif, TModalResult::mrNo);
    Click(form.Tiff, TModalResult::mrNo);
    EXPECT_EQ(Script().ShownTexts(),
              QStringList({"Warning! You are ready for modifing registered file type. Proceed?", Question}));
}

// Registering an extension another program owned removes that program's keys first.
TEST_F(FileTypes, RegisteringReplacesAnotherProgramsAssociation)
{
    WriteKey(".tif", "TIFImage.Document");
    WriteKey("TIFImage.Document\\Shell\\Open\\Command", "viewer \"%1\"");
    TForm1& form = Start();
    Click(form.Tiff, TModalResult::mrYes);
    const TKeys keys = ClassesRoot();
    EXPECT_EQ(keys.at(".tif"), "Numerak!");
    // The previous owner's type key TIFImage.Document is deleted, not just overridden.
    EXPECT_EQ(keys.count("TIFImage.Document"), 0u);
}

// A change that could not be stored is reported in the error box instead of the success message.
TEST_F(FileTypes, FailedWritesAreReported)
{
    TForm1& form = Start();
    // A folder where the classes root's file should be: no key can be stored.
    ASSERT_TRUE(QDir().mkpath(RegistryDir() + "/HKEY_CLASSES_ROOT.ini"));
    Script().Answer(TModalResult::mrYes).AcceptError();
    form.Tiff->click();
    // Shown() accumulates: entry 0 is the question and entry 1 the error, which mentions the
    // registry.
    ASSERT_EQ(Script().Shown().size(), 2u);
    EXPECT_EQ(Script().Shown()[1].Kind, TDialogKind::dkError);
    EXPECT_TRUE(Script().Shown()[1].Text.contains("registre")) << Script().Shown()[1].Text.toStdString();
    ASSERT_TRUE(QDir(RegistryDir() + "/HKEY_CLASSES_ROOT.ini").removeRecursively());

    // The registry is fine, the desktop's list cannot be written.
    ASSERT_TRUE(QDir().mkpath(Xdg.MimeAppsList()));
    Script().Answer(TModalResult::mrYes).AcceptError();
    form.Png->click();
    // After the second click, entries 2 and 3 are its question and its error, which names
    // mimeapps.list.
    ASSERT_EQ(Script().Shown().size(), 4u);
    EXPECT_EQ(Script().Shown()[3].Kind, TDialogKind::dkError);
    EXPECT_TRUE(Script().Shown()[3].Text.contains("mimeapps.list")) << Script().Shown()[3].Text.toStdString();
}

// SetFileExtension adds the leading dot. Without OpenWith, CheckSettings throws. Once set, the
// type key defaults to the extension without its dot plus " File", and the verb to Open. DDE
// fields are filled only after UseDde is set; DdeApplication drops just the last suffix of the
// program file, so "scan.prog.exe" becomes "scan.prog".
TEST(FileType, CheckSettingsFillsDefaultsAndNamesWhatIsMissing)
{
    TFileType fileType;
    fileType.SetFileExtension("png");
    EXPECT_EQ(fileType.FileExtension(), ".png");
    try {
        fileType.CheckSettings();
        ADD_FAILURE() << "no exception";
    } catch (const EFileTypeError& e) {
        EXPECT_STREQ(e.what(), "TFileType.OpenWith has not been set");
    }
    fileType.OpenWith = "/opt/bin/scan.prog.exe";
    EXPECT_TRUE(fileType.CheckSettings());
    EXPECT_EQ(fileType.TypeKey, "png File");
    EXPECT_EQ(fileType.Verb, "Open");
    EXPECT_EQ(fileType.VerbCaption, "&Open");
    EXPECT_TRUE(fileType.DdeCommand.isEmpty());  // DDE defaults only with UseDde
    fileType.UseDde = true;
    fileType.CheckSettings();
    EXPECT_EQ(fileType.DdeCommand, "[Open(%1)]");
    EXPECT_EQ(fileType.DdeApplication, "scan.prog");
    EXPECT_EQ(fileType.DdeTopic, "Server");
    EXPECT_TRUE(fileType.DdeIfExec.isEmpty());

    TFileType empty;
    empty.OpenWith = "/x";
    ExpectFileTypeError([&] { empty.CheckSettings(); }, "TFileType.FileExtension has not been set");
    // RemoveAssociation reports a missing extension with the word "property", unlike
    // CheckSettings.
    ExpectFileTypeError([&] { empty.RemoveAssociation(); }, "TFileType.FileExtension property has not been set");
}
}  // namespace
