// SPDX-License-Identifier: MIT
// Times the result list of the real main window (offscreen): loading scan results at 50 000
// and 100 000 found folders, then a sort by each column and a check-all on the larger list.
// Prints milliseconds and the ratio between the two sizes (2.0 would be linear).
//
// usage: result_list_bench [REPEATS]     (medians of REPEATS runs, default 5)
#include "bench/BenchApp.h"
#include "forms/Unit_Main.h"
#include "worker/Unit_ScanThread.h"

#include <QCheckBox>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Found folders in the scan's order: groups of empty trees, each a parent with three empty
// children (the children end first), so that loading collapses three of every four.
void MakeResults(int count, std::vector<TFoundFolder>& found)
{
    found.clear();
    const auto size = [&found] {
        return static_cast<int>(found.size());
    };
    for (int group = 0; size() < count; ++group) {
        const QString top = QStringLiteral("/data/projects/area%1/group%2/")
                                .arg(group % 97)
                                .arg(group, 6, 10, QLatin1Char('0'));
        for (int child = 0; child < 3 && size() < count; ++child)
            found.push_back({top + QStringLiteral("child%1/").arg(child), {}, {}});
        if (size() < count)
            found.push_back({top, {}, {}});
    }
    for (std::size_t i = 0; i < found.size(); ++i)
        found[i].FDate = QStringLiteral("%1/%2/%3")
                             .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                             .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
                             .arg(1990 + i % 30);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double TimeMs(const std::function<void()>& prepare, const std::function<void()>& work, int repeats)
{
    std::vector<double> samples;
    for (int i = 0; i < repeats; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        samples.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return Median(samples);
}

} // namespace

int main(int argc, char* argv[])
{
    const TBenchApp app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    TQuillet_FormMain window;
    window.show();
    std::vector<TFoundFolder> found;
    double load[2] = {0, 0};
    const int sizes[2] = {50000, 100000};
    for (int s = 0; s < 2; ++s) {
        MakeResults(sizes[s], found);
        load[s] =
            TimeMs([&] { window.FListModel->Clear(); },
                   [&] {
                       window.AddScanResults(found, [](int, int, const QString&) { return true; });
                       QApplication::processEvents();
                   },
                   repeats);
        std::printf("AddScanResults  %6d found -> %6d rows  %8.1f ms\n", sizes[s],
                    window.FListModel->rowCount(), load[s]);
    }
    std::printf("AddScanResults  ratio 100000 / 50000: %.2f\n", load[1] / load[0]);

    // Sorting and ticking a list of 100 000 rows.
    MakeResults(400000, found);
    window.FListModel->Clear();
    window.AddScanResults(found);
    std::printf("rows in the list: %d\n", window.FListModel->rowCount());
    for (int column = 0; column < 3; ++column) {
        const double ms = TimeMs([] {},
                                 [&] {
                                     window.ListView_MainColumnClick(column);
                                     QApplication::processEvents();
                                 },
                                 repeats);
        std::printf("sort by column %d            %8.1f ms\n", column, ms);
    }
    bool on = false;
    const double check = TimeMs([] {},
                                [&] {
                                    on = !on;
                                    window.CheckBox_CheckAll->setChecked(on);
                                    QApplication::processEvents();
                                },
                                repeats);
    std::printf("check-all (and back)          %8.1f ms\n", check);
    window.close();
    return 0;
}
