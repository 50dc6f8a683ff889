/*
 * Prefers an executable regular file named name in folder, else the PATH search of QStandardPaths,
 * which gives empty when nothing matches.
 */
#include "platform/shell/installed_program.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString FindInstalledProgram(const QString& folder, const QString& name)
{
    const QFileInfo beside(QDir(folder), name);
    if (beside.isFile() && beside.isExecutable()) return beside.absoluteFilePath();
    return QStandardPaths::findExecutable(name);
}
