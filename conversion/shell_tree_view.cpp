#include "conversion/shell_tree_view.h"

#include "conversion/shell_list_view.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>

TShellTreeView::TShellTreeView(QWidget* parent) : QTreeView(parent), FModel(new QFileSystemModel(this))
{
    FModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    FModel->setOption(QFileSystemModel::DontWatchForChanges);
    FModel->setRootPath(QDir::rootPath());
    setModel(FModel);
    for (int column = 1; column < FModel->columnCount(); ++column) hideColumn(column);
    header()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (FList) FList->SetFolder(Path());
        emit Change();
    });
}

QString TShellTreeView::Path() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? FModel->filePath(current) : QString();
}

bool TShellTreeView::SetPath(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isDir()) return false;
    const QModelIndex index = FModel->index(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (!index.isValid()) return false;
    setCurrentIndex(index);
    scrollTo(index);
    return true;
}

void TShellTreeView::SetShellListView(TShellListView* list)
{
    FList = list;
    if (FList) FList->SetFolder(Path());
}
