#pragma once
// Points the user's freedesktop folders ($XDG_CONFIG_HOME, $XDG_DATA_HOME) at fresh temporary
// folders while it lives, with no desktop named; the machine's data folders come after them,
// as on a desktop.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <map>

class TTemporaryXdg {
public:
    TTemporaryXdg();
    ~TTemporaryXdg();
    QString ConfigHome() const { return FDir.filePath("config"); }
    QString DataHome() const { return FDir.filePath("data"); }
    QString Applications() const { return DataHome() + "/applications"; }
    QString MimeAppsList() const { return ConfigHome() + "/mimeapps.list"; }
    // Installs a desktop entry of another application in the user's folder.
    void AddApplication(const QString& desktopId, const QString& mimeType);

private:
    QTemporaryDir FDir;
    std::map<QByteArray, std::pair<bool, QByteArray>> FSaved;
};

// What `xdg-mime query default type` prints, trimmed.
QString XdgMimeDefault(const QString& mimeType);
QByteArray ReadAll(const QString& path);
