// SPDX-License-Identifier: MIT
// Deletes a large set of empty folders through the real main window (offscreen): scanned by the
// wizard, every row ticked, the delete command answered with OK. Beside it, in the same run and
// on an identical tree, the tool a user would pick instead: find -mindepth 1 -type d -empty
// -delete. Reports medians over the runs, the ratio, how much of Quillet's time went into the
// restore point, the size of Restore.ini, and the longest time the window went without handling
// its events (a 10 ms timer measures it).
//
// usage: delete_bench [ROWS [LEAVES [RUNS [BASE]]]]
//   ROWS folders, each holding LEAVES empty folders (defaults 20000, 4, 3); trees in BASE
//   (default: the temporary folder).
#include "bench/BenchApp.h"
#include "bench/BenchTools.h"
#include "forms/MessageBoxes.h"
#include "forms/ProgramWindows.h"
#include "forms/Unit_Main.h"
#include "forms/Unit_ScanWizard.h"
#include "worker/Unit_ScanThread.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void MakeTree(const std::string& root, int rows, int leaves)
{
    for (int r = 0; r < rows; ++r) {
        const std::string row = root + "/row" + std::to_string(r);
        std::filesystem::create_directories(row);
        for (int l = 0; l < leaves; ++l)
            std::filesystem::create_directory(row + "/leaf" + std::to_string(l));
    }
    std::filesystem::create_directories(root + "/kept");
    std::FILE* file = std::fopen((root + "/kept/file").c_str(), "w");
    if (file != nullptr)
        std::fclose(file);
}

// Folders left below `root`, `root` itself not counted.
long FoldersBelow(const std::string& root)
{
    long count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        count += entry.is_directory() ? 1 : 0;
    return count;
}

struct TQuilletRun
{
    double FTotal = 0;        // from OK to the completion note
    double FRestorePoint = 0; // from OK until the removal job had started
    qint64 FRestoreBytes = 0;
    qint64 FLongestGap = 0;
    int FRows = 0;
};

TQuilletRun DeleteWithQuillet(const QString& root, const QString& dataFolder)
{
    TQuilletRun run;
    TQuillet_FormScanWizard* wizard = Quillet_FormScanWizard;
    TQuillet_FormMain* main = Quillet_FormMain;
    wizard->show();
    wizard->RadioButton_ScanFolder->click();
    wizard->Edit_ScanPath->setText(root);
    wizard->Button_ScanClick();
    main->FListModel->SetAllChecked(true);
    run.FRows = main->FListModel->rowCount();

    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    qint64 jobStarted = -1;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, main, [&] {
        run.FLongestGap = std::max(run.FLongestGap, sinceTick.elapsed());
        sinceTick.restart();
        if (jobStarted < 0 && clock.isValid() && !WorkerThread->FDeleteDone &&
            WorkerThread->FProgressPos > 0)
            jobStarted = clock.elapsed();
    });
    qint64 finished = -1;
    SetMessageBoxHook([&](const TMessageBoxRequest& request) {
        if (request.FButtons & QMessageBox::Cancel) {
            clock.start();
            tick.start(10);
            sinceTick.start();
            return QMessageBox::Ok;
        }
        finished = clock.elapsed();
        tick.stop();
        return QMessageBox::Ok;
    });
    main->dxBarButton_File_DeleteSelectedFolderClick();
    SetMessageBoxHook({});
    run.FTotal = static_cast<double>(finished);
    // The job writes the restore point before its first removal; a 10 ms tick sees that removal
    // late by up to one tick, and a job shorter than a tick not at all.
    run.FRestorePoint = static_cast<double>(jobStarted >= 0 ? jobStarted : finished);
    run.FRestoreBytes = QFileInfo(dataFolder + QStringLiteral("/Restore.ini")).size();
    QFile::remove(dataFolder + QStringLiteral("/Restore.ini"));
    return run;
}

} // namespace

int main(int argc, char* argv[])
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int leaves = argc > 2 ? std::atoi(argv[2]) : 4;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    if (rows <= 0 || leaves < 0 || runs <= 0) {
        std::fprintf(stderr, "usage: delete_bench [ROWS [LEAVES [RUNS [BASE]]]]\n");
        return 2;
    }
    const TBenchApp app(argc, argv);
    const QString base = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QDir::tempPath();
    QTemporaryDir trees(base + QStringLiteral("/quillet-delete-bench-XXXXXX"));
    if (!trees.isValid()) {
        std::fprintf(stderr, "delete_bench: cannot make a folder in %s\n", qPrintable(base));
        return 1;
    }
    CreateProgramWindows();
    const QString dataFolder =
        app.ConfigFolder() + QStringLiteral("/Corvana/Brightwell V6/Quillet");

    std::vector<double> quillet, restorePoint, find;
    TQuilletRun last;
    bool clean = true;
    for (int i = 0; i < runs; ++i) {
        const std::string a = (trees.path() + QStringLiteral("/q%1").arg(i)).toStdString();
        const std::string b = (trees.path() + QStringLiteral("/f%1").arg(i)).toStdString();
        MakeTree(a, rows, leaves);
        MakeTree(b, rows, leaves);
        // The tools take turns going first, so neither always meets the colder cache.
        if (i % 2 == 0) {
            last = DeleteWithQuillet(QString::fromStdString(a), dataFolder);
            find.push_back(DeleteWithFind(QString::fromStdString(b)));
        } else {
            find.push_back(DeleteWithFind(QString::fromStdString(b)));
            last = DeleteWithQuillet(QString::fromStdString(a), dataFolder);
        }
        quillet.push_back(last.FTotal);
        restorePoint.push_back(last.FRestorePoint);
        // Each leaves exactly the folder that holds a file.
        clean = clean && FoldersBelow(a) == 1 && FoldersBelow(b) == 1;
    }
    DestroyProgramWindows();

    const long folders = static_cast<long>(rows) * (1 + leaves);
    std::printf("%ld empty folders in %d rows, %d runs (medians)\n", folders, last.FRows, runs);
    std::printf("  Quillet delete command  %8.0f ms  (restore point %.0f ms, Restore.ini %lld "
                "bytes)\n",
                Median(quillet), Median(restorePoint), static_cast<long long>(last.FRestoreBytes));
    std::printf("  find -empty -delete     %8.0f ms\n", Median(find));
    std::printf("  ratio Quillet / find    %8.2f\n", Median(quillet) / std::max(1.0, Median(find)));
    std::printf("  longest gap between window events during the delete: %lld ms\n",
                static_cast<long long>(last.FLongestGap));
    if (!clean) {
        std::fprintf(stderr, "delete_bench: a tree was not emptied as expected\n");
        return 1;
    }
    return 0;
}
