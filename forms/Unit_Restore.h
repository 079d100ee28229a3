// SPDX-License-Identifier: MIT
#pragma once

#include "common/RestoreStore.h"
#include "forms/ListColumns.h"
#include "forms/RestoreFolderModel.h"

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
    // The point shown, as the store gave it: its folders with what was recorded of them.
    TRestorePoint FShownRecord;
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
