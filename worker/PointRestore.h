// SPDX-License-Identifier: MIT
#pragma once

#include "common/RestoreStore.h"

#include <QList>
#include <QString>
#include <QStringList>

class TQuilletThread;

// The restore of one point, shared by the restore dialog and quillet-cli: the job's input from
// the point's folders, and afterwards what the job could not give back.

// Fills the worker's re-creation input with `point`'s folders and their recorded attributes.
// The re-creation job must be idle.
void PrepareRestore(TQuilletThread& worker, const TRestorePoint& point);

// A folder that came back, but not exactly as it was deleted.
struct TRestoreNote
{
    QString FPath;
    QStringList FLines; // one per part not given back, in the message table's words
};

// After the job: the folders it created that differ from their record, and those whose record
// was lost, in the point's order, then each junk file that did not come back from the Trash.
// Empty when every folder came back exactly (or was there) with its files.
QList<TRestoreNote> RestoreNotes(const TQuilletThread& worker, const TRestorePoint& point);
