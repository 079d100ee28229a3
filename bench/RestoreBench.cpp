// SPDX-License-Identifier: MIT
// Times the real restore dialog (offscreen) on a Restore.ini holding one large restore point
// between two small ones: opening the dialog, and a click on the large point until its folders
// are listed and painted. Beside it, one load of the same file into the INI document (what the
// other store operations spend on it) and one reading of it by the restore store. Reports
// medians over the runs, the click's ratio to the load, and the longest time the dialog went
// without handling its events during the click (a 1 ms timer measures it).
//
// usage: restore_bench [FOLDERS [RUNS]]     (defaults 100000, 3)
#include "bench/BenchApp.h"
#include "common/AppFrame_New.h"
#include "common/ExtIniFiles.h"
#include "common/RestoreStore.h"
#include "forms/ProgramWindows.h"
#include "forms/Unit_Restore.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Ms(const QElapsedTimer& clock)
{
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// Folders as a deep photo library would give them: a few levels, long-ish names.
QList<TRestoreRow> Rows(int count, const QString& base)
{
    QList<TRestoreRow> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("Album %1").arg(i, 6, 10, QLatin1Char('0'));
        rows.append({name, i,
                     QStringLiteral("%1/Pictures/%2/%3/%4")
                         .arg(base)
                         .arg(2000 + i % 25)
                         .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                         .arg(name)});
    }
    return rows;
}

// Selects `row` of the restore point list and clicks it, as the mouse does.
void ClickPoint(TQuillet_FormRestore* dialog, int row)
{
    dialog->ListView_Restore->setCurrentIndex(dialog->FRestoreModel->index(row, 0));
    dialog->ListView_RestoreClick();
}

struct TClickRun
{
    double FMs = 0;
    qint64 FLongestGap = 0;
};

// The click on `row` from its start until `expected` rows are listed and the list has painted,
// with the event loop running as it would in the modal dialog.
TClickRun TimeClick(TQuillet_FormRestore* dialog, int row, int expected)
{
    TClickRun run;
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, dialog, [&] {
        run.FLongestGap = std::max(run.FLongestGap, sinceTick.elapsed());
        sinceTick.restart();
    });
    bool clicked = false;
    QTimer::singleShot(0, dialog, [&] {
        clock.start();
        sinceTick.start();
        tick.start(1);
        ClickPoint(dialog, row);
        clicked = true;
    });
    QTreeView* list = dialog->ListView_Details;
    while (!clicked || list->model()->rowCount() != expected)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Listed means shown: the rows' layout and a paint of the visible ones.
    QCoreApplication::sendPostedEvents();
    list->viewport()->repaint();
    run.FMs = Ms(clock);
    QCoreApplication::processEvents();
    run.FLongestGap = std::max(run.FLongestGap, sinceTick.elapsed());
    tick.stop();
    return run;
}

} // namespace

int main(int argc, char* argv[])
{
    const int folders = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    if (folders <= 0 || runs <= 0) {
        std::fprintf(stderr, "usage: restore_bench [FOLDERS [RUNS]]\n");
        return 2;
    }
    const TBenchApp app(argc, argv);
    CreateProgramWindows();

    const QDateTime when(QDate(2026, 12, 20), QTime(9, 0, 1));
    const QString base = QStringLiteral("/home/user");
    bool recorded = RecordRestorePoint(*AppFrame, Rows(3, base + QStringLiteral("/a")), when);
    recorded = recorded && RecordRestorePoint(*AppFrame, Rows(folders, base), when.addSecs(60));
    recorded = recorded && RecordRestorePoint(*AppFrame, Rows(5, base + QStringLiteral("/b")),
                                              when.addSecs(120));
    const QString file = RestoreFilePath(*AppFrame);
    if (!recorded) {
        std::fprintf(stderr, "restore_bench: cannot write %s\n", qPrintable(file));
        return 1;
    }

    std::vector<double> load, read, open, click;
    qint64 longestGap = 0;
    TQuillet_FormRestore* dialog = Quillet_FormRestore;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        TExtIniFile ini;
        ini.LoadFromFile(file);
        load.push_back(Ms(clock));
        clock.start();
        const QList<TRestorePoint> points = ReadRestorePoints(file);
        read.push_back(Ms(clock));
        if (points.size() != 3 || points[1].FFolders.size() != folders) {
            std::fprintf(stderr, "restore_bench: the store reads another file than was written\n");
            return 1;
        }

        clock.start();
        dialog->show();
        open.push_back(Ms(clock));
        QCoreApplication::processEvents();
        // A small point first, so that the large one replaces other rows.
        TimeClick(dialog, 0, 3);
        const TClickRun run = TimeClick(dialog, 1, folders);
        click.push_back(run.FMs);
        longestGap = std::max(longestGap, run.FLongestGap);
        dialog->reject();
        QCoreApplication::processEvents();
    }
    DestroyProgramWindows();

    std::printf("a restore point of %d folders, Restore.ini %lld bytes, %d runs (medians)\n",
                folders, static_cast<long long>(QFileInfo(file).size()), runs);
    std::printf("  one load of the file        %8.1f ms\n", Median(load));
    std::printf("  one reading by the store    %8.1f ms\n", Median(read));
    std::printf("  dialog opened               %8.1f ms\n", Median(open));
    std::printf("  point clicked and listed    %8.1f ms\n", Median(click));
    std::printf("  ratio click / load          %8.2f\n",
                Median(click) / std::max(0.001, Median(load)));
    std::printf("  longest gap between dialog events during the click: %lld ms\n",
                static_cast<long long>(longestGap));
    return 0;
}
