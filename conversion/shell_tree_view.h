#pragma once
// TShellTreeView: the folders of the file system as a tree, rooted at "/". It reports the full
// path of the selected folder and selects a folder given by its path. Folders are read when
// they are first shown and not watched afterwards. A linked file list follows the selection.

#include <QTreeView>

class QFileSystemModel;
class TShellListView;

class TShellTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TShellTreeView(QWidget* parent = nullptr);

    // Full path of the selected folder; empty when none is selected.
    QString Path() const;
    // Selects the folder and shows it; a path that names no folder leaves the selection as it was
    // and returns false.
    bool SetPath(const QString& path);
    // The list shows the selected folder's files from now on.
    void SetShellListView(TShellListView* list);

signals:
    // The selected folder changed (by the user or by SetPath); a linked list already shows it.
    void Change();

private:
    QFileSystemModel* FModel;
    TShellListView* FList = nullptr;
};
