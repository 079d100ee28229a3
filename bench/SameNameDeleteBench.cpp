// SPDX-License-Identifier: MIT
// Deletes one ticked row whose tree holds many folders of one name (chains of nested "n"
// folders), as the delete command runs it after a scan: the restore point of every folder, the
// removal, the point trimmed. Every folder of the point shares the row's name-and-index key, so
// this is where deriving distinct keys must stay linear. Beside it, in the same run and on a twin
// tree, find -mindepth 1 -type d -empty -delete. The tools take turns going first. Reports
// medians over the runs, the ratio, and how long the scan before the deletion took.
//
// usage: same_name_delete_bench [FOLDERS [DEPTH [RUNS [BASE]]]]
//   FOLDERS folders named "n" in chains DEPTH deep (defaults 32000, 16), made in BASE (default:
//   the temporary folder).
#include "bench/BenchTools.h"
#include "common/AppFrame_New.h"
#include "common/RestoreStore.h"
#include "common/ScanResultRows.h"
#include "worker/FolderDeletion.h"
#include "worker/Unit_ScanThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// ROOT/row/cK/n/n/...: FOLDERS folders named "n" in chains of `depth`.
void MakeTree(const std::string& root, int folders, int depth)
{
    for (int k = 0; k * depth < folders; ++k) {
        std::string path = root + "/row/c" + std::to_string(k);
        for (int d = 0; d < depth && k * depth + d < folders; ++d)
            path += "/n";
        std::filesystem::create_directories(path);
    }
    // A file beside the row keeps the root from being an empty tree of its own.
    std::FILE* file = std::fopen((root + "/keep").c_str(), "w");
    if (file != nullptr)
        std::fclose(file);
}

struct TQuilletRun
{
    double FScan = 0;
    double FDelete = 0;
    qsizetype FPointFolders = 0;
    bool FDone = false;
};

TQuilletRun DeleteWithQuillet(TQuilletThread& worker, const QString& root)
{
    const auto pause = [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    };
    TQuilletRun run;
    QElapsedTimer clock;
    clock.start();
    worker.FScanRoots = {root + QStringLiteral("/")};
    worker.FExcludes = {};
    worker.StartScan();
    while (!worker.FScanDone)
        pause();
    std::vector<TScanResultRow> rows;
    for (TScanResultRow& row : BuildScanResultRows(worker.FFound)) {
        if (row.FName == QStringLiteral("row")) {
            row.FChecked = true;
            rows.push_back(std::move(row));
        }
    }
    run.FScan = Ms(clock);
    if (rows.size() != 1)
        return run;
    clock.start();
    const TDeletionOutcome outcome = RunFolderDeletion(worker, TAppFrame(), rows, pause);
    run.FDelete = Ms(clock);
    run.FDone = outcome.FPointWritten && outcome.FFailed.isEmpty();
    for (const TRestorePoint& point : ReadRestorePoints(TAppFrame()))
        if (point.FName == outcome.FPointName)
            run.FPointFolders = point.Paths().size();
    EraseRestorePoint(TAppFrame(), outcome.FPointName);
    return run;
}

} // namespace

int main(int argc, char* argv[])
{
    const QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    const int folders = argc > 1 ? std::atoi(argv[1]) : 32000;
    const int depth = argc > 2 ? std::atoi(argv[2]) : 16;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    if (folders <= 0 || depth <= 0 || runs <= 0) {
        std::fprintf(stderr, "usage: same_name_delete_bench [FOLDERS [DEPTH [RUNS [BASE]]]]\n");
        return 2;
    }
    const QString base = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QDir::tempPath();
    QTemporaryDir trees(base + QStringLiteral("/quillet-same-name-bench-XXXXXX"));
    if (!trees.isValid()) {
        std::fprintf(stderr, "same_name_delete_bench: cannot make a folder in %s\n",
                     qPrintable(base));
        return 1;
    }

    TQuilletThread worker;
    worker.Initialize();
    worker.start();
    std::vector<double> scan, quillet, find;
    TQuilletRun last;
    bool clean = true;
    for (int i = 0; i < runs; ++i) {
        const QString q = trees.path() + QStringLiteral("/q%1").arg(i);
        const QString f = trees.path() + QStringLiteral("/f%1").arg(i);
        MakeTree(q.toStdString(), folders, depth);
        MakeTree(f.toStdString(), folders, depth);
        if (i % 2 == 0) {
            last = DeleteWithQuillet(worker, q);
            find.push_back(DeleteWithFind(f));
        } else {
            find.push_back(DeleteWithFind(f));
            last = DeleteWithQuillet(worker, q);
        }
        scan.push_back(last.FScan);
        quillet.push_back(last.FDelete);
        clean = clean && last.FDone && !QDir(q + QStringLiteral("/row")).exists() &&
                !QDir(f + QStringLiteral("/row")).exists();
    }
    worker.Terminate();
    worker.wait();

    std::printf("one row holding %d folders named \"n\" in chains %d deep (%lld folders in its "
                "restore point), %d runs (medians)\n",
                folders, depth, static_cast<long long>(last.FPointFolders), runs);
    std::printf("  Quillet delete (point, removal, trim)  %8.0f ms  (the scan before it %.0f ms)\n",
                Median(quillet), Median(scan));
    std::printf("  find -empty -delete                    %8.0f ms\n", Median(find));
    std::printf("  ratio Quillet / find                   %8.2f\n",
                Median(quillet) / std::max(1.0, Median(find)));
    if (!clean) {
        std::fprintf(stderr, "same_name_delete_bench: a tree was not removed as expected\n");
        return 1;
    }
    return 0;
}
