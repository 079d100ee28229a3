// SPDX-License-Identifier: MIT
#include "tests/support/WorkerHarness.h"

#include <thread>

bool WaitFor(const std::atomic<bool>& flag, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!flag) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TWorkerHarness::TWorkerHarness() : FWorker(std::make_unique<TQuilletThread>())
{
    FWorker->Initialize();
    FWorker->start();
}

TWorkerHarness::~TWorkerHarness() = default;

bool TWorkerHarness::Scan(const QStringList& roots, const QStringList& excludes)
{
    FWorker->FScanRoots = roots;
    FWorker->FExcludes = excludes;
    FWorker->StartScan();
    return WaitFor(FWorker->FScanDone);
}

bool TWorkerHarness::Delete(const QStringList& paths)
{
    FWorker->FDeleteList = paths;
    FWorker->StartDelete();
    return WaitFor(FWorker->FDeleteDone);
}

bool TWorkerHarness::Recreate(const QStringList& paths)
{
    FWorker->FRecreateList = paths;
    FWorker->StartRecreate();
    return WaitFor(FWorker->FRecreateDone);
}
