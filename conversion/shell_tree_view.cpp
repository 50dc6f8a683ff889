#include "conversion/shell_tree_view.h"

#include "conversion/shell_list_view.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>

#include <utility>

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
    for (int column = 1; column < FModel->columnCount(); ++column) hideColumn(column);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (FList) FList->SetFolder(SelectedPath());
        emit Change();
    });
    if (!FPendingPath.isEmpty()) SetPath(std::exchange(FPendingPath, QString()));
    return FModel;
}

void TShellTreeView::showEvent(QShowEvent* event)
{
    Model();
    QTreeView::showEvent(event);
}

QString TShellTreeView::SelectedPath() const
{
    const QModelIndex current = currentIndex();
    return FModel && current.isValid() ? FModel->filePath(current) : QString();
}

QString TShellTreeView::Path() const
{
    return FModel ? SelectedPath() : FPendingPath;
}

bool TShellTreeView::SetPath(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isDir()) return false;
    // An explicit choice replaces the one kept for later.
    FPendingPath.clear();
    const QModelIndex index = Model()->index(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (!index.isValid()) return false;
    setCurrentIndex(index);
    scrollTo(index);
    return true;
}

void TShellTreeView::SetPathWhenShown(const QString& path)
{
    if (FModel) {
        SetPath(path);
    } else if (!path.isEmpty() && QFileInfo(path).isDir()) {
        FPendingPath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    }
}

void TShellTreeView::SetShellListView(TShellListView* list)
{
    FList = list;
    if (FList) FList->SetFolder(SelectedPath());
}
