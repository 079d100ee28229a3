// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QIcon>
#include <QStringList>

#include <functional>

class QPushButton;
class QStandardItemModel;
class QTreeView;

// The exclusion dialog: shows the main window's exclusion list and lets the user add a folder,
// remove single entries or all of them. Its rows are the working copy: every showing rebuilds them
// from the list, every closing (however it happens) writes them back. Created hidden at start,
// after the main window, and shown modally when needed; it lives as long as the process. GUI
// thread.
class TQuillet_FormExclusion : public QDialog
{
    Q_OBJECT

public:
    explicit TQuillet_FormExclusion(QWidget* parent = nullptr);

    QTreeView* ListView_ExclusionList = nullptr;
    QStandardItemModel* FListModel = nullptr; // column 0 the folder name, column 1 the path
    QPushButton* Button_Add = nullptr;
    QPushButton* Button_Clear = nullptr;
    QPushButton* Button_Delete = nullptr;
    QPushButton* Button_Cancel = nullptr;
    QIcon ImageList_Info; // the row image

    void ListView_ExclusionListSelectItem();
    // Picks a folder and appends it (its real path, as the exclude command writes a row's) to
    // the file at once, under the store's lock, and as a row; a wait given up adds nothing.
    void Button_AddClick();
    // The picker Add opens; tests replace it. Returns the chosen folder, empty for none.
    static std::function<QString(QWidget*)>& FolderPicker();
    void Button_DeleteClick();
    void Button_ClearClick();
    void Button_CancelClick();

    // An entry's "Folder Name": the text after its last "/", so empty for an entry ending with
    // one (FolderNameOf, the folder-name rule of every other list, skips a trailing "/").
    static QString EntryCaption(const QString& entry);

    // Every way of closing ends here: close box, Close button, Escape.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateControls();
    void FormShow();
    void FormClose();
    void FormResize();
    // Takes entries that Add wrote in this showing out of the file again, as their rows go;
    // the other removals reach the file when the dialog closes.
    void UnwriteAdded(const QStringList& entries);

    QStringList FAdded; // entries Add wrote to the file in this showing
};

extern TQuillet_FormExclusion* Quillet_FormExclusion;
