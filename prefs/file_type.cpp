/*
 * Writes and removes one extension's file association under HKEY_CLASSES_ROOT. TClassesRoot writes
 * each key in three steps: it opens the key (creating it if needed), sets its default value and
 * closes it; a close that fails raises EFileTypeError. WriteAssociation first fills defaults
 * through CheckSettings. It then writes the extension key, the type key, the icon, the verb, the
 * command and, when asked, the ddeexec keys. RemoveAssociation reads the type key's name from the
 * extension's default value and deletes both keys. Both end by notifying the desktop, and that
 * step throws too if it fails.
 */
#include "prefs/file_type.h"

#include "platform/registry/registry.h"
#include "platform/shell/desktop_associations.h"

#include <QFileInfo>

namespace {
// Never returns, so callers need no return after it; the QString becomes the exception's
// std::string text.
[[noreturn]] void Fail(const QString& message)
{
    throw EFileTypeError(message.toStdString());
}

// The classes root, each change stored when its key is closed.
class TClassesRoot {
public:
    // Keys are relative to the classes root; the leading backslash makes each OpenKey start from
    // the root, whatever key was open before. The empty name addresses the key's default value.
    void Write(const QString& key, const QString& value)
    {
        FRegistry.OpenKey(QLatin1Char('\\') + key, /*canCreate=*/true);
        FRegistry.WriteString(QString(), value);
        Close(key);
    }
    // Close runs after the deletion as well, so its result decides whether a removal is reported
    // as failed.
    void Delete(const QString& key)
    {
        FRegistry.DeleteKey(QLatin1Char('\\') + key);
        Close(key);
    }
    void Close(const QString& key)
    {
        if (!FRegistry.CloseKey())
            Fail(QStringLiteral("Impossible d'écrire la clé « %1 » du registre dans %2").arg(key, RegistryFolder()));
    }
    TRegistry& Registry() { return FRegistry; }

private:
    // Each TClassesRoot owns its own registry handle, so WriteAssociation and RemoveAssociation
    // each get a fresh one.
    TRegistry FRegistry{TRegistryRoot::HKEY_CLASSES_ROOT};
};

void NotifyDesktop()
{
    QString error;
    // A false result becomes EFileTypeError carrying the text the call left in error.
    if (!SHChangeNotify(&error))
        Fail(QStringLiteral("Le bureau n'a pas pu reprendre les associations de fichiers : ") + error);
}
}  // namespace

void TFileType::SetFileExtension(const QString& extension)
{
    // Example: "png" becomes ".png" and ".png" stays as it is. Empty text stays empty, so
    // CheckSettings and RemoveAssociation reject it.
    FFileExtension = extension.isEmpty() || extension.startsWith(QLatin1Char('.')) ? extension
                                                                                  : QLatin1Char('.') + extension;
}

// Never returns false: a missing extension or program throws instead. Example: ".png" with every
// other field empty gives TypeKey "png File", Verb "Open" and VerbCaption "&Open"; mid(1) drops
// the dot.
bool TFileType::CheckSettings()
{
    if (FFileExtension.isEmpty()) Fail(QStringLiteral("TFileType.FileExtension has not been set"));
    if (OpenWith.isEmpty()) Fail(QStringLiteral("TFileType.OpenWith has not been set"));
    if (TypeKey.isEmpty()) TypeKey = FFileExtension.mid(1) + QStringLiteral(" File");
    if (Verb.isEmpty()) Verb = QStringLiteral("Open");
    if (VerbCaption.isEmpty()) VerbCaption = QLatin1Char('&') + Verb;
    if (UseDde) {
        if (DdeCommand.isEmpty()) DdeCommand = QStringLiteral("[Open(%1)]");
        // completeBaseName drops only the last suffix, so a program named "numer.exe" gives
        // "numer".
        if (DdeApplication.isEmpty()) DdeApplication = QFileInfo(OpenWith).completeBaseName();
        if (DdeTopic.isEmpty()) DdeTopic = QStringLiteral("Server");
    }
    return true;
}

bool TFileType::WriteAssociation()
{
    if (!CheckSettings()) return false;
    TClassesRoot root;
    // With TypeKey "Numerak!" and Verb "Open", this is "Numerak!\Shell\Open".
    const QString verbKey = TypeKey + QStringLiteral("\\Shell\\") + Verb;
    // The extension's default value names the type key; RemoveAssociation reads it back to find
    // what to delete.
    root.Write(FFileExtension, TypeKey);
    root.Write(TypeKey, TypeKey);
    root.Write(TypeKey + QStringLiteral("\\DefaultIcon"), OpenWith + QStringLiteral(",0"));
    root.Write(verbKey, VerbCaption);
    // The program path and the %1 placeholder are each quoted, so paths with spaces stay one
    // argument.
    root.Write(verbKey + QStringLiteral("\\Command"), QLatin1Char('"') + OpenWith + QStringLiteral("\" \"%1\""));
    if (UseDde) {
        root.Write(verbKey + QStringLiteral("\\ddeexec"), DdeCommand);
        root.Write(verbKey + QStringLiteral("\\ddeexec\\Application"), DdeApplication);
        // CheckSettings gives DdeIfExec no default, so it may be written as an empty value.
        root.Write(verbKey + QStringLiteral("\\ddeexec\\IfExec"), DdeIfExec);
        root.Write(verbKey + QStringLiteral("\\ddeexec\\Topic"), DdeTopic);
    }
    // Any failed Write throws before this line, so the desktop is notified only after every key
    // was written.
    NotifyDesktop();
    return true;
}

bool TFileType::RemoveAssociation()
{
    // Only the extension is needed here, so CheckSettings is not called.
    if (FFileExtension.isEmpty()) Fail(QStringLiteral("TFileType.FileExtension property has not been set"));
    TClassesRoot root;
    TRegistry& registry = root.Registry();
    // An extension with no key counts as removed, with nothing changed and no notification.
    if (!registry.KeyExists(QLatin1Char('\\') + FFileExtension)) return true;
    registry.OpenKey(QLatin1Char('\\') + FFileExtension, /*canCreate=*/false);
    QString typeKey;
    try {
        // If the default value is not a string, typeKey stays empty and only the extension key is
        // deleted.
        typeKey = registry.ReadString(QString());
    } catch (const ERegistryException&) {
        // A value of another type names no type key.
    }
    // The extension key is closed before its deletion, and a failed close stops the removal before
    // anything is deleted.
    root.Close(FFileExtension);
    root.Delete(FFileExtension);
    // The type key is deleted only when the extension named one and it exists.
    if (!typeKey.isEmpty() && registry.KeyExists(QLatin1Char('\\') + typeKey)) root.Delete(typeKey);
    // Deleting keys changes the associations as much as writing them.
    NotifyDesktop();
    return true;
}
