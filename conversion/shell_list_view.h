#pragma once
// TShellListView: the files of one folder, sorted by name, in columns, several selectable. Each
// file is shown only when OnAddFolder admits it. The folder is read in the background and
// watched; Listed() says when its content has arrived. Nothing is read before a folder is set.

#include <QListView>

#include <functional>

class QFileSystemModel;
class TFileFilterModel;

class TShellListView : public QListView {
    Q_OBJECT
public:
    explicit TShellListView(QWidget* parent = nullptr);

    // Asked for each file with its full path; leaving canAdd true admits it.
    std::function<void(const QString& path, bool& canAdd)> OnAddFolder;

    QString Folder() const { return FFolder; }
    // Shows the files of folder (none for an empty path); nothing is selected in a new folder.
    void SetFolder(const QString& folder);
    // Asks the filter again for every file and selects the item of the index that was selected
    // first before, when that index is still in range.
    void Refresh();

    int Count() const;
    bool Selected(int item) const;
    void SetSelected(int item, bool selected);
    // Full path of the item, and its name within the folder.
    QString ItemPath(int item) const;
    QString ItemName(int item) const;

signals:
    // The folder's files have been read (after SetFolder, or after a change on disk).
    void Listed();

private:
    // The file model and its filter, made for the first folder: the model starts a reading
    // thread, which a window that may never show the list should not wait for.
    TFileFilterModel* Filter();
    QModelIndex ItemIndex(int item) const;

    QFileSystemModel* FModel = nullptr;
    TFileFilterModel* FFilter = nullptr;
    QString FFolder;
};
