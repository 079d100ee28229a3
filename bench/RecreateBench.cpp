// SPDX-License-Identifier: MIT
// Re-creates one large restore point as the restore runs it: the point read from Restore.ini and
// the worker's re-creation job on a real tree that holds none of its folders. Beside it, in the
// same run, on a twin tree and with the same paths in the same order, what a user would run
// instead: xargs -0 mkdir -p. The tools take turns going first. Reports medians over the runs,
// the ratio, and the re-creation's own pauses (at most one second in all).
//
// usage: recreate_bench [ROWS [BELOW [RUNS [BASE]]]]
//   ROWS ticked folders, each with BELOW folders inside it (defaults 20000, 4: 100 000 folders),
//   made in BASE (default: the temporary folder).
#include "bench/BenchTools.h"
#include "common/AppFrame_New.h"
#include "common/RestoreStore.h"
#include "worker/Unit_ScanThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

// A photo library's shape: year and month levels above each ticked album, and a few folders
// inside each album, each listed after its album as a deletion records them.
QList<TRestoreRow> PointRows(const QString& root, int rows, int below)
{
    QList<TRestoreRow> point;
    for (int i = 0; i < rows; ++i) {
        const QString name = QStringLiteral("Album %1").arg(i, 6, 10, QLatin1Char('0'));
        const QString album = QStringLiteral("%1/Pictures/%2/%3/%4")
                                  .arg(root)
                                  .arg(2000 + i % 25)
                                  .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                                  .arg(name);
        point.append({name, i, album});
        QString parent = album;
        for (int b = 0; b < below; ++b) {
            // Pairs: one folder, then one inside it, then the next pair beside the first.
            const QString inner = (b % 2 == 0 ? album : parent) + QStringLiteral("/Part %1").arg(b);
            point.append({QStringLiteral("Part %1").arg(b), i, inner});
            parent = inner;
        }
    }
    return point;
}

long FoldersBelow(const QString& root)
{
    long count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root.toStdString()))
        count += entry.is_directory() ? 1 : 0;
    return count;
}

struct TQuilletRun
{
    double FTotal = 0;
    double FRead = 0;
    int FFailed = 0;
};

TQuilletRun RecreateWithQuillet(TQuilletThread& worker, const QString& pointName)
{
    TQuilletRun run;
    QElapsedTimer clock;
    clock.start();
    // The folders alone, as plain new folders: what is timed is the making of them.
    QList<TRestoreFolder> folders;
    for (const TRestorePoint& point : ReadRestorePoints(TAppFrame()))
        if (point.FName == pointName)
            for (const QString& path : point.Paths())
                folders.append({path, std::nullopt});
    run.FRead = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    worker.FRecreateList = folders;
    worker.StartRecreate();
    while (!worker.FRecreateDone)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    run.FTotal = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    run.FFailed = static_cast<int>(worker.FRecreateFailed.size());
    return run;
}

double RecreateWithMkdir(const QString& listFile)
{
    QElapsedTimer clock;
    clock.start();
    QProcess xargs;
    xargs.setStandardInputFile(listFile);
    xargs.start(QStringLiteral("xargs"),
                {QStringLiteral("-0"), QStringLiteral("mkdir"), QStringLiteral("-p")});
    xargs.waitForFinished(-1);
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    const QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int below = argc > 2 ? std::atoi(argv[2]) : 4;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    if (rows <= 0 || below < 0 || runs <= 0) {
        std::fprintf(stderr, "usage: recreate_bench [ROWS [BELOW [RUNS [BASE]]]]\n");
        return 2;
    }
    const QString base = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QDir::tempPath();
    QTemporaryDir trees(base + QStringLiteral("/quillet-recreate-bench-XXXXXX"));
    if (!trees.isValid()) {
        std::fprintf(stderr, "recreate_bench: cannot make a folder in %s\n", qPrintable(base));
        return 1;
    }

    TQuilletThread worker;
    worker.Initialize();
    worker.start();
    std::vector<double> quillet, read, mkdir;
    bool same = true;
    long folders = 0;
    int failed = 0;
    for (int i = 0; i < runs; ++i) {
        const QString q = trees.path() + QStringLiteral("/q%1").arg(i);
        const QString m = trees.path() + QStringLiteral("/m%1").arg(i);
        const QList<TRestoreRow> point = PointRows(q, rows, below);
        QString name;
        if (!RecordRestorePoint(TAppFrame(), point, QDateTime::currentDateTime(), &name)) {
            std::fprintf(stderr, "recreate_bench: cannot write the restore point\n");
            return 1;
        }
        QByteArray list;
        for (const TRestoreRow& row : PointRows(m, rows, below))
            list += QFile::encodeName(row.FPath) + '\0';
        const QString listFile = trees.path() + QStringLiteral("/list%1").arg(i);
        QFile out(listFile);
        if (!out.open(QIODevice::WriteOnly) || out.write(list) != list.size() || !out.flush()) {
            std::fprintf(stderr, "recreate_bench: cannot write %s\n", qPrintable(listFile));
            return 1;
        }
        out.close();
        TQuilletRun run;
        if (i % 2 == 0) {
            run = RecreateWithQuillet(worker, name);
            mkdir.push_back(RecreateWithMkdir(listFile));
        } else {
            mkdir.push_back(RecreateWithMkdir(listFile));
            run = RecreateWithQuillet(worker, name);
        }
        quillet.push_back(run.FTotal);
        read.push_back(run.FRead);
        failed += run.FFailed;
        folders = FoldersBelow(q);
        same = same && folders == FoldersBelow(m);
        EraseRestorePoint(TAppFrame(), name);
    }
    worker.Terminate();
    worker.wait();

    std::printf("a restore point of %d rows with %d folders inside each (%ld folders made), "
                "%d runs (medians)\n",
                rows, below, folders, runs);
    std::printf("  Quillet restore          %8.0f ms  (reading the point %.0f ms, pauses at most "
                "1000 ms)\n",
                Median(quillet), Median(read));
    std::printf("  xargs -0 mkdir -p        %8.0f ms\n", Median(mkdir));
    std::printf("  ratio Quillet / mkdir    %8.2f\n",
                Median(quillet) / std::max(1.0, Median(mkdir)));
    if (!same || failed != 0) {
        std::fprintf(stderr, "recreate_bench: the trees differ or %d folders were not made\n",
                     failed);
        return 1;
    }
    return 0;
}
