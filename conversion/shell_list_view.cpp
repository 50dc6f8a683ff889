#include "conversion/shell_list_view.h"

#include <QCollator>
#include <QDir>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>

// The list's view of the folder model: the folders above the listed one pass (the list's root
// hangs below them), files pass when the list's filter admits them. Names are sorted as a file
// manager does, without regard to case and with numbers by value (page2 before page10).
class TFileFilterModel : public QSortFilterProxyModel {
public:
    TFileFilterModel(TShellListView* list, QFileSystemModel* files) : QSortFilterProxyModel(list), FList(list), FFiles(files)
    {
        FOrder.setNumericMode(true);
        FOrder.setCaseSensitivity(Qt::CaseInsensitive);
        setSourceModel(files);
        sort(0);
    }
    void Refilter() { invalidateRowsFilter(); }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        if (FList->Folder().isEmpty()) return false;
        const QModelIndex index = FFiles->index(row, 0, parent);
        if (FFiles->isDir(index)) return true;
        bool canAdd = true;
        if (FList->OnAddFolder) FList->OnAddFolder(FFiles->filePath(index), canAdd);
        return canAdd;
    }
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override
    {
        const int order = FOrder.compare(FFiles->fileName(left), FFiles->fileName(right));
        // Names equal but for case still need an order, the same every time.
        return order != 0 ? order < 0 : FFiles->fileName(left) < FFiles->fileName(right);
    }

private:
    TShellListView* FList;
    QFileSystemModel* FFiles;
    QCollator FOrder;
};

TShellListView::TShellListView(QWidget* parent)
    : QListView(parent), FModel(new QFileSystemModel(this)), FFilter(new TFileFilterModel(this, FModel))
{
    FModel->setFilter(QDir::Files | QDir::NoDotAndDotDot);
    setModel(FFilter);
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(FModel, &QFileSystemModel::directoryLoaded, this, [this](const QString& path) {
        if (!FFolder.isEmpty() && QDir(path) == QDir(FFolder)) emit Listed();
    });
}

void TShellListView::SetFolder(const QString& folder)
{
    if (folder == FFolder) return;
    FFolder = folder;
    clearSelection();
    // Without a folder the filter passes nothing, so the list stays empty.
    FFilter->Refilter();
    setRootIndex(folder.isEmpty() ? QModelIndex() : FFilter->mapFromSource(FModel->setRootPath(folder)));
}

void TShellListView::Refresh()
{
    int first = -1;
    for (int item = 0; item < Count() && first < 0; ++item)
        if (Selected(item)) first = item;
    FFilter->Refilter();
    clearSelection();
    if (first >= 0 && first < Count()) SetSelected(first, true);
}

QModelIndex TShellListView::ItemIndex(int item) const
{
    return FFilter->index(item, 0, rootIndex());
}

int TShellListView::Count() const
{
    return FFolder.isEmpty() ? 0 : FFilter->rowCount(rootIndex());
}

bool TShellListView::Selected(int item) const
{
    return selectionModel()->isSelected(ItemIndex(item));
}

void TShellListView::SetSelected(int item, bool selected)
{
    selectionModel()->select(ItemIndex(item), selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

QString TShellListView::ItemPath(int item) const
{
    return FModel->filePath(FFilter->mapToSource(ItemIndex(item)));
}

QString TShellListView::ItemName(int item) const
{
    return FModel->fileName(FFilter->mapToSource(ItemIndex(item)));
}
