/*
 * Builds the English or French texts that report a failed load or save, and the size text of the
 * status line. Load and save failures are explained by looking up the file's extension in the
 * format table. Whether a format with that extension exists, and whether it can be read or
 * written, picks the wording.
 */
#include "documents/document_messages.h"

#include "documents/image_file_dialogs.h"
#include "formats/imageio/format_table.h"

QString LoadFailedMessage(const QString& path, const QString& reason, bool english)
{
    // arg(path, reason) fills %1 and %2 in one pass, so a '%' inside the path is not replaced
    // again.
    return english ? QString("Cannot open %1: %2").arg(path, reason) : QString("Impossible d'ouvrir %1 : %2").arg(path, reason);
}

QString LoadIncompleteMessage(const QString& path, bool english)
{
    return english ? QString("The image %1 is incomplete: the file is damaged or truncated.").arg(path)
                   : QString("L'image %1 est incomplète : le fichier est endommagé ou tronqué.").arg(path);
}

QString SaveFailedMessage(const QString& path, bool english)
{
    // The extension alone decides the format; the file's content is not examined here.
    const TFileFormatInfo* row = IEFindFormatByExtension(IEFileExtension(path.toStdString()));
    // An unknown extension or a format that cannot be written gets the extension wording.
    // Otherwise a writer existed and failed on this image.
    if (!row || !IECanWrite(*row))
        return english ? QString("%1 was not saved: no format is written with this extension.").arg(path)
                       : QString("%1 n'a pas été enregistré : aucun format ne s'écrit avec cette extension.").arg(path);
    return english ? QString("%1 was not saved: the image could not be written in this format.").arg(path)
                   : QString("%1 n'a pas été enregistré : l'image n'a pas pu être écrite dans ce format.").arg(path);
}

namespace {

QString NotSupported(const QString& name, bool english)
{
    return english ? QString("the %1 format is not supported.").arg(name)
                   : QString("le format %1 n'est pas pris en charge.").arg(name);
}

}  // namespace

QString LoadFailureReason(const QString& path, bool english)
{
    const std::string extension = IEFileExtension(path.toStdString());
    const TFileFormatInfo* row = IEFindFormatByExtension(extension);
    // A format the program knows by name but cannot read is named, so that the user does not
    // take the file for a damaged one.
    if (row && !IECanRead(*row)) return NotSupported(QString::fromStdString(row->FullName), english);
    // The open dialog offers AVI, which no reader handles.
    if (extension == std::string(".") + VideoExtension) return NotSupported(QString::fromUtf8(VideoFormatName), english);
    // Reached for an extension that has no row and is not the video one.
    if (!row)
        return english ? QString("no reader handles this file type.") : QString("aucun lecteur ne gère ce type de fichier.");
    // The format is known and readable, so the reader ran but the file's content did not give an
    // image.
    const QString name = QString::fromStdString(row->FullName);
    return english ? QString("the file is not a readable %1 file.").arg(name)
                   : QString("le fichier n'est pas un fichier %1 lisible.").arg(name);
}

QString SizeStatusText(int width, int height)
{
    // The labels are French whatever the language setting. Longueur carries the width and Largeur
    // the height, e.g. 640×480 gives " / Longueur: 640 pixels / Largeur: 480 pixels".
    return QStringLiteral(" / Longueur: ") + QString::number(width) + QStringLiteral(" pixels") + QStringLiteral(" / Largeur: ") +
           QString::number(height) + QStringLiteral(" pixels");
}
