// SPDX-License-Identifier: MIT
// Scans a large tree through the real scan wizard (offscreen) and reports how long the walk and
// the loading of the results took, and the longest time the window went without handling its
// events (a 10 ms timer measures it). A second run presses Stop half-way through the walk and
// reports how long the wizard took to answer.
//
// usage: wizard_scan_bench TREE [THREADS]   (e.g. a tree made by shared/bench/mktree.py; THREADS
//        sets the worker's reader count, which is otherwise the wizard's own default)
#include "bench/BenchApp.h"
#include "forms/ProgramWindows.h"
#include "forms/Unit_Main.h"
#include "forms/Unit_ScanWizard.h"
#include "worker/Unit_ScanThread.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: wizard_scan_bench TREE [THREADS]\n");
        return 2;
    }
    const TBenchApp app(argc, argv);
    CreateProgramWindows();
    if (argc > 2)
        WorkerThread->FScanThreads = std::atoi(argv[2]);
    TQuillet_FormScanWizard* wizard = Quillet_FormScanWizard;
    // Showing the wizard sets the path to its own default again: the tree goes in after it.
    const auto showWithTree = [&] {
        wizard->show();
        wizard->RadioButton_ScanFolder->click();
        wizard->Edit_ScanPath->setText(QString::fromLocal8Bit(argv[1]));
    };
    showWithTree();

    QElapsedTimer clock, sinceTick;
    qint64 walkEnd = -1, longestGap = 0, stopAt = -1;
    bool stopHalfWay = false;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, wizard, [&] {
        longestGap = std::max(longestGap, sinceTick.elapsed());
        sinceTick.restart();
        if (walkEnd < 0 && clock.isValid() && WorkerThread->FScanDone)
            walkEnd = clock.elapsed();
        // Half-way by the walk's own progress: a warm second walk is faster than the first.
        if (stopHalfWay && stopAt < 0 && !WorkerThread->FScanDone &&
            WorkerThread->FProgressPos * 2LL >= WorkerThread->FProgressMax) {
            stopAt = clock.elapsed();
            wizard->Button_StopClick();
        }
    });
    tick.start(10);
    sinceTick.start();
    clock.start();
    wizard->Button_ScanClick();
    const qint64 total = clock.elapsed();
    std::printf("walk %lld ms, loading %lld ms, %d rows; longest gap between events %lld ms\n",
                static_cast<long long>(walkEnd), static_cast<long long>(total - walkEnd),
                Quillet_FormMain->FListModel->rowCount(), static_cast<long long>(longestGap));

    std::fflush(stdout); // a pipe holds the line back otherwise

    // Stop half-way: how long from the click until the wizard has let go.
    showWithTree();
    stopHalfWay = true;
    clock.restart();
    wizard->Button_ScanClick();
    std::printf("stop answered after %lld ms (the walk was stopped at %lld ms)\n",
                static_cast<long long>(clock.elapsed() - stopAt), static_cast<long long>(stopAt));
    std::fflush(stdout);
    DestroyProgramWindows();
    return 0;
}
