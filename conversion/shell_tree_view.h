#pragma once
// TShellTreeView: the folders of the file system as a tree, rooted at "/". It reports the full
// path of the selected folder and selects a folder given by its path. Folders are read when
// they are first shown and not watched afterwards; nothing is read before the tree is first
// shown or asked to select a folder. A linked file list follows the selection.

#include <QTreeView>

class QFileSystemModel;
class TShellListView;

class TShellTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TShellTreeView(QWidget* parent = nullptr);

    // Full path of the selected folder, or of the one kept by SetPathWhenShown; empty when none.
    QString Path() const;
    // Selects the folder and shows it; a path that names no folder leaves the selection as it was
    // and returns false.
    bool SetPath(const QString& path);
    // As SetPath, but a tree not yet in use keeps the folder and selects it when first shown.
    void SetPathWhenShown(const QString& path);
    // The list shows the selected folder's files from now on.
    void SetShellListView(TShellListView* list);

signals:
    // The selected folder changed (by the user or by SetPath); a linked list already shows it.
    void Change();

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The folder model, made on first use: it starts a reading thread and looks up an icon for
    // every folder, which a window that may never show the tree should not wait for.
    QFileSystemModel* Model();
    QString SelectedPath() const;

    QFileSystemModel* FModel = nullptr;
    QString FPendingPath;
    // The selected folder is scrolled into view again as rows arrive, until the user acts.
    bool FFollowSelection = false;
    TShellListView* FList = nullptr;
};
