// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTreeView;

// The junk dialog: shows the junk list (the names of files that may count as nothing in a
// folder) and lets the user add a pattern, remove the selected ones or put back the defaults.
// Each change is one locked read-modify-write of Junk.ini at once, so entries another process
// (quillet-cli) changed meanwhile are kept, and the rows always show the file as written.
// Created hidden at start, after the main window, and shown modally when needed; it lives as
// long as the process. GUI thread.
class TQuillet_FormJunk : public QDialog
{
    Q_OBJECT

public:
    explicit TQuillet_FormJunk(QWidget* parent = nullptr);

    QLabel* Label_JunkNote = nullptr;
    QTreeView* ListView_JunkList = nullptr;
    QStandardItemModel* FListModel = nullptr; // column 0 the pattern
    QLineEdit* Edit_JunkPattern = nullptr;
    QPushButton* Button_Add = nullptr;
    QPushButton* Button_Remove = nullptr;
    QPushButton* Button_Reset = nullptr;
    QPushButton* Button_Cancel = nullptr;

    void Button_AddClick();
    void Button_RemoveClick();
    void Button_ResetClick();
    void Button_CancelClick();

    // The rows as the list stands.
    QStringList Patterns() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateControls();
    void FormResize();
    void ShowList(const QStringList& list);
    // Runs one change of the file under its lock and shows the list as written; a wait the user
    // gave up or a file that cannot be read or written is said, with the rows as the file is.
    void Change(const std::function<void(QStringList&)>& change);
    void UpdateButtons();
};

extern TQuillet_FormJunk* Quillet_FormJunk;
