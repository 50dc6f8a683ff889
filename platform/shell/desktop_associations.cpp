/*
 * Rebuilds the desktop's file associations from the classes root of the registry. ReadAssociations
 * collects the MIME types of extensions whose type key has a command, and the program of the first
 * such command. When any type is found, a desktop entry is written that runs the hand-off tool
 * found beside that program or on the PATH. Then mimeapps.list is passed through WithOwnDefaults
 * and written only if its text changed. With no types, the entry file is deleted, but only when it
 * carries the own mark.
 */
#include "platform/shell/desktop_associations.h"

#include "platform/registry/registry.h"
#include "platform/shell/installed_desktop_entry.h"
#include "platform/shell/installed_program.h"
#include "platform/shell/mimeapps_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QStandardPaths>

#include <map>

namespace {
// Marks our own entry, so that only ours is ever removed.
const QByteArray OwnMark = QByteArrayLiteral("X-Numerak-Associations=true");
// Name of the helper program that the written entry's Exec key runs.
const QString HandOffTool = QStringLiteral("numerak-open");

// The types of the program's own extensions, whatever the MIME database of the machine says.
const std::map<QString, QString> KnownTypes = {
    {QStringLiteral(".tif"), QStringLiteral("image/tiff")}, {QStringLiteral(".bmp"), QStringLiteral("image/bmp")},
    {QStringLiteral(".jpeg"), QStringLiteral("image/jpeg")}, {QStringLiteral(".png"), QStringLiteral("image/png")},
    {QStringLiteral(".gif"), QStringLiteral("image/gif")},
};

// The fixed table wins, matched without regard to case. Otherwise the database is asked by file
// name alone, with a stem "x" before the extension, so ".svg" is looked up as "x.svg". The
// database's default type counts as unknown and gives an empty string.
QString MimeTypeOf(const QString& extension)
{
    const auto known = KnownTypes.find(extension.toLower());
    if (known != KnownTypes.end()) return known->second;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("x") + extension, QMimeDatabase::MatchExtension);
    return type.isValid() && !type.isDefault() ? type.name() : QString();
}

// Program comes from the first extension that has both a command and a MIME type.
struct TAssociations {
    QString Program;        // the program of the first open command found
    QSet<QString> MimeTypes;
};

// The program of an open command: its first argument, quoted or not.
QString CommandProgram(const QString& command)
{
    // A quoted command gives the text up to the closing quote, so spaces inside it are kept:
    // "/opt/a b/prog" %1 gives /opt/a b/prog. An unquoted one gives the text up to its first
    // space.
    const QString text = command.trimmed();
    if (text.startsWith(QLatin1Char('"'))) return text.mid(1).section(QLatin1Char('"'), 0, 0);
    return text.section(QLatin1Char(' '), 0, 0);
}

QString ReadDefault(TRegistry& registry, const QString& key)
{
    // The leading backslash makes the key absolute whatever key is open; after CloseKey the
    // registry is back at the root.
    if (!registry.OpenKey(QLatin1Char('\\') + key, /*canCreate=*/false)) return QString();
    QString value;
    try {
        // A default that is not text counts as empty, like an absent one.
        value = registry.ReadString(QString());
    } catch (const ERegistryException&) {
    }
    registry.CloseKey();
    return value;
}

TAssociations ReadAssociations()
{
    TAssociations result;
    TRegistry registry(TRegistryRoot::HKEY_CLASSES_ROOT);
    // The top-level names are read once; each helper below leaves the registry at the root, so
    // further keys can be opened and closed inside the loop.
    for (const QString& key : registry.GetKeyNames()) {
        if (!key.startsWith(QLatin1Char('.'))) continue;
        const QString typeKey = ReadDefault(registry, key);
        // A type name containing a backslash would name a nested key, so that extension is
        // skipped.
        if (typeKey.isEmpty() || typeKey.contains(QLatin1Char('\\'))) continue;
        // Any verb with a command opens the file.
        QString program;
        if (registry.OpenKey(QStringLiteral("\\%1\\Shell").arg(typeKey), /*canCreate=*/false)) {
            const QStringList verbs = registry.GetKeyNames();
            registry.CloseKey();
            // Verbs are tried in the order GetKeyNames gives them, and the first one whose command
            // yields a program wins.
            for (const QString& verb : verbs) {
                program = CommandProgram(ReadDefault(registry, QStringLiteral("%1\\Shell\\%2\\Command").arg(typeKey, verb)));
                if (!program.isEmpty()) break;
            }
        }
        const QString type = MimeTypeOf(key);
        // An extension counts only with both a program and a MIME type; ".xyz" with a command but
        // no known type adds nothing.
        if (program.isEmpty() || type.isEmpty()) continue;
        if (result.Program.isEmpty()) result.Program = program;
        result.MimeTypes.insert(type);
    }
    return result;
}

// The installed entry with this machine's hand-off tool and the associated types in place of
// its own Exec and MimeType.
QByteArray DesktopEntry(const QString& tool, const QSet<QString>& mimeTypes)
{
    QByteArray entry;
    // Copies the built-in entry without empty lines or its own Exec and MimeType keys; these are
    // appended anew, with sorted types and the own mark last.
    for (const QByteArray& line : QByteArray(InstalledDesktopEntry).split('\n'))
        if (!line.isEmpty() && !line.startsWith("Exec=") && !line.startsWith("MimeType=")) entry += line + '\n';
    QStringList types(mimeTypes.begin(), mimeTypes.end());
    types.sort();
    return entry + "Exec=" + DesktopExecArgument(tool).toUtf8() + " %F\n" + "MimeType=" +
           types.join(QLatin1Char(';')).toUtf8() + ";\n" + OwnMark + '\n';
}

bool WriteFile(const QString& path, const QByteArray& content, QString* error)
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *error = QStringLiteral("%1: impossible de créer le dossier").arg(QFileInfo(path).absolutePath());
        return false;
    }
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit, so a failed or short write leaves the old file
    // in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool IsOurEntry(const QString& path)
{
    QFile file(path);
    // Only a line exactly equal to the mark counts, and an unreadable file is not ours.
    return file.open(QIODevice::ReadOnly) && file.readAll().split('\n').contains(OwnMark);
}
}  // namespace

QString DesktopExecArgument(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = argument.isEmpty();
    for (QChar c : argument) needsQuotes = needsQuotes || reserved.contains(c);
    QString text;
    for (QChar c : argument) {
        if (needsQuotes && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                            c == QLatin1Char('\\')))
            text += QLatin1Char('\\');
        text += c;
    }
    if (needsQuotes) text = QLatin1Char('"') + text + QLatin1Char('"');
    // The key's value is itself escaped: backslashes doubled, "%" as "%%".
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return text;
}

bool SHChangeNotify(QString* error)
{
    QString reason;
    // A null pointer is redirected to a local string, so the failure paths below can assign
    // without checks.
    if (!error) error = &reason;
    const TAssociations associations = ReadAssociations();
    const QString entry = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                          QStringLiteral("/applications/") + QLatin1String(DesktopEntryId);
    if (!associations.MimeTypes.isEmpty()) {
        // The tool is looked for beside the registered program before the PATH.
        const QString tool = FindInstalledProgram(QFileInfo(associations.Program).absolutePath(), HandOffTool);
        if (tool.isEmpty()) {
            *error = QStringLiteral("%1 introuvable à côté de %2 et dans le PATH").arg(HandOffTool, associations.Program);
            return false;
        }
        // The entry is written before mimeapps.list is made to point at it.
        if (!WriteFile(entry, DesktopEntry(tool, associations.MimeTypes), error)) return false;
    }

    const QString list = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/mimeapps.list");
    QFile current(list);
    QByteArray original;
    // A missing list is taken as empty text. An existing one that cannot be read stops everything
    // rather than being overwritten.
    if (current.exists()) {
        if (!current.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("%1: %2").arg(list, current.errorString());
            return false;
        }
        original = current.readAll();
    }
    const QByteArray updated = WithOwnDefaults(original, QLatin1String(DesktopEntryId), associations.MimeTypes);
    // An unchanged text is not rewritten.
    if (updated != original && !WriteFile(list, updated, error)) return false;

    // Removal comes last, once the list no longer names the entry; a file at that path without the
    // mark is left alone.
    if (associations.MimeTypes.isEmpty() && IsOurEntry(entry) && !QFile::remove(entry)) {
        *error = QStringLiteral("%1: impossible de supprimer le fichier").arg(entry);
        return false;
    }
    return true;
}
