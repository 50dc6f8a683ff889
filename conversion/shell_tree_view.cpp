/*
 * A folder tree that is built lazily. Model() creates a QFileSystemModel that lists only folders
 * and drives from the file system root, on the first show or the first SetPath. Until then
 * SetPathWhenShown keeps a cleaned folder path in FPendingPath, and Model() selects it once the
 * model exists. Each change of the current index passes the selected path to the linked list and
 * then emits Change. FFollowSelection keeps the selection scrolled into view while rows load in
 * the background, and any mouse press, key, wheel turn or scroll-bar action clears it.
 */
#include "conversion/shell_tree_view.h"

#include "conversion/shell_list_view.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScrollBar>

#include <utility>

namespace {
// The folder's clean absolute path; empty when path names no folder.
QString FolderPath(const QString& path)
{
    // An empty path, a file, or a path that does not exist all give an empty result, which callers
    // read as no folder.
    if (path.isEmpty() || !QFileInfo(path).isDir()) return {};
    // For example, "/home/u/a/../b/" becomes "/home/u/b", so the same folder always reaches the
    // model and FPendingPath in one form.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}
}  // namespace

TShellTreeView::TShellTreeView(QWidget* parent) : QTreeView(parent)
{
    header()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
}

QFileSystemModel* TShellTreeView::Model()
{
    if (FModel) return FModel;
    FModel = new QFileSystemModel(this);
    FModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    FModel->setOption(QFileSystemModel::DontWatchForChanges);
    FModel->setRootPath(QDir::rootPath());
    setModel(FModel);
    // Only column 0, the name, stays visible.
    for (int column = 1; column < FModel->columnCount(); ++column) hideColumn(column);
    // setModel installs a new selection model, so this connection must be made after it.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (FList) FList->SetFolder(SelectedPath());
        emit Change();
    });
    // Folders are read in the background, and their rows arrive and get sorted after a folder
    // was selected: keep it in view until the user takes over.
    const auto follow = [this] {
        if (FFollowSelection) scrollTo(currentIndex());
    };
    connect(FModel, &QAbstractItemModel::layoutChanged, this, follow);
    connect(FModel, &QAbstractItemModel::rowsInserted, this, follow);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { FFollowSelection = false; });
    // FModel is already set here, so SetPath's own call to Model() returns it instead of
    // recursing. std::exchange empties the kept path before SetPath runs.
    if (!FPendingPath.isEmpty()) SetPath(std::exchange(FPendingPath, QString()));
    return FModel;
}

void TShellTreeView::showEvent(QShowEvent* event)
{
    // The first show builds the model and applies any kept path.
    Model();
    QTreeView::showEvent(event);
}

void TShellTreeView::mousePressEvent(QMouseEvent* event)
{
    // A click means the user has taken over, so rows that arrive later no longer pull the view
    // back.
    FFollowSelection = false;
    QTreeView::mousePressEvent(event);
}

void TShellTreeView::keyPressEvent(QKeyEvent* event)
{
    FFollowSelection = false;
    QTreeView::keyPressEvent(event);
}

void TShellTreeView::wheelEvent(QWheelEvent* event)
{
    FFollowSelection = false;
    QTreeView::wheelEvent(event);
}

QString TShellTreeView::SelectedPath() const
{
    const QModelIndex current = currentIndex();
    return FModel && current.isValid() ? FModel->filePath(current) : QString();
}

QString TShellTreeView::Path() const
{
    // Before the model exists, the folder kept by SetPathWhenShown stands in for the selection.
    return FModel ? SelectedPath() : FPendingPath;
}

bool TShellTreeView::SetPath(const QString& path)
{
    const QString folder = FolderPath(path);
    if (folder.isEmpty()) return false;
    // An explicit choice replaces the one kept for later.
    FPendingPath.clear();
    // Model() builds the model if needed, so a SetPath call reads the file system even when the
    // tree has never been shown.
    const QModelIndex index = Model()->index(folder);
    if (!index.isValid()) return false;
    setCurrentIndex(index);
    scrollTo(index);
    // Following starts only after the explicit scroll, so rows that arrive and get sorted later
    // keep the folder in view.
    FFollowSelection = true;
    return true;
}

void TShellTreeView::SetPathWhenShown(const QString& path)
{
    if (FModel) {
        SetPath(path);
    } else if (const QString folder = FolderPath(path); !folder.isEmpty()) {
        // A path that names no folder is ignored, and any folder kept before stays kept.
        FPendingPath = folder;
    }
}

void TShellTreeView::SetShellListView(TShellListView* list)
{
    FList = list;
    // With nothing selected the list gets an empty path, which empties it.
    if (FList) FList->SetFolder(SelectedPath());
}
