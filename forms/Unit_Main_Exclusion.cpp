// SPDX-License-Identifier: MIT
// The main window's exclusion commands: exclude the ticked folders, and the exclusion dialog.
#include "forms/Unit_Main.h"

#include "common/AppFrame_New.h"
#include "common/ExclusionStore.h"
#include "common/Messages.h"
#include "common/StoreError.h"
#include "forms/MessageBoxes.h"
#include "forms/Unit_Exclusion.h"

#include <QSet>

// The dialog edits FExclusionList in place and can only take rows out. Its removals are applied
// to the file as it is when the dialog closes, so entries that another process (quillet-cli)
// added meanwhile stay. A file that cannot be read is said and opens no dialog; a failed save
// is left to the handler of unexpected errors; a wait for another process's lock that the user
// gave up keeps the file and says so.
void TQuillet_FormMain::dxBarButton_File_ExclusionListClick()
{
    if (AppFrame == nullptr || Quillet_FormExclusion == nullptr || !LoadExclusionListOrSay())
        return;
    QStringList removed = FExclusionList;
    CenterDialog(Quillet_FormExclusion);
    Quillet_FormExclusion->exec();
    if (AppFrame == nullptr)
        return; // the window closed meanwhile, and the program ends
    for (const QString& kept : std::as_const(FExclusionList))
        removed.removeOne(kept);
    // A copy: the lock's wait runs events, and a close meanwhile frees AppFrame.
    const TAppFrame frame = *AppFrame;
    try {
        QStringList list = UpdateExclusionList(frame, [&removed](QStringList& list) {
            for (const QString& entry : std::as_const(removed))
                list.removeOne(entry);
        });
        if (!FClosed)
            FExclusionList = std::move(list);
    } catch (const TStoreWaitGivenUp&) {
        if (FClosed || AppFrame == nullptr)
            return;
        // The removals are dropped with the file unchanged: the list shows it again.
        LoadExclusionList(*AppFrame, FExclusionList);
        Inform(this, windowTitle(), D_StoreLockGaveUp, QMessageBox::Warning);
    }
}

// Moves the ticked rows, last to first, into the exclusion list, whatever the selection. The
// rows leave only once the file holds them: a failed save ends the command with the list, its
// ticks and its selection as they were, and the store's error reaches the handler of unexpected
// errors, as the exclusion dialog's does.
void TQuillet_FormMain::dxBarButton_Edit_ExclusionCheckedFolderClick()
{
    if (AppFrame == nullptr)
        return;
    QStringList ticked;
    const std::vector<TResultListModel::TRow>& rows = FListModel->Rows();
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (row->FChecked)
            ticked.append(row->FPath);
    }
    // Appended to the file as it is now, which may hold entries quillet-cli added since the scan.
    // A copy of the frame: the lock's wait runs events, and a close meanwhile frees AppFrame.
    const TAppFrame frame = *AppFrame;
    QStringList list;
    try {
        list = UpdateExclusionList(frame, [&ticked](QStringList& list) { list += ticked; });
    } catch (const TStoreWaitGivenUp&) {
        if (!FClosed)
            Inform(this, windowTitle(), D_StoreLockGaveUp, QMessageBox::Warning);
        return;
    }
    if (FClosed)
        return; // the wait ran events, and the window closed meanwhile
    FExclusionList = std::move(list);
    // The rows written, whatever their ticks show after the wait's events.
    const QSet<QString> excluded(ticked.cbegin(), ticked.cend());
    RemoveListRows(
        [&excluded](const TResultListModel::TRow& row) { return excluded.contains(row.FPath); });
    UpdateListCaption();
    ListView_MainItemChecked();
}
