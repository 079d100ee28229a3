// SPDX-License-Identifier: MIT
// The scan benchmark: times the worker's scan job on an existing folder tree, driven through its
// job interface as the scan wizard drives it, and the building of the result rows from what it
// found. No process start-up and no output are in the numbers (quillet-scan's timing has both).
//
// usage: quillet_scan_bench --tree=FOLDER [Google Benchmark options]
// Build with -DQUILLET_BUILD_BENCH=ON; bench/scan_bench.py times the command-line scanners.
#include "common/ExclusionPatterns.h"
#include "common/ScanResultRows.h"
#include "worker/Unit_ScanThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <thread>

namespace {

struct TTreeCensus
{
    std::int64_t FFolders = 1; // the root included
    std::int64_t FFiles = 0;   // every entry that is not a folder
};

// Counts the tree once, so that the rates below are per folder; it also warms the page cache.
TTreeCensus CountTree(const std::filesystem::path& root)
{
    TTreeCensus census;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_directory() && !entry.is_symlink())
            ++census.FFolders;
        else
            ++census.FFiles;
    }
    return census;
}

// Runs one scan of `root` on a started worker and waits for its done flag. Polling every 250 µs
// adds at most that much to a scan and keeps the waiting thread off the worker's core (it costs
// a few per cent of a core); the CPU column of the report is this waiting thread's time.
void RunScan(TQuilletThread& worker, const QString& root)
{
    worker.FScanRoots = {root};
    worker.FExcludes = ExclusionPatterns({});
    worker.StartScan();
    while (!worker.FScanDone)
        std::this_thread::sleep_for(std::chrono::microseconds(250));
}

void SetTreeCounters(benchmark::State& state, const TTreeCensus& census, qsizetype found)
{
    state.counters["folders"] = static_cast<double>(census.FFolders);
    state.counters["files"] = static_cast<double>(census.FFiles);
    state.counters["found"] = static_cast<double>(found);
    state.counters["folders/s"] = benchmark::Counter(static_cast<double>(census.FFolders),
                                                     benchmark::Counter::kIsIterationInvariantRate);
}

// The whole scan job: one depth-first walk of the tree, with paths, dates and exclusions.
void BM_ScanJob(benchmark::State& state, const QString& root, const TTreeCensus& census)
{
    TQuilletThread worker;
    worker.Initialize();
    worker.start();
    RunScan(worker, root); // the first turn of the worker's loop, outside the timing
    for (auto _ : state)
        RunScan(worker, root);
    SetTreeCounters(state, census, static_cast<qsizetype>(worker.FFound.size()));
    worker.Terminate();
    worker.wait();
}

// The result list's rows from one scan's output: sort, nesting test, names.
void BM_ResultRows(benchmark::State& state, const QString& root, const TTreeCensus& census)
{
    TQuilletThread worker;
    worker.Initialize();
    worker.start();
    RunScan(worker, root);
    const std::vector<TFoundFolder> found = worker.FFound;
    worker.Terminate();
    worker.wait();

    std::size_t rows = 0;
    for (auto _ : state) {
        const std::vector<TScanResultRow> built = BuildScanResultRows(found);
        rows = built.size();
        benchmark::DoNotOptimize(built.data());
    }
    SetTreeCounters(state, census, static_cast<qsizetype>(found.size()));
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["found/s"] = benchmark::Counter(static_cast<double>(found.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

// Takes "--tree=FOLDER" out of the arguments; empty when it is not there.
std::string TakeTreeArgument(int& argc, char** argv)
{
    constexpr std::string_view KOption = "--tree=";
    std::string tree;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with(KOption))
            tree = arg.substr(KOption.size());
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return tree;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string tree = TakeTreeArgument(argc, argv);
    // Bench trees usually live in the temporary folder, one of the system's trees.
    qputenv("QUILLET_TEST_SYSTEM_ROOT", "/nonexistent/quillet-test-system-root");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    std::error_code error;
    if (tree.empty() || !std::filesystem::is_directory(tree, error)) {
        std::fprintf(stderr, "quillet_scan_bench: give an existing folder as --tree=FOLDER\n");
        return 2;
    }

    QString root =
        QDir::cleanPath(QDir::current().absoluteFilePath(QFile::decodeName(tree.c_str())));
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    const TTreeCensus census = CountTree(std::filesystem::path(tree));

    // The work runs on the worker thread, so only wall time means anything.
    benchmark::RegisterBenchmark("ScanJob", BM_ScanJob, root, census)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("ResultRows", BM_ResultRows, root, census)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
