// SPDX-License-Identifier: MIT
// The delete command: asks, records a restore point, has the worker remove the ticked folders
// (empty folders only), and takes the rows of the folders that are gone out of the list.
#include "forms/Unit_Main.h"

#include "common/AppFrame_New.h"
#include "common/Messages.h"
#include "common/RestoreStore.h"
#include "common/ScanResultRows.h"
#include "controls/StatusBarPanels.h"
#include "forms/LongJobNotice.h"
#include "forms/MessageBoxes.h"
#include "forms/ResponsiveWait.h"
#include "worker/FolderDeletion.h"
#include "worker/Unit_ScanThread.h"

#include <QCheckBox>
#include <QDateTime>
#include <QSet>
#include <QTreeView>

#include <cerrno>
#include <cstring>

namespace {

QString WhyText(const TRemovalMiss& miss)
{
    switch (miss.FKind) {
    case TRemovalMiss::TKind::NotEmpty:
        return D_WhyNotEmpty;
    case TRemovalMiss::TKind::Changed:
        return D_WhyChanged;
    case TRemovalMiss::TKind::Failed:
        return miss.FError == EACCES || miss.FError == EPERM
                   ? D_WhyDenied
                   : QString::fromLocal8Bit(std::strerror(miss.FError));
    case TRemovalMiss::TKind::NotReached:
        return D_WhyNotReached;
    case TRemovalMiss::TKind::JunkChanged:
        return D_WhyJunkChanged.arg(QString::fromStdString(miss.FName));
    case TRemovalMiss::TKind::JunkNotMoved:
        return D_WhyJunkNotMoved.arg(QString::fromStdString(miss.FName),
                                     QString::fromLocal8Bit(std::strerror(miss.FError)));
    }
    return {};
}

// The ticked folders that stayed, each with why, the first few of them.
QString NotDeletedList(const TDeletionOutcome& outcome)
{
    constexpr qsizetype KShown = 10;
    QString text = D_NotDeletedWhy;
    for (qsizetype i = 0; i < outcome.FFailed.size() && i < KShown; ++i)
        text += QStringLiteral("\n%1 (%2)")
                    .arg(outcome.FFailed[i], WhyText(outcome.FWhy.value(outcome.FFailed[i])));
    if (outcome.FFailed.size() > KShown)
        text += QStringLiteral("\n") + D_WhyMore.arg(outcome.FFailed.size() - KShown);
    return text;
}

} // namespace

void TQuillet_FormMain::SetDeleteLock(bool locked)
{
    FListModel->SetTicksLocked(locked);
    CheckBox_CheckAll->setEnabled(!locked);
    FCommandsLocked = locked;
    if (locked) {
        ListView_Main->setEnabled(false);
        UpdateCommands();
        return;
    }
    ListView_Main->setEnabled(true);
    ListView_MainSelectItem();
    ListView_MainItemChecked();
    if (FListModel->rowCount() == 0)
        CheckBox_CheckAll->setChecked(false);
}

void TQuillet_FormMain::dxBarButton_File_DeleteSelectedFolderClick()
{
    if (WorkerThread == nullptr || AppFrame == nullptr || !WorkerThread->FDeleteDone)
        return;
    qsizetype junk = 0;
    for (const TScanResultRow& row : FListModel->Rows())
        junk += row.FChecked ? row.JunkCount() : 0;
    if (!Confirm(this, D_DeleteConfirmation,
                 junk == 0 ? D_DeletefolderSure
                           : D_DeletefolderSure + QStringLiteral("\n\n") + D_JunkToTrash.arg(junk)))
        return;
    // The question ran events: the window may have closed meanwhile and freed the worker and
    // the frame, so both are looked for again.
    TQuilletThread* const w = WorkerThread;
    if (FClosed || w == nullptr || AppFrame == nullptr || !w->FDeleteDone)
        return;
    // A copy: the window may close while the removal runs, and the point is still trimmed to
    // what went.
    const TAppFrame frame = *AppFrame;
    SetDeleteLock(true);

    // Each ticked row goes with the empty folders the scan found inside it: the removal checks
    // each against its recorded id, and the restore point lists them all.
    // A copy, as the list stands now: the removal runs events.
    const std::vector<TScanResultRow> rows = FListModel->Rows();
    // The window answers meanwhile; a check every few milliseconds spins no core. The status
    // bar counts the folders a few times a second.
    int total = 0;
    qsizetype tickedRows = 0;
    for (const TScanResultRow& row : rows) {
        if (row.FChecked) {
            ++tickedRows;
            total += 1 + static_cast<int>(row.FBelow.size());
        }
    }
    ShowDeleteProgress(0, total);
    TJobWatch watch;
    watch.FPollMs = 3;
    watch.FProgress = [this](const TQuilletThread& job) {
        ShowDeleteProgress(job.FProgressPos, job.FProgressMax);
    };
    watch.FProgressMs = 200;
    TJobTurns turn(w, watch); // the worker frees itself if the window closes
    const TLongJobNotice notice;
    const TDeletionOutcome outcome = RunFolderDeletion(*w, frame, rows, [&turn] { return turn(); });
    if (FClosed || !outcome.FFinished)
        return; // the window closed during the removal: nothing left to update
    if (outcome.FPointGaveUp) {
        notice.Finished(D_StoreLockGaveUp);
        Inform(this, windowTitle(), D_StoreLockGaveUp, QMessageBox::Warning);
        SetDeleteLock(false);
        return;
    }
    if (!outcome.FPointWritten) {
        // Nothing is removed unless its restore point is on disk.
        notice.Finished(D_RestorePointFailed);
        Inform(this, windowTitle(),
               outcome.FPointError.isEmpty()
                   ? D_RestorePointFailed
                   : D_RestorePointFailed + QStringLiteral("\n\n") + outcome.FPointError,
               QMessageBox::Warning);
        SetDeleteLock(false);
        return;
    }

    // The rows that leave are those handed to the removal whose folders are gone, whatever
    // their ticks show now; the point already keeps only the folders that really went.
    const QSet<QString> removedRows(outcome.FRemoved.cbegin(), outcome.FRemoved.cend());
    const int rowsBefore = FListModel->rowCount();
    RemoveListRows(
        [&](const TResultListModel::TRow& row) { return removedRows.contains(row.FPath); });
    // The rows that stay keep only the inner folders that are still there: a later deletion
    // must neither record nor look for the ones that went.
    const QSet<QString> stayingRows(outcome.FFailed.cbegin(), outcome.FFailed.cend());
    const QSet<QString> stayed(outcome.FStayed.cbegin(), outcome.FStayed.cend());
    FListModel->KeepBelowWhere([&](const TResultListModel::TRow& row, const TFoundFolder& below) {
        return !stayingRows.contains(row.FPath) || stayed.contains(below.FPath);
    });
    UpdateListCaption();
    const qsizetype removed = rowsBefore - FListModel->rowCount();
    const qsizetype failedRows = tickedRows - removed;
    // Counted in folders, as the question and the restore point count them: a row goes with
    // the empty folders inside it.
    const qsizetype stayedFolders = outcome.FStayed.size();
    QString line = NoticeLine(D_NoticeDeleted, D_NoticeDeletedOne, total - stayedFolders);
    if (stayedFolders > 0)
        line += QStringLiteral("; ") +
                NoticeLine(D_NoticeNotDeleted, D_NoticeNotDeletedOne, stayedFolders);
    notice.Finished(line);
    // Set before the unlock below re-runs the selection handler, which shows it.
    FOutcome = line;
    FOutcomeDetails.clear();
    QString note;
    if (failedRows == 0)
        note = D_DeleteFinish;
    else if (removed == 0)
        note = D_DeleteNone + QStringLiteral(" (%1)").arg(failedRows);
    else
        note = D_DeleteFinish + QStringLiteral("\n\n") + D_DeleteFailed +
               QStringLiteral(" (%1)").arg(failedRows);
    if (failedRows > 0)
        note += QStringLiteral("\n\n") + NotDeletedList(outcome);
    // A restore of such a point finds those folders in place; the user still hears of it.
    if (!outcome.FPointTrimmed) {
        note += QStringLiteral("\n\n") + D_RestorePointNotTrimmed;
        if (!outcome.FPointError.isEmpty())
            note += QStringLiteral("\n\n") + outcome.FPointError;
    }
    Inform(this, windowTitle(), note,
           failedRows == 0 && outcome.FPointTrimmed ? QMessageBox::Information
                                                    : QMessageBox::Warning);
    SetDeleteLock(false);
}

void TQuillet_FormMain::ShowDeleteProgress(int done, int total)
{
    dxStatusBar_Main->SetPanelText(
        0, QStringLiteral("  %1 %2 %3")
               .arg(QString::number(done), D_ProgressOf, QString::number(total)));
}
