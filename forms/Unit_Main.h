// SPDX-License-Identifier: MIT
#pragma once

#include "forms/MainCommand.h"
#include "forms/ResultListModel.h"
#include "platform/gui/SingleInstance.h"

#include <QMainWindow>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QToolBar;
class QTreeView;
class TSingleInstance;
class TdxStatusBar;

// The main window: the result list, the menus and the tool bar, and the owner of the shared
// objects (AppFrame, WorkerThread, Language). Construction runs the creation step; the first
// show loads and applies the language; the first activation opens the scan wizard; closing
// stops the worker without waiting for it. GUI thread.
class TQuillet_FormMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TQuillet_FormMain(QWidget* parent = nullptr);
    ~TQuillet_FormMain() override;

    // The show-instance step: a second start asked this copy to come to the front.
    void ShowInstance();

    // The folders given at start: the first activation's wizard opens on them and scans them,
    // in one scan.
    void SetStartFolders(const QList<THandedFolder>& folders);
    void SetStartFolder(const QString& folder, bool heldExactly = true)
    {
        SetStartFolders({{folder, heldExactly}});
    }
    // Folders handed over by a second start (after ShowInstance): scanned as start folders
    // when the program is idle, and with the start folders when a scan of those is still to
    // begin; while a job or a dialog runs, the user is told that it is busy, with every folder
    // handed over meanwhile, and nothing is scanned.
    void ScanHandedFolders(const QList<THandedFolder>& folders);
    void ScanHandedFolder(const QString& folder, bool heldExactly = true)
    {
        ScanHandedFolders({{folder, heldExactly}});
    }
    // A second start was given a folder whose path is too long to hand over: the user hears so
    // where the busy note shows, and nothing is scanned.
    void HandedFolderTooLong();
    // Whether a job runs, or a dialog other than the scan wizard waiting for its user.
    bool IsBusy() const;

    // Places a modal dialog over the middle of this window (outer frames, halves truncated).
    void CenterDialog(QWidget* dialog) const;

    // Members shared with the list's handlers.
    bool FBulkChecking = false;
    QStringList FExclusionList;
    bool FSortDescending[KResultColumnCount] = {};
    int FSortColumn = 0;

    // Controls, owned by the window.
    QTreeView* ListView_Main = nullptr;
    TResultListModel* FListModel = nullptr;
    QCheckBox* CheckBox_CheckAll = nullptr;
    QLabel* Label_Listview_Caption = nullptr;
    TdxStatusBar* dxStatusBar_Main = nullptr;
    QToolBar* dxBarManager_MainBar_Tool = nullptr;
    QMenu* PopupMenu_Tree = nullptr;
    QString FOutcome;        // the panel's text while no row is selected; empty: none
    QString FOutcomeDetails; // its tooltip

    // Every command entry, found by its component name (objectName); null for an unknown name.
    QAction* Command(const QString& name) const;
    // The entry `id` (a sub-menu's menu action); null only for the tool bar, which is no entry.
    QAction* Action(TMainCommand id) const;
    // Sets every entry's enabled state from the window's state, read once: whether a row (or
    // the check-all box) is ticked, whether a row is selected, whether a removal runs. The
    // pop-up's entries take their twins' states when it opens instead.
    void UpdateCommands();

    // Handlers, named after their entries (the command table wires them); the pop-up's
    // handler runs as the pop-up opens.
    void dxBarButton_File_ScanClick();
    void dxBarButton_File_ExclusionListClick();
    void dxBarButton_File_JunkListClick();
    void dxBarButton_File_DeleteSelectedFolderClick();
    void dxBarButton_File_OpenFolderClick();
    void dxBarButton_File_ExitClick();
    void dxBarButton_Edit_SelectAllClick();
    void dxBarButton_Edit_DeselectAllClick();
    void dxBarButton_Edit_InvertSelectionClick();
    void dxBarButton_Edit_ExclusionCheckedFolderClick();
    void dxBarButton_Edit_RestoreClick();
    void dxBarButton_Help_HelpClick();
    void dxBarButton_Help_HomePageClick();
    void dxBarButton_Help_AboutClick();
    void PopupMenu_TreePopup();

    // Turns a finished scan's output lists into rows: sorted by path, one row per empty tree
    // (its top folder), appended unticked. `progress` runs after each row with (rows done,
    // rows in all, the row's path) and returns false when the user stopped; all rows are then
    // removed again. Returns whether it ran to the end.
    // `foundIds` (parallel to `foundPaths`) go with the rows to the removal, which takes only
    // folders that still have them; rows added without ids are never removed.
    bool AddScanResults(const QStringList& foundPaths, const QStringList& foundDates,
                        const std::vector<platform::TFolderId>& foundIds,
                        const std::function<bool(int, int, const QString&)>& progress = {})
    {
        return AddScanResults(foundPaths, foundDates, foundIds, {}, progress);
    }
    // `foundJunk` (parallel to `foundPaths`, or empty) goes with the rows too: each folder's
    // junk files, which the delete moves to the Trash.
    bool AddScanResults(const QStringList& foundPaths, const QStringList& foundDates,
                        const std::vector<platform::TFolderId>& foundIds,
                        const std::vector<TJunkFiles>& foundJunk,
                        const std::function<bool(int, int, const QString&)>& progress = {});
    bool AddScanResults(const QStringList& foundPaths, const QStringList& foundDates,
                        const std::function<bool(int, int, const QString&)>& progress = {})
    {
        return AddScanResults(foundPaths, foundDates, {}, progress);
    }
    // Centres the scan wizard over this window, shows it modally, then titles the list.
    void RunScanWizard();
    // Loads FExclusionList from its file; false, with the reason shown, when the file cannot be
    // read (a folder or a FIFO in its place, no permission).
    bool LoadExclusionListOrSay();
    // The list title with the row count.
    void UpdateListCaption();
    void ListView_MainColumnClick(int column);
    int ListView_MainCompare(const TResultListModel::TRow& a,
                             const TResultListModel::TRow& b) const;
    void ListView_MainItemChecked();
    void CheckBox_CheckAllClick();
    void ListView_MainSelectItem();
    // What the last scan, deletion or restore did, in the status bar's panel (with `details`,
    // such as the folders a scan passed over, as its tooltip) until the next command or until
    // a row is selected; the selected row's path then shows as always.
    void ShowOutcome(const QString& text, const QString& details = {});
    void ClearOutcome();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    QMenu* createPopupMenu() override { return nullptr; } // bars cannot be hidden

private:
    // Locks the list and the commands that could start work while a removal runs, or unlocks
    // them and brings the tick and open commands in step with the list.
    void SetDeleteLock(bool locked);
    // The status bar's panel during a removal: "done of total" folders.
    void ShowDeleteProgress(int done, int total);
    // Takes the rows for which `remove` holds out of the list. A selected or current row among
    // them takes the selection with it: no neighbour becomes selected in its place.
    void RemoveListRows(const std::function<bool(const TResultListModel::TRow&)>& remove);

    // The note over the window about a handed-over folder that is not scanned; one at a time.
    void ShowHandOverNote(const QString& text);
    // Has the scan wizard, once shown, start on the start folders, if there are any: those
    // handed over until it does are scanned with them.
    void QueueStartFolder();

    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormResize();
    void FormClose();

    void CreateControls();
    // Creates every bar and entry from the command table.
    void CreateCommands();

    struct TCommandState
    {
        bool FTicked = false;
        bool FSelected = false;
        bool FLocked = false;
    };
    TCommandState ReadCommandState() const;

    std::array<QAction*, static_cast<std::size_t>(TMainCommand::Count)> FCommands{};
    bool FCommandsLocked = false; // a removal runs
    // The folders the next opening of the scan wizard starts on; none for none.
    QList<THandedFolder> FStartFolders;
    bool FStartQueued = false;    // the wizard is about to take FStartFolders
    QStringList FBusyFolders;     // the folders the busy note names
    bool FActivationDone = false; // the first activation's wizard has been asked for
    bool FShown = false;
    bool FActivated = false;
    bool FClosed = false;
    // The blanks before the first column's title that clear the check-all box.
    QString FCheckAllRoom = QStringLiteral("     ");
};

// Lets the second starts that `instance` hears from reach `main`: each brings it to the front,
// and a handed-over folder is scanned from the main loop once the second start has its answer.
void ConnectSecondStarts(TSingleInstance& instance, TQuillet_FormMain* main);

// The program's windows, created in this order by the entry; null before and after.
extern TQuillet_FormMain* Quillet_FormMain;
