// SPDX-License-Identifier: MIT
// The restore dialog's two steps that change the store and the disk: erasing the point shown,
// and re-creating its folders.
#include "forms/Unit_Restore.h"

#include "common/IniFile.h"
#include "common/Messages.h"
#include "common/RestoreStore.h"
#include "common/StoreLock.h"
#include "common/TextFile.h"
#include "controls/PImageProgress.h"
#include "forms/LongJobNotice.h"
#include "forms/MessageBoxes.h"
#include "forms/ResponsiveWait.h"
#include "forms/StackedButtons.h"
#include "forms/Unit_Main.h"
#include "worker/PointRestore.h"
#include "worker/Unit_ScanThread.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>

namespace {

// The folders that came back differently, a few lines each; the rest counted.
QString NotExactText(const QList<TRestoreNote>& notes)
{
    constexpr qsizetype KShown = 12;
    QString text = D_RestoreNotExact + u'\n';
    for (qsizetype i = 0; i < notes.size() && i < KShown; ++i)
        text += u'\n' + PrintableText(notes[i].FPath) + QStringLiteral(": ") +
                notes[i].FLines.join(QStringLiteral("; "));
    if (notes.size() > KShown)
        text += QStringLiteral("\n(+%1)").arg(notes.size() - KShown);
    return text;
}

} // namespace

bool TQuillet_FormRestore::EraseShownPoint(bool restored)
{
    const QPersistentModelIndex erased = FShownPoint;
    if (!erased.isValid() || !FRestoreFile)
        return true;
    const QString name = erased.data().toString();
    const QString file = FRestoreFile->FileName();
    QString error;
    bool gaveUp = false;
    {
        // Under the store's lock, as every writer of the file: quillet-cli may be writing it
        // too. Waiting for it runs events, so no other command may start meanwhile.
        FErasing = true;
        SetCommandsEnabled(false);
        const TStoreLock lock(file);
        FErasing = false;
        if (FClosed || !FRestoreFile || !erased.isValid())
            return false; // closed meanwhile; the point is read afresh at the next showing
        gaveUp = lock.GaveUp();
        if (lock.Locked() && FRestoreFile->EraseSection(name, &error)) {
            EraseRestoreFacts(file, name);
            // Cleared first, the list has no current row to hand on to a neighbour the user
            // never chose.
            ListView_Restore->selectionModel()->clear();
            FRestoreModel->removeRow(erased.row());
            FDetailsModel->Clear();
            FShownPoint = QPersistentModelIndex();
            return true;
        }
        if (!lock.Locked())
            error = lock.Error();
    }
    UpdateCommands();
    if (gaveUp)
        Inform(this, windowTitle(), restored ? D_RestoreEraseGaveUp : D_StoreLockGaveUp,
               QMessageBox::Warning);
    else
        Inform(this, windowTitle(),
               D_RestoreEraseFailed + QStringLiteral("\n\n") + file + QStringLiteral(": ") + error,
               QMessageBox::Warning);
    return false;
}

void TQuillet_FormRestore::Button_Restroe_DeleteClick()
{
    if (FRestoring || CommandRow() < 0)
        return;
    if (!Confirm(this, windowTitle(), D_DeleteRestoreSure))
        return;
    // The question ran events: the dialog may have closed, or another point come to be shown.
    if (FClosed || CommandRow() < 0)
        return;
    EraseShownPoint();
    UpdateCommands();
}

void TQuillet_FormRestore::Button_Restroe_RestoreClick()
{
    if (FRestoring || CommandRow() < 0 || WorkerThread == nullptr || !WorkerThread->FRecreateDone)
        return;
    if (!Confirm(this, windowTitle(), D_RestoreSure))
        return;
    // The question ran events: the dialog may have closed, or the main window and with it the
    // worker, so both are looked at again, and so is the point shown.
    TQuilletThread* const worker = WorkerThread;
    if (FClosed || CommandRow() < 0 || worker == nullptr || !worker->FRecreateDone)
        return;
    FRestoring = true;
    ListView_Restore->setEnabled(false);
    ListView_Details->setEnabled(false);
    Button_Restroe_Delete->hide();
    Button_Restroe_Restore->setEnabled(false);
    Button_Restroe_Cancel->setEnabled(false);
    imgProgressBar_Restore->SetPosition(0);
    imgProgressBar_Restore->setVisible(true);
    BringButtonToFront(Button_Stop, Button_Restroe_Restore);

    // The rows shown are the point's folders, each with what to give back to it.
    FShownRecord.FFolders = FDetailsModel->Folders();
    PrepareRestore(*worker, FShownRecord);
    TJobWatch watch;
    watch.FStopRequested = [this] {
        return FAbortRequested;
    };
    // A stopped restore is waited for: the list is then free for the next one and the folders
    // on disk are final when the dialog unlocks.
    watch.FStopPollMs = 10;
    watch.FProgress = [this](const TQuilletThread& w) {
        const std::int32_t max = w.FProgressMax;
        if (max > 0)
            imgProgressBar_Restore->SetPosition(static_cast<int>(
                static_cast<qint64>(imgProgressBar_Restore->Max()) * w.FProgressPos / max));
    };
    const TLongJobNotice notice;
    const TJobEnd end = RunJobResponsively(worker, TWorkerJob::Recreate, watch);

    BringButtonToFront(Button_Restroe_Restore, Button_Stop);
    imgProgressBar_Restore->setVisible(false);
    Button_Restroe_Cancel->setEnabled(true);
    Button_Restroe_Restore->setEnabled(true);
    Button_Restroe_Delete->show();
    ListView_Restore->setEnabled(true);
    ListView_Details->setEnabled(true);
    FRestoring = false;

    if (end == TJobEnd::Finished && !FAbortRequested) {
        // Only a point whose folders all exist again is erased; otherwise it stays for a retry.
        const qsizetype failed = worker->FRecreateFailed.size();
        QString line = NoticeLine(D_NoticeRestored, D_NoticeRestoredOne,
                                  worker->FRecreateList.size() - failed);
        if (failed > 0)
            line += QStringLiteral("; ") +
                    NoticeLine(D_NoticeNotRestored, D_NoticeNotRestoredOne, failed);
        notice.Finished(line);
        if (Quillet_FormMain != nullptr)
            Quillet_FormMain->ShowOutcome(line);
        const QList<TRestoreNote> notes = RestoreNotes(*worker, FShownRecord);
        if (!notes.isEmpty())
            Inform(this, windowTitle(), NotExactText(notes), QMessageBox::Warning);
        // A point that stays names only the junk files still to come back.
        if ((failed > 0 || !worker->FRecreateJunkMissed.isEmpty()) &&
            !FShownRecord.FJunk.isEmpty() && FRestoreFile) {
            QList<TJunkRecord> left;
            for (const TQuilletThread::TJunkMiss& miss : worker->FRecreateJunkMissed)
                left.append(miss.FRecord);
            SetRestorePointJunk(FRestoreFile->FileName(), FShownRecord.FName, left);
        }
        if (failed > 0) {
            Inform(this, windowTitle(),
                   D_RestoreFailed + QStringLiteral(" (") + QString::number(failed) + u'/' +
                       QString::number(worker->FRecreateList.size()) + u')',
                   QMessageBox::Warning);
        } else if (worker->FRecreateJunkMissed.isEmpty() && EraseShownPoint(true)) {
            // Only a point that is gone is reported as restored: one that stays was said.
            Inform(this, windowTitle(), D_RestoreFinish);
        }
    }
    UpdateCommands();
    FAbortRequested = false;
}
