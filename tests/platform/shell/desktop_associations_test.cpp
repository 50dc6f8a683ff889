// The classes root mirrored to the freedesktop places, checked with xdg-mime.

#include "platform/registry/registry.h"
#include "platform/shell/desktop_associations.h"
#include "platform/shell/mimeapps_list.h"
#include "tests/platform/shell/xdg_test_support.h"
#include "tests/support/application.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {
// One rewrite case for WithOwnDefaults: the list's bytes before, the MIME types our entry should
// be the default for, and the exact bytes expected back.
struct TDefaultsCase {
    const char* Name;
    QByteArray Before;
    QSet<QString> Ours;
    QByteArray After;
};

// The cases set the rules. Our id goes to the front of a type's list under [Default Applications],
// with other ids kept behind it. A type not yet listed is added at the end of that section. A type
// no longer ours loses only our id and drops its line once empty. Spaces around '=' are still
// read. [Added Associations] stays as it was. A list already in the wanted order comes back byte
// for byte.
TEST(MimeAppsList, OnlyOurEntryChanges)
{
    const TDefaultsCase cases[] = {
        {"empty file", "", {"image/tiff"}, "[Default Applications]\nimage/tiff=numerak.desktop;\n"},
        {"ours goes first, the user's stay behind",
         "# mine\n[Default Applications]\nimage/tiff=gimp.desktop\ntext/plain=vim.desktop\n\n[Added Associations]\nimage/png=x.desktop;\n",
         {"image/tiff", "image/png"},
         "# mine\n[Default Applications]\nimage/tiff=numerak.desktop;gimp.desktop;\ntext/plain=vim.desktop\n\nimage/png=numerak.desktop;\n"
         "[Added Associations]\nimage/png=x.desktop;\n"},
        {"removed: only ours goes, a type left empty loses its line",
         "[Default Applications]\nimage/tiff=numerak.desktop;gimp.desktop;\nimage/png=numerak.desktop;\nimage/gif = numerak.desktop\n"
         "[Added Associations]\nimage/png=numerak.desktop;\n",
         {},
         "[Default Applications]\nimage/tiff=gimp.desktop;\n[Added Associations]\nimage/png=numerak.desktop;\n"},
        {"already as wanted: not rewritten", "[Default Applications]\nimage/tiff = numerak.desktop ; a.desktop\n",
         {"image/tiff"}, "[Default Applications]\nimage/tiff = numerak.desktop ; a.desktop\n"},
        {"ours moves to the front", "[Default Applications]\nimage/bmp=a.desktop;numerak.desktop;b.desktop\n",
         {"image/bmp"}, "[Default Applications]\nimage/bmp=numerak.desktop;a.desktop;b.desktop;\n"},
        {"no final line break", "[Other]\nk=v", {"image/gif"},
         "[Other]\nk=v\n\n[Default Applications]\nimage/gif=numerak.desktop;\n"},
    };
    for (const TDefaultsCase& c : cases) {
        // Names the failing case in the output; comparing as std::string prints both texts in
        // full.
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(WithOwnDefaults(c.Before, "numerak.desktop", c.Ours).toStdString(), c.After.toStdString());
    }
}

// A plain path passes as is. Paths with a space, a double quote, or '%' and '$' come out in double
// quotes, with '%' doubled and a backslash before '$' and '"' that appears doubled in the expected
// text.
TEST(DesktopEntry, ExecArgumentsAreQuotedAndEscaped)
{
    const std::pair<QString, QString> cases[] = {
        {"/usr/bin/numerak-open", "/usr/bin/numerak-open"},
        {"/opt/My Apps/numerak-open", R"("/opt/My Apps/numerak-open")"},
        {"/opt/100%/a$b", R"("/opt/100%%/a\\$b")"},
        {R"(/o"q/x)", R"("/o\\"q/x")"},
    };
    for (const auto& [argument, expected] : cases) EXPECT_EQ(DesktopExecArgument(argument), expected);
}

// Each test gets its own XDG, registry and program folders; NUMERAK_REGISTRY_DIR sends the
// TRegistry calls to the registry folder, and the two program files are empty but executable.
class DesktopMirror : public ::testing::Test {
protected:
    void SetUp() override
    {
        test_support::TestApplication();
        qputenv("NUMERAK_REGISTRY_DIR", Registry.path().toLocal8Bit());
        // The program and the hand-off tool beside it; neither runs here.
        for (const char* tool : {"numerak", "numerak-open"}) {
            QFile file(Programs.filePath(tool));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        }
    }
    // The folder it names is deleted with the fixture, so the variable must not outlive the test.
    void TearDown() override { qunsetenv("NUMERAK_REGISTRY_DIR"); }

    // Writes the chain the mirror follows: the extension key's default value names the type key
    // Numerak!, whose Shell\Open\Command default holds the quoted program path and "%1".
    void Associate(const QString& extension)
    {
        TRegistry classes(TRegistryRoot::HKEY_CLASSES_ROOT);
        classes.OpenKey("\\" + extension, true);
        classes.WriteString("", "Numerak!");
        classes.CloseKey();
        classes.OpenKey("\\Numerak!\\Shell\\Open\\Command", true);
        classes.WriteString("", "\"" + Programs.filePath("numerak") + "\" \"%1\"");
        ASSERT_TRUE(classes.CloseKey());
    }

    TTemporaryXdg Xdg;
    QTemporaryDir Registry;
    QTemporaryDir Programs;
};

TEST_F(DesktopMirror, DefaultsFollowTheClassesRoot)
{
    Xdg.AddApplication("gimp.desktop", "image/tiff");
    QFile list(Xdg.MimeAppsList());
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("[Default Applications]\nimage/tiff=gimp.desktop\nimage/png=gimp.desktop\n");
    list.close();
    // Confirms xdg-mime reads the temporary list before anything is mirrored, so later answers
    // come from what SHChangeNotify writes.
    ASSERT_EQ(XdgMimeDefault("image/tiff").toStdString(), "gimp.desktop");

    Associate(".tif");
    Associate(".jpeg");
    QString error;
    ASSERT_TRUE(SHChangeNotify(&error)) << error.toStdString();
    EXPECT_EQ(XdgMimeDefault("image/tiff").toStdString(), "numerak.desktop");
    EXPECT_EQ(XdgMimeDefault("image/jpeg").toStdString(), "numerak.desktop");
    EXPECT_EQ(XdgMimeDefault("image/png").toStdString(), "gimp.desktop");
    const QByteArray entry = ReadAll(Xdg.Applications() + "/numerak.desktop");
    // The entry runs the hand-off tool beside the program, not the program the registry command
    // names.
    EXPECT_TRUE(entry.contains("\nExec=" + Programs.filePath("numerak-open").toUtf8() + " %F\n")) << entry.constData();
    // Types come sorted, jpeg before tiff, although .tif was associated first.
    EXPECT_TRUE(entry.contains("\nMimeType=image/jpeg;image/tiff;\n")) << entry.constData();

    // With only the extension key gone, image/tiff falls back to gimp.desktop, which had stayed
    // behind our id in its line.
    TRegistry(TRegistryRoot::HKEY_CLASSES_ROOT).DeleteKey("\\.tif");
    ASSERT_TRUE(SHChangeNotify(&error)) << error.toStdString();
    EXPECT_EQ(XdgMimeDefault("image/tiff").toStdString(), "gimp.desktop");
    EXPECT_EQ(XdgMimeDefault("image/jpeg").toStdString(), "numerak.desktop");

    // The type key gone, no extension opens any more: our entry goes, the user's lines stay.
    TRegistry(TRegistryRoot::HKEY_CLASSES_ROOT).DeleteKey("\\Numerak!");
    ASSERT_TRUE(SHChangeNotify(&error)) << error.toStdString();
    EXPECT_NE(XdgMimeDefault("image/jpeg").toStdString(), "numerak.desktop");
    EXPECT_FALSE(QFile::exists(Xdg.Applications() + "/numerak.desktop"));
    // The tiff line now ends with ';' because the mirror rewrote it; the png line was never ours
    // and keeps its original form.
    EXPECT_EQ(ReadAll(Xdg.MimeAppsList()).toStdString(), "[Default Applications]\nimage/tiff=gimp.desktop;\nimage/png=gimp.desktop\n");
}

// A numerak.desktop written here, with Name=Other, stays even though nothing in the registry is
// associated.
TEST_F(DesktopMirror, AnEntryOfTheUsersOwnIsNeverRemoved)
{
    Xdg.AddApplication("numerak.desktop", "image/tiff");
    QString error;
    ASSERT_TRUE(SHChangeNotify(&error)) << error.toStdString();
    EXPECT_TRUE(QFile::exists(Xdg.Applications() + "/numerak.desktop"));
}

TEST_F(DesktopMirror, FailuresAreReported)
{
    Associate(".png");
    // A folder where the list should be: nothing can be written there.
    ASSERT_TRUE(QDir().mkpath(Xdg.MimeAppsList()));
    QString error;
    EXPECT_FALSE(SHChangeNotify(&error));
    EXPECT_TRUE(error.contains("mimeapps.list")) << error.toStdString();

    // The folder in place of the list is still there, so this message must name the missing tool
    // for the check to pass.
    QFile::remove(Programs.filePath("numerak-open"));
    qputenv("PATH", "/nonexistent");
    EXPECT_FALSE(SHChangeNotify(&error));
    EXPECT_TRUE(error.contains("numerak-open")) << error.toStdString();
}
}  // namespace
