// SPDX-License-Identifier: MIT
#include "tests/support/WorkerHarness.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <thread>
#ifdef _WIN32
#include "platform/fs/FolderInfo.h"
#else
#include <sys/stat.h>
#endif

platform::TFolderId IdOf(const QString& path)
{
    // A trailing "/" would make lstat follow a link, so "/t/a//" is looked up as "/t/a". The size
    // check keeps "/" itself.
    QByteArray bytes = QFile::encodeName(path);
    while (bytes.size() > 1 && bytes.endsWith('/'))
        bytes.chop(1);
#ifdef _WIN32
    const platform::TFolderInfo info = platform::StatPath(bytes.constData());
    return info.FStatus == platform::TInfoStatus::Ok ? info.Id() : platform::TFolderId{};
#else
    struct stat st;
    if (::lstat(bytes.constData(), &st) != 0)
        return {};
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
#endif
}

std::vector<platform::TFolderId> IdsOf(const QStringList& paths)
{
    std::vector<platform::TFolderId> ids;
    // A path with nothing there still adds its zero id, so id i belongs to path i.
    for (const QString& path : paths)
        ids.push_back(IdOf(path));
    return ids;
}

bool WaitFor(const std::atomic<bool>& flag, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The flag is read before the clock, so one that is already set gives true even with a limit
    // of zero.
    while (!flag) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TPatternBytes PatternBytes(const QStringList& patterns)
{
    TPatternBytes bytes;
    for (const QString& p : patterns)
        bytes.Append(QFile::encodeName(p).toStdString());
    return bytes;
}

TWorkerHarness::TWorkerHarness() : FWorker(std::make_unique<TQuilletThread>())
{
    FWorker->Initialize();
    FWorker->start();
}

TWorkerHarness::~TWorkerHarness() = default;

bool TWorkerHarness::Scan(const QStringList& roots, const QStringList& excludes)
{
    // The inputs are set before the job starts, as the worker runs in its own thread. After a
    // false return the job may still be running, so its results are not ready to read.
    FWorker->FScanRoots = roots;
    FWorker->FExcludes = PatternBytes(excludes);
    FWorker->StartScan();
    return WaitFor(FWorker->FScanDone);
}

namespace {

// Appends every real folder below `path` (ending without "/"), depth first, parents first; links
// and other filesystems are not entered.
void AppendFoldersBelow(const QString& path, QStringList& out)
{
    const platform::TFolderId top = IdOf(path);
    QDirIterator it(path, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QStringList children;
    while (it.hasNext())
        children.append(it.next());
    // QDirIterator promises no order; sorting gives the same list on each run.
    children.sort();
    for (const QString& child : std::as_const(children)) {
        // The listing includes links to folders, so they are dropped here. Each level compares
        // with its own parent's device, which keeps the whole walk on the device it began on. A
        // child gone since the listing has device 0 and is normally dropped too.
        if (QFileInfo(child).isSymLink() || IdOf(child).FDevice != top.FDevice)
            continue;
        // Added before its own children, so a tree of a, a/x and b gives a, a/x, b.
        out.append(child);
        AppendFoldersBelow(child, out);
    }
}

} // namespace

bool TWorkerHarness::Delete(const QStringList& paths)
{
    QStringList all;
    for (const QString& path : paths) {
        all.append(path);
        QString plain = path;
        // The entry goes into the list as given, but the checks need it without its "/":
        // isSymLink() then looks at the link itself, and "/t/a/" gives children such as "/t/a/b".
        // A link, a file or a missing path goes in alone.
        while (plain.size() > 1 && plain.endsWith(u'/'))
            plain.chop(1);
        if (QFileInfo(plain).isDir() && !QFileInfo(plain).isSymLink())
            AppendFoldersBelow(plain, all);
    }
    const bool done = Delete(all, IdsOf(all));
    // Set after the call, because the other overload stores the whole extended list in FGiven.
    // GivenThatStayed() would otherwise report the added folders too.
    FGiven = paths;
    return done;
}

QStringList TWorkerHarness::GivenThatStayed() const
{
    QStringList out;
    // Compared as text, so a failed path matches only when spelled as it was given, with or
    // without its "/". The order is that of FDeleteFailed.
    for (const QString& path : FWorker->FDeleteFailed)
        if (FGiven.contains(path))
            out.append(path);
    return out;
}

bool TWorkerHarness::Delete(const QStringList& paths, const std::vector<platform::TFolderId>& ids)
{
    FGiven = paths;
    FWorker->FDeleteList = paths;
    // Ids pair with paths by position, so both lists need the same order.
    FWorker->FDeleteIds = ids;
    FWorker->StartDelete();
    return WaitFor(FWorker->FDeleteDone);
}

bool TWorkerHarness::Recreate(const QStringList& paths)
{
    FWorker->FRecreateList = PlainFolders(paths);
    FWorker->StartRecreate();
    return WaitFor(FWorker->FRecreateDone);
}

std::vector<TScanResultRow> TickedScanRows(TWorkerHarness& h, const QStringList& roots)
{
    // A time-out fails the test but does not stop here; the rows are then built from whatever
    // FFound holds.
    EXPECT_TRUE(h.Scan(roots));
    std::vector<TScanResultRow> rows = BuildScanResultRows(h.Worker().FFound);
    for (TScanResultRow& row : rows)
        row.FChecked = true;
    return rows;
}

QStringList TWorkerHarness::Found() const
{
    return PathsOf(FWorker->FFound);
}

QStringList TWorkerHarness::Dates() const
{
    QStringList out;
    for (const TFoundFolder& folder : FWorker->FFound)
        out.append(folder.FDate);
    return out;
}

std::vector<TFoundFolder> FoundFolders(const QStringList& paths, const QStringList& dates,
                                       const std::vector<platform::TFolderId>& ids)
{
    std::vector<TFoundFolder> found;
    // value(i) gives an empty string past the end of the dates, while the ids need their own
    // bounds check. Three paths with one date and no ids give three folders, the last two undated
    // and all with zero ids. Dates or ids beyond the last path are ignored.
    for (qsizetype i = 0; i < paths.size(); ++i)
        found.push_back({paths[i], dates.value(i),
                         i < static_cast<qsizetype>(ids.size()) ? ids[static_cast<std::size_t>(i)]
                                                                : platform::TFolderId{}});
    return found;
}

QList<TRestoreFolder> PlainFolders(const QStringList& paths)
{
    QList<TRestoreFolder> folders;
    // nullopt stands for a folder without recorded attributes.
    for (const QString& path : paths)
        folders.append({path, std::nullopt});
    return folders;
}

// Unlike IdsOf, this does not look at the disk: a folder replaced since the scan keeps its old id
// here. Index i matches Found() of the same scan, so the two lists can go to Delete together.
std::vector<platform::TFolderId> IdsOfFound(const std::vector<TFoundFolder>& found)
{
    std::vector<platform::TFolderId> ids;
    for (const TFoundFolder& folder : found)
        ids.push_back(folder.FId);
    return ids;
}
