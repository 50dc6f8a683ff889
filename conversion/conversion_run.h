#pragma once
// One run of the conversion page: the selected files with their outputs, converted one at a time
// through an I/O component, and the files that were not converted with the reason, for the
// closing message. A file that cannot be read, or whose output another file of the run already
// takes, is skipped with nothing written; an output that cannot be written leaves the file of
// that name as it was. The texts are French whatever the language.

#include <QString>
#include <QStringList>

#include <vector>

class TImageIO;
struct TConversionFormat;

struct TConversionFailure {
    QString Name;  // the source's name within its folder
    QString Reason;
};

class TConversionRun {
public:
    // sources are full paths, in list order; each output goes to targetFolder under the source's
    // base name and the format's extension.
    TConversionRun(const QStringList& sources, const QString& targetFolder, const TConversionFormat& format);

    int Count() const { return int(FItems.size()); }
    QString Name(int item) const;
    // Loads the item's source into io and saves it as the item's target.
    void Convert(int item, TImageIO& io);
    const std::vector<TConversionFailure>& Failures() const { return FFailures; }
    // "Conversion terminée.", then the files that were not converted and why.
    QString Report() const;

private:
    struct TItem {
        QString Source;
        QString Target;
        int SameTargetAs;  // the earlier item that keeps this target, or -1
    };
    // Empty when the item was converted.
    QString ConvertItem(const TItem& item, TImageIO& io) const;

    QString FFormatName;
    std::vector<TItem> FItems;
    std::vector<TConversionFailure> FFailures;
};

// Shown instead of starting when no destination folder is selected.
QString NoTargetFolderMessage();
