// SPDX-License-Identifier: MIT
#pragma once

#include "common/ScanResultRows.h"
#include "worker/Unit_ScanThread.h"

#include <QStringList>

#include <chrono>
#include <memory>
#include <vector>

// Scan patterns as they stand (already upper-case, each with its "/"), in the path's encoding.
TPatternBytes PatternBytes(const QStringList& patterns);

// A started worker, driven through its job interface the way the windows drive it.
class TWorkerHarness
{
public:
    TWorkerHarness();
    ~TWorkerHarness();

    TQuilletThread& Worker() { return *FWorker; }

    // Each fills the job's input, starts it and waits for its done flag; false on a time-out.
    bool Scan(const QStringList& roots,
              const QStringList& excludes = {QStringLiteral("/WINDOWS/")});
    // The removal checks each entry against `ids` and removes nothing it was not given. Without
    // ids, each entry goes as a scan that found its whole tree would hand it over: followed by
    // every real folder below it now (links and other filesystems not entered), each with the
    // id of what is at its path now.
    bool Delete(const QStringList& paths);
    bool Delete(const QStringList& paths, const std::vector<platform::TFolderId>& ids);
    // The paths given to the last Delete whose folders stayed, without the folders it added.
    QStringList GivenThatStayed() const;
    // Re-creates `paths` as folders of a point that recorded nothing else of them.
    bool Recreate(const QStringList& paths);

    // The last scan's found paths (each with its "/") and dates, in its order.
    QStringList Found() const;
    QStringList Dates() const;

private:
    std::unique_ptr<TQuilletThread> FWorker;
    QStringList FGiven;
};

// Scans `roots` and turns every row found into a ticked row, as the delete command hands them.
std::vector<TScanResultRow> TickedScanRows(TWorkerHarness& h, const QStringList& roots);

// Found folders as a scan would give them, for fixtures: path i with date i and id i (empty and
// zero where those lists are shorter).
std::vector<TFoundFolder> FoundFolders(const QStringList& paths, const QStringList& dates = {},
                                       const std::vector<platform::TFolderId>& ids = {});
// Restore folders that a point recorded nothing of but their paths.
QList<TRestoreFolder> PlainFolders(const QStringList& paths);
// The paths of a list of folder records (found or restore folders), in its order.
template <typename TRecords> QStringList PathsOf(const TRecords& records)
{
    QStringList paths;
    for (const auto& record : records)
        paths.append(record.FPath);
    return paths;
}

// The device and inode of what is at `path` (the last component not followed); zero when
// nothing is.
platform::TFolderId IdOf(const QString& path);
std::vector<platform::TFolderId> IdsOf(const QStringList& paths);
// The ids a scan recorded for its found folders, in its order.
std::vector<platform::TFolderId> IdsOfFound(const std::vector<TFoundFolder>& found);

// Polls `flag` until it is true, as a window would; false if `limit` passes first.
bool WaitFor(const std::atomic<bool>& flag,
             std::chrono::milliseconds limit = std::chrono::seconds(60));
