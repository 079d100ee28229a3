// SPDX-License-Identifier: MIT
// What recording and giving back each folder's attributes costs. In one run, on identical trees
// of empty folders with varied modes, old times and a user attribute on every tenth folder:
//   the deletion as the delete command runs it (attributes read before the removal), against
//   the same deletion with the point written as before, paths only;
//   the restore of the recorded point (folders made 0700, then mode, owner, attributes and
//   times given back), against cp -a of the same empty tree, which makes the folders with
//   their modes, owners and times.
// Reports medians over the runs and the ratios. The restore's own pauses (at most one second in
// all, after the first folders) are shown apart and taken out of its ratio.
//
// usage: exact_restore_bench [ROWS [LEAVES [RUNS [BASE]]]]
//   ROWS folders, each holding LEAVES empty folders (defaults 20000, 4: 100 000 folders), in
//   BASE (default: the temporary folder).
#include "bench/BenchTools.h"
#include "common/AppFrame_New.h"
#include "common/RestoreStore.h"
#include "common/ScanResultRows.h"
#include "worker/FolderDeletion.h"
#include "worker/PointRestore.h"
#include "worker/Unit_ScanThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <vector>

namespace {

void MakeTree(const std::string& root, int rows, int leaves)
{
    std::filesystem::create_directories(root + "/kept");
    std::FILE* file = std::fopen((root + "/kept/file").c_str(), "w");
    if (file != nullptr)
        std::fclose(file);
    const struct timespec old[2] = {{981173106, 123456789}, {981173106, 987654321}};
    for (int r = 0; r < rows; ++r) {
        const std::string row = root + "/row" + std::to_string(r);
        ::mkdir(row.c_str(), 0755);
        for (int l = 0; l < leaves; ++l) {
            const std::string leaf = row + "/leaf" + std::to_string(l);
            ::mkdir(leaf.c_str(), (r + l) % 3 == 0 ? 0700 : 0755);
            if ((r + l) % 10 == 0)
                ::setxattr(leaf.c_str(), "user.comment", "kept", 4, 0);
            ::utimensat(AT_FDCWD, leaf.c_str(), old, 0);
        }
        if (r % 7 == 0)
            ::chmod(row.c_str(), 02775);
        ::utimensat(AT_FDCWD, row.c_str(), old, 0);
    }
}

void WaitFor(const std::atomic<bool>& done)
{
    while (!done)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::vector<TScanResultRow> ScanRows(TQuilletThread& worker, const QString& root)
{
    worker.FScanRoots = {root + QLatin1Char('/')};
    worker.StartScan();
    WaitFor(worker.FScanDone);
    std::vector<TScanResultRow> rows = BuildScanResultRows(worker.FFound);
    for (TScanResultRow& row : rows)
        row.FChecked = true;
    return rows;
}

const auto KWait = [] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
};

// The deletion as the delete command runs it; the point's name in `name`.
double DeleteRecordingAttributes(TQuilletThread& worker, const std::vector<TScanResultRow>& rows,
                                 QString& name)
{
    QElapsedTimer clock;
    clock.start();
    const TDeletionOutcome outcome = RunFolderDeletion(worker, TAppFrame(), rows, KWait);
    name = outcome.FPointName;
    return Ms(clock);
}

// The same steps with the point written as before this round: paths only.
double DeletePathsOnly(TQuilletThread& worker, const std::vector<TScanResultRow>& rows)
{
    QElapsedTimer clock;
    clock.start();
    auto point = std::make_shared<QList<TRestoreRow>>();
    auto name = std::make_shared<QString>();
    worker.FDeleteList.clear();
    worker.FDeleteIds.clear();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        point->append({rows[i].FName, static_cast<int>(i), rows[i].FPath});
        worker.FDeleteList.append(rows[i].FPath);
        worker.FDeleteIds.push_back(rows[i].FId);
        for (const TFoundFolder& below : rows[i].FBelow) {
            point->append({FolderNameOf(below.FPath), static_cast<int>(i), below.FPath});
            worker.FDeleteList.append(below.FPath);
            worker.FDeleteIds.push_back(below.FId);
        }
    }
    worker.FDeleteFirst = [point, name] {
        return RecordRestorePoint(TAppFrame(), *point, QDateTime::currentDateTime(), name.get());
    };
    worker.FDeleteLast = [point, name](const std::vector<bool>& removed) {
        QStringList recorded;
        for (const TRestoreRow& row : *point)
            recorded.append(row.FPath);
        DropFromRestorePoint(TAppFrame(), *name, recorded, removed);
    };
    worker.StartDelete();
    WaitFor(worker.FDeleteDone);
    const double ms = Ms(clock);
    EraseRestorePoint(TAppFrame(), *name);
    return ms;
}

struct TRestoreRun
{
    double FTotal = 0;
    double FPauses = 0;
    qsizetype FNotExact = 0;
};

TRestoreRun Restore(TQuilletThread& worker, const QString& name)
{
    TRestoreRun run;
    QElapsedTimer clock;
    clock.start();
    for (const TRestorePoint& point : ReadRestorePoints(TAppFrame())) {
        if (point.FName != name)
            continue;
        PrepareRestore(worker, point);
        worker.StartRecreate();
        WaitFor(worker.FRecreateDone);
        run.FNotExact = RestoreNotes(worker, point).size();
    }
    run.FTotal = Ms(clock);
    run.FPauses = 100.0 * worker.FRecreatePauses;
    EraseRestorePoint(TAppFrame(), name);
    return run;
}

double CopyWithCp(const QString& from, const QString& to)
{
    QElapsedTimer clock;
    clock.start();
    QProcess cp;
    cp.start(QStringLiteral("cp"), {QStringLiteral("-a"), from, to});
    cp.waitForFinished(-1);
    return Ms(clock);
}

} // namespace

int main(int argc, char* argv[])
{
    const QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("QUILLET_TEST_SYSTEM_ROOT", "/nonexistent/quillet-test-system-root");
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int leaves = argc > 2 ? std::atoi(argv[2]) : 4;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    if (rows <= 0 || leaves < 0 || runs <= 0) {
        std::fprintf(stderr, "usage: exact_restore_bench [ROWS [LEAVES [RUNS [BASE]]]]\n");
        return 2;
    }
    const QString base = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QDir::tempPath();
    QTemporaryDir trees(base + QStringLiteral("/quillet-exact-restore-bench-XXXXXX"));
    if (!trees.isValid()) {
        std::fprintf(stderr, "exact_restore_bench: cannot make a folder in %s\n", qPrintable(base));
        return 1;
    }
    TQuilletThread worker;
    worker.Initialize();
    worker.start();

    std::vector<double> withAttributes, pathsOnly, restore, restoreNoPauses, cp;
    qsizetype notExact = 0;
    for (int i = 0; i < runs; ++i) {
        const QString a = trees.path() + QStringLiteral("/a%1").arg(i);
        const QString b = trees.path() + QStringLiteral("/b%1").arg(i);
        const QString c = trees.path() + QStringLiteral("/c%1").arg(i);
        MakeTree(a.toStdString(), rows, leaves);
        MakeTree(b.toStdString(), rows, leaves);
        MakeTree(c.toStdString(), rows, leaves);
        const std::vector<TScanResultRow> rowsA = ScanRows(worker, a);
        const std::vector<TScanResultRow> rowsB = ScanRows(worker, b);
        QString name;
        // The two deletions, and the restore and cp, take turns going first.
        if (i % 2 == 0) {
            withAttributes.push_back(DeleteRecordingAttributes(worker, rowsA, name));
            pathsOnly.push_back(DeletePathsOnly(worker, rowsB));
        } else {
            pathsOnly.push_back(DeletePathsOnly(worker, rowsB));
            withAttributes.push_back(DeleteRecordingAttributes(worker, rowsA, name));
        }
        TRestoreRun run;
        if (i % 2 == 0) {
            run = Restore(worker, name);
            cp.push_back(CopyWithCp(c, c + QStringLiteral("-copy")));
        } else {
            cp.push_back(CopyWithCp(c, c + QStringLiteral("-copy")));
            run = Restore(worker, name);
        }
        restore.push_back(run.FTotal);
        restoreNoPauses.push_back(run.FTotal - run.FPauses);
        notExact += run.FNotExact;
    }
    worker.Terminate();
    worker.wait();

    const long folders = static_cast<long>(rows) * (1 + leaves);
    std::printf("%ld empty folders (%d rows of %d), %d runs (medians)\n", folders, rows, leaves,
                runs);
    std::printf("  delete, attributes recorded  %8.0f ms\n", Median(withAttributes));
    std::printf("  delete, paths only           %8.0f ms\n", Median(pathsOnly));
    std::printf("  ratio recorded / paths only  %8.2f\n",
                Median(withAttributes) / std::max(1.0, Median(pathsOnly)));
    std::printf("  restore, attributes given    %8.0f ms  (%.0f ms without its pauses)\n",
                Median(restore), Median(restoreNoPauses));
    std::printf("  cp -a of the same tree       %8.0f ms\n", Median(cp));
    std::printf("  ratio restore / cp -a        %8.2f  (without the pauses)\n",
                Median(restoreNoPauses) / std::max(1.0, Median(cp)));
    if (notExact != 0) {
        std::fprintf(stderr, "exact_restore_bench: %lld folders came back not exactly\n",
                     static_cast<long long>(notExact));
        return 1;
    }
    return 0;
}
