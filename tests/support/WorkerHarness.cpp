// SPDX-License-Identifier: MIT
#include "tests/support/WorkerHarness.h"

#include <QFile>

#include <sys/stat.h>
#include <thread>

platform::TFolderId IdOf(const QString& path)
{
    QByteArray bytes = QFile::encodeName(path);
    while (bytes.size() > 1 && bytes.endsWith('/'))
        bytes.chop(1);
    struct stat st;
    if (::lstat(bytes.constData(), &st) != 0)
        return {};
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::vector<platform::TFolderId> IdsOf(const QStringList& paths)
{
    std::vector<platform::TFolderId> ids;
    for (const QString& path : paths)
        ids.push_back(IdOf(path));
    return ids;
}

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
    return Delete(paths, IdsOf(paths));
}

bool TWorkerHarness::Delete(const QStringList& paths, const std::vector<platform::TFolderId>& ids)
{
    FWorker->FDeleteList = paths;
    FWorker->FDeleteIds = ids;
    FWorker->StartDelete();
    return WaitFor(FWorker->FDeleteDone);
}

bool TWorkerHarness::Recreate(const QStringList& paths)
{
    FWorker->FRecreateList = paths;
    FWorker->StartRecreate();
    return WaitFor(FWorker->FRecreateDone);
}
