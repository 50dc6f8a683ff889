/*
 * Builds the filter strings of the image open and save dialogs from the format table, and shows
 * those dialogs. When the dialog provider is the Qt one, a non-native QFileDialog is built here:
 * open adds a preview pane, and save keeps the name box's extension in line with the chosen file
 * type. Any other provider gets the options as they are. Filter indexes are 1-based and count the
 * ";;"-separated entries. SaveTypeExtension, ApplySaveTypeForm and NameForSaveType therefore
 * depend on SaveImageFilter listing IEOfferedSaveTypes in the same order.
 */
#include "documents/image_file_dialogs.h"

#include "formats/imageio/format_table.h"
#include "formats/imageio/image_io.h"
#include "platform/dialogs/qt_dialogs.h"
#include "platform/view/bitmap_image.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

constexpr int kPreviewSide = 180;

QString Patterns(const QStringList& extensions)
{
    QStringList patterns;
    // For example, {"TIF","tiff"} gives "*.tif *.tiff".
    for (const QString& e : extensions) patterns << "*." + e.toLower();
    return patterns.join(' ');
}

// The real provider shows our dialogs with their extras; any other provider is asked directly.
bool RealDialogs()
{
    // Only a TQtDialogs provider gets the dialogs built here.
    return dynamic_cast<TQtDialogs*>(&Dialogs()) != nullptr;
}

int FilterIndexOf(const QFileDialog& dialog, const QStringList& filters)
{
    // A filter not in the list makes indexOf return -1, so the result is 0.
    return int(filters.indexOf(dialog.selectedNameFilter())) + 1;
}

// The folder itself, or its nearest existing parent: a missing folder given to the dialog
// would turn up as a file name in its name box.
QString ExistingFolder(const QString& folder)
{
    QDir dir(folder.isEmpty() ? QDir::homePath() : folder);
    // cdUp climbs until a folder exists or the root is reached. "/home/u/gone/deeper" becomes
    // "/home/u" when only that exists.
    while (!dir.exists() && dir.cdUp()) {}
    return dir.exists() ? dir.absolutePath() : QDir::homePath();
}

void Prepare(QFileDialog& dialog, const TFileDialogOptions& options, const QStringList& filters)
{
    dialog.setDirectory(ExistingFolder(options.InitialDir));
    // Qt's widget-based dialog is used, and the code below reaches into its layout and its name
    // box.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // An index out of range leaves the dialog's own default filter selected.
    if (options.FilterIndex >= 1 && options.FilterIndex <= filters.size()) dialog.selectNameFilter(filters[options.FilterIndex - 1]);
    if (!options.FileName.isEmpty()) dialog.selectFile(options.FileName);
}

} // namespace

QString OpenImageFilter()
{
    QStringList all, entries;
    for (const TFileFormatInfo* row : IEReadableFormats()) {
        const QStringList extensions = QString::fromStdString(row->Extensions).split(';', Qt::SkipEmptyParts);
        all << extensions;
        // An entry reads "FullName (TIF;TIFF) (*.tif *.tiff)". The second bracket is the pattern
        // Qt filters by.
        entries << QString("%1 (%2) (%3)").arg(QString::fromStdString(row->FullName), extensions.join(';').toUpper(), Patterns(extensions));
    }
    // AVI joins the all-graphics pattern even though no reader handles it, and LoadFailureReason
    // names it when a load fails.
    all << VideoExtension;
    // Prepended, so All graphics is index 1 and the readable formats follow from index 2.
    entries.prepend(QString("All graphics (%1)").arg(Patterns(all)));
    entries << QString("%1 (%2)").arg(VideoFormatName, Patterns({VideoExtension}));
    return entries.join(";;");
}

QString SaveImageFilter()
{
    QStringList entries;
    for (const TSaveType& type : IEOfferedSaveTypes()) entries << QString("%1 (*.%2)").arg(type.Name, type.Extension);
    return entries.join(";;");
}

QString SaveTypeExtension(int filterIndex)
{
    const std::vector<TSaveType> types = IEOfferedSaveTypes();
    if (filterIndex < 1 || filterIndex > int(types.size())) return {};
    // For example, index 1 gives "." followed by the first offered type's extension.
    return QString(".") + types[size_t(filterIndex - 1)].Extension;
}

void ApplySaveTypeForm(const QString& fileName, int filterIndex, TIOParamsVals& params)
{
    const std::vector<TSaveType> types = IEOfferedSaveTypes();
    if (filterIndex < 1 || filterIndex > int(types.size())) return;
    // A negative BmpVersion sets nothing, and a version is applied only when the file's extension
    // is a BMP one.
    const int version = types[size_t(filterIndex - 1)].BmpVersion;
    const TFileFormatInfo* row = IEFindFormatByExtension(IEFileExtension(fileName.toStdString()));
    if (version >= 0 && row && row->FileType == ftBMP) params.BmpVersion = uint8_t(version);
}

QString NameForSaveType(const QString& fileName, int filterIndex)
{
    // The dot is searched from the start of the file name, after the last '/'. Everything from the
    // first dot is replaced, so "/a.b/pic.tar.gz" with ".png" becomes "/a.b/pic.png".
    const int dot = fileName.indexOf('.', fileName.lastIndexOf('/') + 1);
    return (dot < 0 ? fileName : fileName.left(dot)) + SaveTypeExtension(filterIndex);
}

QString WithSaveTypeExtension(const QString& fileName, int filterIndex)
{
    // Any suffix the user typed is kept. "scan" becomes "scan.tif" under a TIFF filter, while
    // "scan.jpg" stays as it is.
    return QFileInfo(fileName).suffix().isEmpty() ? fileName + SaveTypeExtension(filterIndex) : fileName;
}

std::optional<TFileDialogAnswer> OpenImageFile(const TFileDialogOptions& options)
{
    if (!RealDialogs()) return Dialogs().OpenFile(options);
    const QStringList filters = options.Filter.split(";;", Qt::SkipEmptyParts);
    QFileDialog dialog(QApplication::activeWindow(), options.Title, QString(), options.Filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ReadOnly);
    Prepare(dialog, options, filters);

    // A preview of the file under the cursor, read by our own codecs.
    auto* preview = new QLabel(&dialog);
    preview->setAccessibleName("Preview");
    preview->setFixedSize(kPreviewSide, kPreviewSide);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameShape(QFrame::StyledPanel);
    // The preview becomes a new rightmost column that spans every row of the dialog's grid.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, [preview](const QString& path) {
        preview->clear();
        // A folder or an empty path leaves the preview cleared.
        if (!QFileInfo(path).isFile()) return;
        TImageIO io;
        // A file the codecs cannot read leaves the preview empty instead of failing the dialog.
        try {
            io.LoadFromFile(path.toStdString());
        } catch (const std::exception&) {
            return;
        }
        const TIEBitmap* bitmap = io.IEBitmap();
        if (!bitmap || bitmap->Empty()) return;
        preview->setPixmap(QPixmap::fromImage(BitmapToQImage(*bitmap).scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio,
                                                                            Qt::SmoothTransformation)));
    });
    // A cancel, or no selected file, gives no answer.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return TFileDialogAnswer{dialog.selectedFiles().first(), FilterIndexOf(dialog, filters)};
}

std::optional<TFileDialogAnswer> SaveImageFile(const TFileDialogOptions& options)
{
    std::optional<TFileDialogAnswer> answer;
    if (!RealDialogs()) {
        answer = Dialogs().SaveFile(options);
    } else {
        const QStringList filters = options.Filter.split(";;", Qt::SkipEmptyParts);
        QFileDialog dialog(QApplication::activeWindow(), options.Title, QString(), options.Filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        Prepare(dialog, options, filters);
        // When the user picks another file type, the name box's extension is replaced to match
        // that type.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, filters](const QString& filter) {
            if (auto* name = dialog.findChild<QLineEdit*>("fileNameEdit"))
                name->setText(NameForSaveType(name->text(), int(filters.indexOf(filter)) + 1));
        });
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            answer = TFileDialogAnswer{dialog.selectedFiles().first(), FilterIndexOf(dialog, filters)};
    }
    // This applies to both providers, so a name without a suffix always gets the chosen type's
    // extension.
    if (answer) answer->FileName = WithSaveTypeExtension(answer->FileName, answer->FilterIndex);
    return answer;
}
