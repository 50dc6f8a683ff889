/*
 * Points the freedesktop lookup at a private temporary folder for the shell tests. TTemporaryXdg
 * saves eight environment variables and points the XDG ones at subfolders of its own temporary
 * folder, clearing the ones that name a desktop. Its destructor puts each variable back as it was,
 * set or unset. XdgMimeDefault asks the xdg-mime tool, which reads the same variables, for a
 * type's default.
 */
#include "tests/platform/shell/xdg_test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {
// Every variable the constructor changes; the destructor restores exactly these.
const char* const Variables[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS",
                                 "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"};
}

TTemporaryXdg::TTemporaryXdg()
{
    // Whether each was set is kept beside its value, so a variable that was unset is unset again
    // rather than left empty.
    for (const char* name : Variables) FSaved[name] = {qEnvironmentVariableIsSet(name), qgetenv(name)};
    for (const char* sub : {"config", "data/applications", "system"}) QDir().mkpath(FDir.filePath(sub));
    qputenv("XDG_CONFIG_HOME", ConfigHome().toLocal8Bit());
    qputenv("XDG_DATA_HOME", DataHome().toLocal8Bit());
    // The machine's own data stays visible after ours: its MIME database, as on a desktop.
    qputenv("XDG_DATA_DIRS", (FDir.filePath("system") + ":/usr/local/share:/usr/share").toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", FDir.filePath("system").toLocal8Bit());
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
        qunsetenv(name);
}

TTemporaryXdg::~TTemporaryXdg()
{
    for (const auto& [name, saved] : FSaved) {
        if (saved.first)
            qputenv(name.constData(), saved.second);
        else
            qunsetenv(name.constData());
    }
}

void TTemporaryXdg::AddApplication(const QString& desktopId, const QString& mimeType)
{
    QFile file(Applications() + "/" + desktopId);
    // A file that cannot be opened is skipped silently; the test then fails on the missing default
    // instead.
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write("[Desktop Entry]\nType=Application\nName=Other\nExec=true %f\nMimeType=" + mimeType.toUtf8() + ";\n");
}

QString XdgMimeDefault(const QString& mimeType)
{
    QProcess process;
    process.start("xdg-mime", {"query", "default", mimeType});
    // On a timeout the marker text can never equal a desktop id, so a comparing test fails with a
    // readable message.
    if (!process.waitForFinished(20000)) return QStringLiteral("<xdg-mime did not finish>");
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
