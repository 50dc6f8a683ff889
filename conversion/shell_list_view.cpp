#include "conversion/shell_list_view.h"

#include <QDir>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>

namespace {
// Orders names as a file manager does: without regard to case, and runs of digits by their
// value, so that page2 comes before page10. Names equal but for case still get one order.
bool NaturalLess(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype iEnd = i, jEnd = j;
            while (iEnd < a.size() && a[iEnd].isDigit()) ++iEnd;
            while (jEnd < b.size() && b[jEnd].isDigit()) ++jEnd;
            // Leading zeros do not change the value; then the longer run is the larger number.
            while (i + 1 < iEnd && a[i] == QLatin1Char('0')) ++i;
            while (j + 1 < jEnd && b[j] == QLatin1Char('0')) ++j;
            if (iEnd - i != jEnd - j) return iEnd - i < jEnd - j;
            if (const int order = QStringView(a).mid(i, iEnd - i).compare(QStringView(b).mid(j, jEnd - j)); order != 0)
                return order < 0;
            i = iEnd;
            j = jEnd;
            continue;
        }
        const QChar x = a[i].toCaseFolded(), y = b[j].toCaseFolded();
        if (x != y) return x < y;
        ++i;
        ++j;
    }
    if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
    return a < b;
}
}  // namespace

// The list's view of the folder model: the folders above the listed one pass (the list's root
// hangs below them), files pass when the list's filter admits them, in natural order.
class TFileFilterModel : public QSortFilterProxyModel {
public:
    TFileFilterModel(TShellListView* list, QFileSystemModel* files) : QSortFilterProxyModel(list), FList(list), FFiles(files)
    {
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
        return NaturalLess(FFiles->fileName(left), FFiles->fileName(right));
    }

private:
    TShellListView* FList;
    QFileSystemModel* FFiles;
};

TShellListView::TShellListView(QWidget* parent) : QListView(parent)
{
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

TFileFilterModel* TShellListView::Filter()
{
    if (FFilter) return FFilter;
    FModel = new QFileSystemModel(this);
    FModel->setFilter(QDir::Files | QDir::NoDotAndDotDot);
    FFilter = new TFileFilterModel(this, FModel);
    setModel(FFilter);
    connect(FModel, &QFileSystemModel::directoryLoaded, this, [this](const QString& path) {
        if (!FFolder.isEmpty() && QDir(path) == QDir(FFolder)) emit Listed();
    });
    return FFilter;
}

void TShellListView::SetFolder(const QString& folder)
{
    if (folder == FFolder) return;
    FFolder = folder;
    if (!FFilter && folder.isEmpty()) return;
    Filter();
    clearSelection();
    // Without a folder the filter passes nothing, so the list stays empty.
    FFilter->Refilter();
    setRootIndex(folder.isEmpty() ? QModelIndex() : FFilter->mapFromSource(FModel->setRootPath(folder)));
}

void TShellListView::Refresh()
{
    if (!FFilter) return;  // no folder was ever listed
    int first = -1;
    for (int item = 0; item < Count() && first < 0; ++item)
        if (Selected(item)) first = item;
    FFilter->Refilter();
    clearSelection();
    if (first >= 0 && first < Count()) SetSelected(first, true);
}

QModelIndex TShellListView::ItemIndex(int item) const
{
    return FFilter ? FFilter->index(item, 0, rootIndex()) : QModelIndex();
}

int TShellListView::Count() const
{
    return FFolder.isEmpty() || !FFilter ? 0 : FFilter->rowCount(rootIndex());
}

bool TShellListView::Selected(int item) const
{
    return FFilter && selectionModel()->isSelected(ItemIndex(item));
}

void TShellListView::SetSelected(int item, bool selected)
{
    if (!FFilter) return;
    selectionModel()->select(ItemIndex(item), selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

QString TShellListView::ItemPath(int item) const
{
    return FFilter ? FModel->filePath(FFilter->mapToSource(ItemIndex(item))) : QString();
}

QString TShellListView::ItemName(int item) const
{
    return FFilter ? FModel->fileName(FFilter->mapToSource(ItemIndex(item))) : QString();
}
