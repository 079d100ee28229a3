// SPDX-License-Identifier: MIT
#include "worker/PointRestore.h"

#include "common/Messages.h"
#include "worker/Unit_ScanThread.h"

#include <QHash>
#include <QSet>

namespace {

// Joins the part's message and the reason: a Mode failure with FCode 13 gives D_NotGivenBackMode,
// ": " and the system's text for error 13, while FCode 0 gives D_NotGivenBackChanged as the
// reason.
QString PartLine(const platform::TGiveBackFailure& failure)
{
    using TPart = platform::TGiveBackFailure::TPart;
    QString what;
    switch (failure.FPart) {
    case TPart::Owner:
        what = D_NotGivenBackOwner;
        break;
    case TPart::Mode:
        what = D_NotGivenBackMode;
        break;
    case TPart::Extended:
        what = D_NotGivenBackAttribute.arg(QString::fromStdString(failure.FName));
        break;
    case TPart::AccessAcl:
        what = D_NotGivenBackAccessAcl;
        break;
    case TPart::DefaultAcl:
        what = D_NotGivenBackDefaultAcl;
        break;
    case TPart::Times:
        what = D_NotGivenBackTimes;
        break;
    }
    return what + QStringLiteral(": ") +
           (failure.FCode == 0 ? D_NotGivenBackChanged : qt_error_string(failure.FCode));
}

} // namespace

// Both lists are replaced, not extended; BringJunkBack later works through FRecreateJunk.
void PrepareRestore(TQuilletThread& worker, const TRestorePoint& point)
{
    worker.FRecreateList = point.FFolders;
    worker.FRecreateJunk = point.FJunk;
}

QList<TRestoreNote> RestoreNotes(const TQuilletThread& worker, const TRestorePoint& point)
{
    QHash<QString, QStringList> lines;
    for (const TQuilletThread::TNotExact& entry : worker.FRecreateNotExact) {
        // Entries with the same path share one list, so their lines end up in a single note.
        QStringList& out = lines[entry.FPath];
        for (const platform::TGiveBackFailure& failure : entry.FFailures)
            out.append(PartLine(failure));
    }
    const QSet<QString> failed(worker.FRecreateFailed.cbegin(), worker.FRecreateFailed.cend());
    const QSet<QString> made(worker.FRecreateMade.cbegin(), worker.FRecreateMade.cend());
    QList<TRestoreNote> notes;
    // Walking the point's folders, not the hash, gives the notes a fixed order; lines for a path
    // the point does not hold are dropped.
    for (const TRestoreFolder& folder : point.FFolders) {
        if (failed.contains(folder.FPath))
            continue;
        QStringList out = lines.value(folder.FPath);
        // Lost attributes matter only for a folder this job created; one that was already there
        // gets no such line.
        if (folder.FAttributesLost && made.contains(folder.FPath))
            out.append(D_WithoutAttributes);
        if (!out.isEmpty())
            notes.append({folder.FPath, out});
    }
    for (const TQuilletThread::TJunkMiss& miss : worker.FRecreateJunkMissed) {
        QString why;
        switch (miss.FStatus) {
        // Also the status of a record with an empty FTrash, for which BringJunkBack attempts no
        // restore.
        case platform::TTrashStatus::Missing:
            why = D_JunkNotBackMissing;
            break;
        case platform::TTrashStatus::PathTaken:
            why = D_JunkNotBackTaken;
            break;
        default:
            why = D_JunkNotBackFailed.arg(qt_error_string(miss.FError));
            break;
        }
        // The path here is the junk file's own, not its folder's.
        notes.append({miss.FRecord.Path(), {why}});
    }
    return notes;
}
