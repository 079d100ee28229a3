// SPDX-License-Identifier: MIT
// The delete command: asks, records a restore point, has the worker remove the ticked folders
// (empty folders only), and takes the rows of the folders that are gone out of the list.
#include "forms/Unit_Main.h"

#include "common/AppFrame_New.h"
#include "common/Messages.h"
#include "common/RestoreStore.h"
#include "forms/MessageBoxes.h"
#include "forms/ResponsiveWait.h"
#include "worker/Unit_ScanThread.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QTreeView>

namespace {

// Locked while the removal runs; the Help commands, Exit and the drop-down's list entry stay.
const char* const KLockedCommands[] = {"dxBarButton_Tool_Scan",
                                       "dxBarButton_Tool_Delete",
                                       "dxBarButton_Tool_OpenFolder",
                                       "dxBarButton_Tool_Restore",
                                       "dxBarButton_SelectAll",
                                       "dxBarButton_DeselectAll",
                                       "dxBarButton_InvertSelection",
                                       "dxBarButton_ExclusionCheckedFolder",
                                       "dxBarButton_File_Scan",
                                       "dxBarButton_File_ExclusionList",
                                       "dxBarButton_File_DeleteSelectedFolder",
                                       "dxBarButton_File_OpenFolder",
                                       "dxBarButton_Edit_SelectAll",
                                       "dxBarButton_Edit_DeselectAll",
                                       "dxBarButton_Edit_InvertSelection",
                                       "dxBarButton_Edit_ExclusionCheckedFolder",
                                       "dxBarButton_Edit_Restore"};

// Enabled again at once; the tick and open commands follow the list's handlers instead.
const char* const KUnlockedCommands[] = {"dxBarButton_Edit_SelectAll",
                                         "dxBarButton_Edit_DeselectAll",
                                         "dxBarButton_Edit_InvertSelection",
                                         "dxBarButton_Edit_Restore",
                                         "dxBarButton_File_Scan",
                                         "dxBarButton_File_ExclusionList",
                                         "dxBarButton_Tool_Scan",
                                         "dxBarButton_Tool_Restore",
                                         "dxBarButton_SelectAll",
                                         "dxBarButton_DeselectAll",
                                         "dxBarButton_InvertSelection"};

} // namespace

void TQuillet_FormMain::SetDeleteLock(bool locked)
{
    if (locked) {
        ListView_Main->setEnabled(false);
        for (const char* name : KLockedCommands)
            Command(QLatin1String(name))->setEnabled(false);
        if (QMenu* select = findChild<QMenu*>(QStringLiteral("dxBarSubItem_Select")))
            select->menuAction()->setEnabled(false);
        return;
    }
    for (const char* name : KUnlockedCommands)
        Command(QLatin1String(name))->setEnabled(true);
    if (QMenu* select = findChild<QMenu*>(QStringLiteral("dxBarSubItem_Select")))
        select->menuAction()->setEnabled(true);
    ListView_Main->setEnabled(true);
    ListView_MainSelectItem();
    ListView_MainItemChecked();
    if (FListModel->rowCount() == 0)
        CheckBox_CheckAll->setChecked(false);
}

void TQuillet_FormMain::dxBarButton_File_DeleteSelectedFolderClick()
{
    TQuilletThread* const w = WorkerThread;
    if (w == nullptr || AppFrame == nullptr || !w->FDeleteDone)
        return;
    const QPointer<TQuilletThread> alive = w; // the worker frees itself if the window closes
    if (!Confirm(this, D_DeleteConfirmation, D_DeletefolderSure))
        return;
    SetDeleteLock(true);

    w->FDeleteList.clear();
    QList<TRestoreRow> restorePoint;
    const auto& rows = FListModel->Rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].FChecked)
            continue;
        w->FDeleteList.append(rows[i].FPath);
        restorePoint.append({rows[i].FName, static_cast<int>(i), rows[i].FPath});
    }
    // Nothing is removed unless its restore point is on disk.
    if (!RecordRestorePoint(*AppFrame, restorePoint)) {
        w->FDeleteList.clear();
        Inform(this, windowTitle(), D_RestorePointFailed, QMessageBox::Warning);
        SetDeleteLock(false);
        return;
    }

    w->StartDelete();
    // The window answers meanwhile; a check every few milliseconds spins no core.
    while (!alive.isNull() && !w->FDeleteDone)
        WaitResponsive(3);
    if (FClosed || alive.isNull())
        return; // the window closed during the removal: nothing left to update

    // Only the rows of folders that are gone leave the list; the others stay ticked.
    QSet<QString> remaining;
    for (const QString& path : w->FDeleteFailed)
        remaining.insert(path);
    FListModel->RemoveRowsWhere([&remaining](const TResultListModel::TRow& row) {
        return row.FChecked && !remaining.contains(row.FPath);
    });
    UpdateListCaption();
    QString note = D_DeleteFinish;
    if (!remaining.isEmpty())
        note +=
            QStringLiteral("\n\n") + D_DeleteFailed + QStringLiteral(" (%1)").arg(remaining.size());
    Inform(this, windowTitle(), note,
           remaining.isEmpty() ? QMessageBox::Information : QMessageBox::Warning);
    SetDeleteLock(false);
}
