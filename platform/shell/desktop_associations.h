#pragma once
// Tells the desktop that the file-type associations changed: the classes root of the registry
// is mirrored to the freedesktop places. Every extension whose type key has an open command
// makes our entry numerak.desktop (in $XDG_DATA_HOME/applications, starting the program
// through numerak-open) the first default of the extension's MIME type in
// $XDG_CONFIG_HOME/mimeapps.list; every other type loses our entry and nothing else. With no
// association left, our desktop entry goes too.

#include <QString>

// The desktop file id of our entry.
inline constexpr char DesktopEntryId[] = "numerak.desktop";

// False, with the reason in error, when a file could not be written or numerak-open is
// neither beside the program nor on the PATH.
bool SHChangeNotify(QString* error = nullptr);

// An argument of a desktop entry's Exec key, quoted and escaped as the key's value needs.
QString DesktopExecArgument(const QString& argument);
