/*
 * Maps registry keys onto QSettings groups in one INI file per root. A backslash key path becomes
 * a slash-separated group path, resolved against FCurrent unless it starts with a backslash. A key
 * without values is kept in being by a marker entry, which OpenKey writes at every level it
 * creates. Values are entries of the open group, with the empty name mapped to a reserved one.
 * CloseKey and the destructor sync changes to disk.
 */
#include "platform/registry/registry.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace {
// Marks a key that exists without values; values never use this name.
const QString KeyMarker = QStringLiteral("@key");
// The default (unnamed) value.
const QString DefaultValueName = QStringLiteral("@default");

// Any root other than the classes root maps to the current-user file.
QString RootFileName(TRegistryRoot root)
{
    return root == TRegistryRoot::HKEY_CLASSES_ROOT ? QStringLiteral("HKEY_CLASSES_ROOT.ini")
                                                    : QStringLiteral("HKEY_CURRENT_USER.ini");
}

// Joins with a single slash so an empty side, the root, adds no stray separator: Join("", "a/b")
// gives "a/b".
QString Join(const QString& a, const QString& b)
{
    if (a.isEmpty()) return b;
    if (b.isEmpty()) return a;
    return a + QLatin1Char('/') + b;
}
}  // namespace

QString RegistryFolder()
{
    const QByteArray redirected = qgetenv("NUMERAK_REGISTRY_DIR");
    // A non-empty variable replaces the standard location entirely.
    if (!redirected.isEmpty()) return QString::fromLocal8Bit(redirected);
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Numerak!");
}

TRegistry::TRegistry(TRegistryRoot root)
{
    const QString folder = RegistryFolder();
    // The folder is created up front so the INI file can be written inside it.
    QDir().mkpath(folder);
    FSettings = std::make_unique<QSettings>(folder + QLatin1Char('/') + RootFileName(root), QSettings::IniFormat);
}

TRegistry::~TRegistry()
{
    FSettings->sync();
}

QString TRegistry::Resolve(const QString& key) const
{
    QStringList parts = key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    const QString relative = parts.join(QLatin1Char('/'));
    return key.startsWith(QLatin1Char('\\')) ? relative : Join(FCurrent, relative);
}

QString TRegistry::ValueKey(const QString& name) const
{
    return Join(FCurrent, name.isEmpty() ? DefaultValueName : name);
}

bool TRegistry::KeyExists(const QString& key) const
{
    const QString path = Resolve(key);
    // An empty path is the root, which always exists.
    if (path.isEmpty()) return true;
    if (FSettings->contains(path + QLatin1Char('/') + KeyMarker)) return true;
    // Without a marker, a key still exists when any value or subkey lies below it, such as one
    // made only by writing values.
    FSettings->beginGroup(path);
    const bool hasContent = !FSettings->allKeys().isEmpty();
    FSettings->endGroup();
    return hasContent;
}

bool TRegistry::OpenKey(const QString& key, bool canCreate)
{
    const QString path = Resolve(key);
    if (!KeyExists(key)) {
        if (!canCreate) return false;
        // Every missing level is created, as the key's parents must exist too.
        QString level;
        // Walks the levels a, a/b, a/b/c of the path and adds a marker only where none is yet.
        for (const QString& part : path.split(QLatin1Char('/'))) {
            level = Join(level, part);
            if (!FSettings->contains(level + QLatin1Char('/') + KeyMarker))
                FSettings->setValue(level + QLatin1Char('/') + KeyMarker, QString());
        }
    }
    // FCurrent is replaced, not nested, so a relative key is taken below the key that was open
    // before.
    FCurrent = path;
    return true;
}

bool TRegistry::CloseKey()
{
    // Returns to the root even when the sync fails; the result only reports the store's status.
    FSettings->sync();
    FCurrent.clear();
    return FSettings->status() == QSettings::NoError;
}

QStringList TRegistry::GetKeyNames() const
{
    if (FCurrent.isEmpty()) return FSettings->childGroups();
    FSettings->beginGroup(FCurrent);
    const QStringList names = FSettings->childGroups();
    FSettings->endGroup();
    return names;
}

bool TRegistry::ValueExists(const QString& name) const
{
    return FSettings->contains(ValueKey(name));
}

QString TRegistry::ReadString(const QString& name) const
{
    const QVariant value = FSettings->value(ValueKey(name));
    // An absent value gives an empty string rather than an error.
    if (!value.isValid()) return QString();
    // Any stored type other than a string, such as the QByteArray of WriteBinaryData, throws
    // instead of being converted.
    if (value.typeId() != QMetaType::QString)
        throw ERegistryException(QStringLiteral("Type de données incorrect pour '%1'").arg(name).toStdString());
    return value.toString();
}

void TRegistry::WriteString(const QString& name, const QString& value)
{
    FSettings->setValue(ValueKey(name), value);
}

void TRegistry::WriteBinaryData(const QString& name, const QByteArray& data)
{
    FSettings->setValue(ValueKey(name), data);
}

bool TRegistry::DeleteValue(const QString& name)
{
    // Checked first so the result tells whether anything was removed.
    if (!ValueExists(name)) return false;
    FSettings->remove(ValueKey(name));
    return true;
}

bool TRegistry::DeleteKey(const QString& key)
{
    if (!KeyExists(key)) return false;
    // Removing the group path takes its marker, every value and every subkey below it.
    FSettings->remove(Resolve(key));
    return true;
}
