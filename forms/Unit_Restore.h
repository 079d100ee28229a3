// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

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
    // Section names read on show; empty while the dialog is closed.
    QStringList FRestorePoints;
    bool FAbortRequested = false;

    QTreeView* ListView_Restore = nullptr;
    QTreeView* ListView_Details = nullptr;
    QStandardItemModel* FRestoreModel = nullptr;
    QStandardItemModel* FDetailsModel = nullptr;
    QPushButton* Button_Restroe_Delete = nullptr;
    QPushButton* Button_Restroe_Restore = nullptr;
    QPushButton* Button_Stop = nullptr;
    QPushButton* Button_Restroe_Cancel = nullptr;
    TImageProgress* imgProgressBar_Restore = nullptr;

    void ListView_RestoreClick();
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
    // Erases the selected restore point from the file and the list; false when the file could
    // not be rewritten.
    bool EraseSelectedPoint();
    void SetCommandsEnabled(bool enabled);

    bool FRestoring = false;
    bool FClosed = true;
};

extern TQuillet_FormRestore* Quillet_FormRestore;
