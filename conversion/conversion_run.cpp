/*
 * The constructor turns the selected sources into items with their target paths and clash marks.
 * Each Convert call then converts one item through the caller's TImageIO and records any French
 * reason for failure, and Report joins these into the closing message. Count, Name and Convert
 * serve a loop over item indices.
 */
#include "conversion/conversion_run.h"

#include "conversion/batch_naming.h"
#include "conversion/conversion_formats.h"
#include "formats/core/ie_stream.h"
#include "formats/imageio/format_table.h"
#include "formats/imageio/image_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Beyond this the message box would outgrow the screen.
constexpr int ReportedFailures = 20;

// Paths reach the image I/O and the naming functions in the local 8-bit encoding given by
// QFile::encodeName.
std::string Local(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString FileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

QString FormatName(const TFileFormatInfo* row)
{
    return row ? QString::fromStdString(row->FullName) : QString();
}

// Tells apart a file that is gone, one that cannot be read, and any other open failure.
QString OpenFailure(const QString& source)
{
    const QFileInfo info(source);
    if (!info.exists()) return QStringLiteral("le fichier n'existe plus.");
    if (!info.isReadable()) return QStringLiteral("la lecture du fichier est refusée.");
    return QStringLiteral("le fichier ne peut pas être ouvert.");
}

QString CreateFailure(const QString& target)
{
    const QFileInfo info(target);
    constexpr auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // An existing target counts as protected when it is unwritable or has no write bit at all. A
    // missing folder is checked next, and the generic text covers the rest.
    if (info.exists() && (!info.isWritable() || !(info.permissions() & anyWrite)))
        return QStringLiteral("%1 est protégé en écriture et n'a pas été remplacé.").arg(info.fileName());
    if (!info.dir().exists()) return QStringLiteral("le dossier de destination n'existe plus.");
    return QStringLiteral("%1 ne peut pas être créé dans le dossier de destination.").arg(info.fileName());
}
}  // namespace

TConversionRun::TConversionRun(const QStringList& sources, const QString& targetFolder, const TConversionFormat& format)
    : FFormatName(FormatName(IEFindFormatByType(format.FileType)))
{
    std::vector<std::string> targets;
    // Targets are built in the local encoding, so BatchClashes compares the same strings that will
    // be written.
    for (const QString& source : sources) targets.push_back(BatchTarget(Local(targetFolder), Local(source), format.Item));
    const std::vector<std::size_t> clashes = BatchClashes(targets);
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const std::size_t clash = clashes[size_t(i)];
        FItems.push_back({sources[i], QString::fromStdString(targets[size_t(i)]), clash == NoClash ? -1 : int(clash)});
    }
}

QString TConversionRun::Name(int item) const
{
    return FileName(FItems[size_t(item)].Source);
}

void TConversionRun::Convert(int item, TImageIO& io)
{
    const QString reason = ConvertItem(FItems[size_t(item)], io);
    if (!reason.isEmpty()) FFailures.push_back({Name(item), reason});
}

QString TConversionRun::ConvertItem(const TItem& item, TImageIO& io) const
{
    // A repeated target fails before anything is loaded, so the earlier item's output is never
    // overwritten.
    if (item.SameTargetAs >= 0)
        return QStringLiteral("%1 est déjà le fichier converti de %2.").arg(FileName(item.Target), Name(item.SameTargetAs));
    try {
        io.LoadFromFile(Local(item.Source));
    } catch (const EFOpenError&) {
        return OpenFailure(item.Source);
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    }
    if (io.Aborting) {
        const QString name = FormatName(IEFindFormatByExtension(IEFileExtension(Local(item.Source))));
        // When load throws nothing but sets Aborting, the file is reported as damaged. The format
        // is named after the source's extension, and FormatName gives an empty name when that
        // extension is unknown.
        return QStringLiteral("le fichier est endommagé ou n'est pas un fichier %1 lisible.").arg(name);
    }
    try {
        io.SaveToFile(Local(item.Target));
    } catch (const EFCreateError&) {
        return CreateFailure(item.Target);
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    }
    if (io.Aborting) return QStringLiteral("l'image n'a pas pu être écrite au format %1.").arg(FFormatName);
    return {};
}

QString TConversionRun::Report() const
{
    QString text = QStringLiteral("Conversion terminée.");
    const int failed = int(FFailures.size());
    if (failed == 0) return text;
    text += failed == 1 ? QStringLiteral("\n\nCe fichier n'a pas été converti :")
                        : QStringLiteral("\n\nCes %1 fichiers n'ont pas été convertis :").arg(failed);
    // At most ReportedFailures reasons are listed: with 23 failures, 20 are listed and then "… et
    // 3 autres."
    for (int i = 0; i < failed && i < ReportedFailures; ++i)
        text += QStringLiteral("\n%1 : %2").arg(FFailures[size_t(i)].Name, FFailures[size_t(i)].Reason);
    if (failed > ReportedFailures) text += QStringLiteral("\n… et %1 autres.").arg(failed - ReportedFailures);
    return text;
}

QString NoTargetFolderMessage()
{
    return QStringLiteral("Choisissez d'abord le dossier où enregistrer les images converties (« Images converties en: »).");
}
