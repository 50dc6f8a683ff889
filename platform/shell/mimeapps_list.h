#pragma once
// Edits the defaults of a mimeapps.list file (the desktop's choice of application per MIME
// type) for one application, leaving every other line as it was.

#include <QByteArray>
#include <QSet>
#include <QString>

// The file's text with desktopId first among the defaults of every type in types, and removed
// from the defaults of every other type (a type left without any default loses its line).
QByteArray WithOwnDefaults(const QByteArray& original, const QString& desktopId, const QSet<QString>& types);
