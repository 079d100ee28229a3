// SPDX-License-Identifier: MIT
#pragma once

#include "forms/ListColumns.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QIcon>
#include <QPersistentModelIndex>
#include <QStringList>

#include <memory>
#include <vector>

class QPushButton;
class QStandardItemModel;
class QTreeView;
class TImageProgress;
class TIniFile;

// The rows of the restore dialog's details list: one per folder of the shown restore point, the
// folder's name (the stored path's last component) with the folder image, then the stored path.
// The rows are sorted by the paths' bytes (the same order in every locale), so that a folder
// comes before the folders inside it; the point's own order is kept for the restore. The rows are
// replaced whole in one step, so that a point of 100 000 folders lists at once. Column titles
// are settable (the translator sets them). GUI thread.
class TRestoreFolderModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TRestoreFolderModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role) override;

    // The stored paths in the point's order, as the restore re-creates them.
    const QStringList& Paths() const { return FPaths; }
    void SetPaths(QStringList paths);
    void Clear() { SetPaths({}); }
    void SetFolderIcon(const QIcon& icon) { FFolderIcon = icon; }

    // The folder's name (FolderNameOf the path) with the image, then the stored path.
    static constexpr TListColumn KColumns[] = {{"Folder Name", 100}, {"Folder Path", 0, true}};

private:
    QStringList FPaths;
    std::vector<qsizetype> FShown; // FPaths' indexes, top row first
    TColumnTitles FTitles{KColumns};
    QIcon FFolderIcon;
};

// The restore dialog: lists the restore points and re-creates their folders. Created hidden at
// start, after the main window, and shown modally when needed; it lives as long as the process. GUI
// thread.
class TQuillet_FormRestore : public QDialog
{
    Q_OBJECT

public:
    explicit TQuillet_FormRestore(QWidget* parent = nullptr);
    ~TQuillet_FormRestore() override;

    // The store, open from show to close; null while the dialog is closed.
    std::unique_ptr<TIniFile> FRestoreFile;
    // Restore point names read on show; empty while the dialog is closed.
    QStringList FRestorePoints;
    bool FAbortRequested = false;

    QTreeView* ListView_Restore = nullptr;
    QTreeView* ListView_Details = nullptr;
    QStandardItemModel* FRestoreModel = nullptr;
    TRestoreFolderModel* FDetailsModel = nullptr;
    QPushButton* Button_Restroe_Delete = nullptr;
    QPushButton* Button_Restroe_Restore = nullptr;
    QPushButton* Button_Stop = nullptr;
    QPushButton* Button_Restroe_Cancel = nullptr;
    TImageProgress* imgProgressBar_Restore = nullptr;

    void ListView_RestoreClick();
    // Shows the folders of the current restore point however it became current (a click, a
    // key, a typed letter), so that Restore and Delete act on the point the user sees.
    void ListView_RestoreCurrentChanged(const QModelIndex& current);
    // The restore point whose folders are listed; empty when none is.
    QString ShownPoint() const;
    // Lists the folders of the restore point named `section`, from one reading of the store.
    void ShowRestorePointFolders(const QString& section);
    void Button_Restroe_DeleteClick();
    void Button_Restroe_RestoreClick();
    void Button_StopClick();
    void Button_Restroe_CancelClick();
    void imgProgressBar_RestoreResize();

    // True from the lock to the unlock of a restore.
    bool Restoring() const { return FRestoring; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;

private:
    void CreateControls();
    void FormCreate();
    void FormShow();
    void FormResize();
    void FormClose();
    // The selected restore point's row, or -1.
    int SelectedRow() const;
    // The shown point's row while it is also the current and selected one, else -1: the only
    // row the commands may act on.
    int CommandRow() const;
    // Lists the point of `row` unless it is listed already, or refreshes it when `reread`.
    void ShowPointOfRow(int row, bool reread);
    // Enables Delete and Restore exactly while CommandRow() names a point.
    void UpdateCommands();
    // Erases the shown restore point from the file and the list, leaving no point selected;
    // false, after saying why, when the file could not be locked or rewritten.
    // `restored`: the point's folders were just re-created, so a wait given up says that only
    // the erase was left undone.
    bool EraseShownPoint(bool restored = false);
    void SetCommandsEnabled(bool enabled);

    bool FRestoring = false;
    bool FClosed = true;
    bool FErasing = false;             // an erase waits for the store's lock
    QPersistentModelIndex FShownPoint; // the row whose folders ListView_Details lists
};

extern TQuillet_FormRestore* Quillet_FormRestore;
