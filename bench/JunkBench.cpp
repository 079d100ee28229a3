// SPDX-License-Identifier: MIT
// Junk files, side by side in one run:
//   scan:   the same scan of a tree of folders with files (one in four holding a Thumbs.db, one
//           in eight only that) with the junk rule off and on, alternating; medians and ratio.
//   delete: FOLDERS folders holding only a Thumbs.db each, deleted by the worker as the delete
//           command runs it (restore point with the junk records, each file to the Trash by
//           rename, the folders removed), against trash-put (trash-cli) of the same files plus
//           find -mindepth 1 -type d -empty -delete of the folders, on an identical tree. Skipped
//           when trash-put is not installed.
// Trees and the Trash are made in BASE (default: the temporary folder), so that both go to the
// same Trash by rename.
//
// usage: junk_bench [FOLDERS [RUNS [BASE]]]   (defaults 10000, 3)
#include "bench/BenchTools.h"
#include "common/AppFrame_New.h"
#include "common/JunkMatcher.h"
#include "common/JunkStore.h"
#include "common/RestoreStore.h"
#include "common/ScanResultRows.h"
#include "worker/FolderDeletion.h"
#include "worker/Unit_ScanThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

void Put(const std::string& path, const char* content)
{
    std::ofstream(path) << content;
}

// The scan's tree: `folders` folders in groups of 100, each with two files; one in four with a
// Thumbs.db as well, one in eight with only that.
void MakeScanTree(const std::string& root, int folders)
{
    for (int i = 0; i < folders; ++i) {
        const std::string dir = root + "/g" + std::to_string(i / 100) + "/f" + std::to_string(i);
        std::filesystem::create_directories(dir);
        if (i % 8 == 0) {
            Put(dir + "/Thumbs.db", "t");
            continue;
        }
        Put(dir + "/a.txt", "a");
        Put(dir + "/b.jpg", "b");
        if (i % 4 == 1)
            Put(dir + "/Thumbs.db", "t");
    }
}

// The delete's tree: `folders` folders in groups of 100, each holding only a Thumbs.db, and one
// folder with a real file so that the root stays.
void MakeJunkTree(const std::string& root, int folders, std::vector<std::string>* files)
{
    for (int i = 0; i < folders; ++i) {
        const std::string dir = root + "/g" + std::to_string(i / 100) + "/f" + std::to_string(i);
        std::filesystem::create_directories(dir);
        Put(dir + "/Thumbs.db", "thumbs");
        if (files != nullptr)
            files->push_back(dir + "/Thumbs.db");
    }
    std::filesystem::create_directories(root + "/kept");
    Put(root + "/kept/file", "k");
}

bool Pause()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

double Scan(TQuilletThread& worker, const QString& root, bool junk, qsizetype& found)
{
    worker.FJunk = junk ? TJunkMatcher(DefaultJunkList()) : TJunkMatcher();
    worker.FScanRoots = {root + QStringLiteral("/")};
    worker.FExcludes = {};
    QElapsedTimer clock;
    clock.start();
    worker.StartScan();
    while (!worker.FScanDone)
        Pause();
    found = static_cast<qsizetype>(worker.FFound.size());
    return Ms(clock);
}

struct TDeleteRun
{
    double FScan = 0;
    double FDelete = 0;
    qsizetype FTrashed = 0;
    bool FDone = false;
};

TDeleteRun DeleteWithQuillet(TQuilletThread& worker, const QString& root)
{
    TDeleteRun run;
    qsizetype found = 0;
    run.FScan = Scan(worker, root, true, found);
    std::vector<TScanResultRow> rows = BuildScanResultRows(worker.FFound);
    for (TScanResultRow& row : rows)
        row.FChecked = true;
    QElapsedTimer clock;
    clock.start();
    const TDeletionOutcome outcome = RunFolderDeletion(worker, TAppFrame(), rows, Pause);
    run.FDelete = Ms(clock);
    run.FTrashed = outcome.FJunkTrashed;
    run.FDone = outcome.FPointWritten && outcome.FFailed.isEmpty();
    EraseRestorePoint(TAppFrame(), outcome.FPointName); // the Trash keeps the files
    return run;
}

// trash-put of every file (as many a call as xargs would pass), then find -delete.
double DeleteWithTrashPut(const QString& trashPut, const QString& root,
                          const std::vector<std::string>& files)
{
    QElapsedTimer clock;
    clock.start();
    constexpr std::size_t KBatch = 2000;
    for (std::size_t i = 0; i < files.size(); i += KBatch) {
        QStringList args;
        for (std::size_t j = i; j < files.size() && j < i + KBatch; ++j)
            args.append(QString::fromStdString(files[j]));
        QProcess put;
        put.start(trashPut, args);
        put.waitForFinished(-1);
    }
    DeleteWithFind(root);
    return Ms(clock);
}

} // namespace

int main(int argc, char* argv[])
{
    const int folders = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    if (folders <= 0 || runs <= 0) {
        std::fprintf(stderr, "usage: junk_bench [FOLDERS [RUNS [BASE]]]\n");
        return 2;
    }
    const QString base = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QDir::tempPath();
    QTemporaryDir work(base + QStringLiteral("/quillet-junk-bench-XXXXXX"));
    if (!work.isValid()) {
        std::fprintf(stderr, "junk_bench: cannot make a folder in %s\n", qPrintable(base));
        return 1;
    }
    // The stores and the home Trash in the same place as the trees: every move is a rename.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(work.path() + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(work.path() + QStringLiteral("/data")));
    QCoreApplication app(argc, argv);

    TQuilletThread worker;
    worker.Initialize();
    worker.start();

    // The scan, off and on, on one tree (warm after the first pass).
    const QString scanRoot = work.path() + QStringLiteral("/scan");
    MakeScanTree(scanRoot.toStdString(), folders * 4);
    std::vector<double> off, on;
    qsizetype foundOff = 0, foundOn = 0;
    Scan(worker, scanRoot, false, foundOff); // warms the caches
    for (int i = 0; i < runs * 3; ++i) {
        if (i % 2 == 0) {
            off.push_back(Scan(worker, scanRoot, false, foundOff));
            on.push_back(Scan(worker, scanRoot, true, foundOn));
        } else {
            on.push_back(Scan(worker, scanRoot, true, foundOn));
            off.push_back(Scan(worker, scanRoot, false, foundOff));
        }
    }
    std::printf("scan of %d folders: junk off %.1f ms (%lld found), junk on %.1f ms (%lld found), "
                "on/off %.3f\n",
                folders * 4, Median(off), static_cast<long long>(foundOff), Median(on),
                static_cast<long long>(foundOn), Median(on) / Median(off));

    const QString trashPut = QStandardPaths::findExecutable(QStringLiteral("trash-put"));
    if (trashPut.isEmpty())
        std::printf("delete: skipped, trash-put is not installed (Debian: trash-cli)\n");
    std::vector<double> scans, quillet, other;
    bool clean = true;
    qsizetype trashed = 0;
    for (int i = 0; i < runs && !trashPut.isEmpty(); ++i) {
        const QString q = work.path() + QStringLiteral("/q%1").arg(i);
        const QString t = work.path() + QStringLiteral("/t%1").arg(i);
        std::vector<std::string> files;
        MakeJunkTree(q.toStdString(), folders, nullptr);
        MakeJunkTree(t.toStdString(), folders, &files);
        TDeleteRun run;
        if (i % 2 == 0) {
            run = DeleteWithQuillet(worker, q);
            other.push_back(DeleteWithTrashPut(trashPut, t, files));
        } else {
            other.push_back(DeleteWithTrashPut(trashPut, t, files));
            run = DeleteWithQuillet(worker, q);
        }
        scans.push_back(run.FScan);
        quillet.push_back(run.FDelete);
        trashed = run.FTrashed;
        clean = clean && run.FDone && !QDir(q + QStringLiteral("/g0")).exists() &&
                !QDir(t + QStringLiteral("/g0")).exists();
    }
    if (!trashPut.isEmpty())
        std::printf("delete of %d junk-only folders: Quillet %.1f ms (+ its scan %.1f ms; %lld "
                    "files to the Trash), trash-put + find -delete %.1f ms, Quillet/other %.3f "
                    "(with its scan %.3f)%s\n",
                    folders, Median(quillet), Median(scans), static_cast<long long>(trashed),
                    Median(other), Median(quillet) / Median(other),
                    (Median(quillet) + Median(scans)) / Median(other),
                    clean ? "" : "  NOT ALL REMOVED");
    worker.Terminate();
    worker.wait();
    return clean ? 0 : 1;
}
