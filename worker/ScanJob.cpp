// SPDX-License-Identifier: MIT
// The scan job: a depth-first walk with an explicit stack, one open listing per level, that
// reports every folder holding nothing but empty folders.
#include "worker/Unit_ScanThread.h"

#include "common/ExclusionMatcher.h"
#include "platform/fs/DirStream.h"
#include "platform/fs/EntryName.h"
#include "platform/fs/FolderDate.h"
#include "platform/fs/FolderInfo.h"
#include "worker/ScanProgress.h"

#include <QFile>

#include <climits>
#include <string>
#include <vector>

namespace {

struct TFolderRecord
{
    QString FPath;     // ends in "/"
    std::string FName; // the name inside its parent; empty for a root
    QString FDate;     // "mm/dd/yyyy" or empty
    platform::TDirStream FSearch;
    std::int64_t FCount = 0;
    std::uint64_t FDevice = 0;
    platform::TFolderId FId;
    std::size_t FPathLen = 0; // bytes of this folder's path, its trailing "/" included
    // The exclusion automaton's state after this folder's path: a sub-folder feeds only its name.
    TExclusionMatcher::TState FMatchState = TExclusionMatcher::KStart;
    int FDepth = 0;
    bool FOpened = false;
    bool FExcluded = false;
    bool FVanished = false;
    bool FVolumeRoot = false;
};

std::vector<std::string> PatternBytes(const QStringList& patterns)
{
    std::vector<std::string> bytes;
    bytes.reserve(static_cast<std::size_t>(patterns.size()));
    for (const QString& p : patterns)
        bytes.push_back(QFile::encodeName(p).toStdString()); // the path's own encoding
    return bytes;
}

// Folders made together share their date: one conversion serves the whole local day it falls
// in, and the texts share one buffer.
class TDateTexts
{
public:
    const QString& Of(std::int64_t unixSeconds)
    {
        if (!FDay.Covers(unixSeconds)) {
            char buffer[11];
            const std::string_view text = platform::FormatFolderDate(unixSeconds, buffer);
            FText = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
            FDay = platform::FolderDayOf(unixSeconds);
        }
        return FText;
    }

private:
    QString FText;
    platform::TFolderDay FDay; // empty at first
};

} // namespace

void TQuilletThread::DoScan()
{
    ClearResults();
    TScanProgress progress;
    const qsizetype roots = FScanRoots.size();
    FProgressMax = roots > INT32_MAX / 10000 ? INT32_MAX : static_cast<std::int32_t>(roots * 10000);
    FProgressPos = 0;

    const TExclusionMatcher exclusions(PatternBytes(FExcludes));
    TDateTexts dates;
    std::vector<TFolderRecord> stack;
    bool currentShown = false;

    for (qsizetype i = roots - 1; i >= 0; --i) {
        TFolderRecord& root = stack.emplace_back();
        root.FPath = FScanRoots[i];
        const std::string bytes = QFile::encodeName(root.FPath).toStdString();
        const platform::TFolderInfo info = platform::StatPath(bytes.c_str());
        root.FDevice = info.FDevice;
        root.FId = info.Id();
        root.FVolumeRoot = platform::IsVolumeRoot(bytes);
        // A volume root has no entry of its own to take a date from, like a drive root.
        if (info.FStatus == platform::TInfoStatus::Ok && !root.FVolumeRoot)
            root.FDate = dates.Of(info.FCreated);
        root.FPathLen = bytes.size();
        root.FExcluded = exclusions.Feed(root.FMatchState, bytes);
    }

    // A folder's listing has ended: report it if empty, hand its count to its parent, pop it.
    const auto endFolder = [&] {
        TFolderRecord& f = stack.back();
        f.FSearch.Close();
        const std::int64_t w = TScanProgress::WeightOf(f.FDepth);
        if (f.FCount == 0 && !f.FVanished) {
            if (!(f.FDepth == 0 && f.FVolumeRoot)) {
                FFoundPaths.append(f.FPath);
                FFoundDates.append(f.FDate);
                FFoundIds.push_back(f.FId);
            }
            progress.EmptyFolderStep(w);
        }
        if (stack.size() > 1) {
            TFolderRecord& below = stack[stack.size() - 2];
            if (f.FDepth > 0)
                below.FCount += f.FCount;
            progress.FinishingStep(w);
        }
        FProgressPos = progress.Counter();
        stack.pop_back();
        currentShown = false;
    };

    while (!stack.empty()) {
        if (ShouldStop())
            break;
        TFolderRecord& f = stack.back();
        if (!currentShown) {
            SetCurrentPath(f.FPath);
            currentShown = true;
        }
        if (!f.FOpened) {
            if (f.FExcluded) {
                f.FCount = 1;
                endFolder();
                continue;
            }
            f.FOpened = true;
            platform::TOpenStatus status;
            if (f.FDepth == 0) {
                const QByteArray bytes = QFile::encodeName(f.FPath);
                status = f.FSearch.Open(bytes.constData());
            } else {
                const int parentFd = stack[stack.size() - 2].FSearch.Fd();
                status = f.FSearch.OpenAt(parentFd, f.FName.c_str());
            }
            if (status != platform::TOpenStatus::Opened) {
                // A folder that cannot be listed may hold anything: it is not empty. One that
                // vanished is simply gone.
                if (status == platform::TOpenStatus::Vanished)
                    f.FVanished = true;
                else
                    f.FCount = 1;
                endFolder();
                continue;
            }
        }

        platform::TDirEntry entry;
        if (!f.FSearch.Next(entry)) {
            if (f.FSearch.Failed())
                ++f.FCount; // part of the listing is unknown
            endFolder();
            continue;
        }

        const std::int64_t w = TScanProgress::WeightOf(f.FDepth);
        const std::string_view name = entry.FName; // NUL-terminated: it views the dirent
        if ((FSkipHidden && platform::IsHiddenName(name)) ||
            (FSkipReadOnly && platform::StatAt(f.FSearch.Fd(), name.data()).FReadOnly)) {
            ++f.FCount;
            continue;
        }
        if (entry.FType != platform::TEntryType::Folder) {
            // Files, links (never followed), devices and the like are all content.
            ++f.FCount;
            progress.FileStep(w);
            FProgressPos = progress.Counter();
            continue;
        }
        if (!platform::IsNameHeldExactly(name) || f.FPathLen + name.size() + 1 >= PATH_MAX) {
            ++f.FCount;
            continue;
        }
        const platform::TFolderInfo info = platform::StatAt(f.FSearch.Fd(), name.data());
        if (info.FStatus == platform::TInfoStatus::Vanished)
            continue;
        if (info.FStatus != platform::TInfoStatus::Ok || !info.FIsFolder || info.FMountRoot ||
            info.FDevice != f.FDevice) {
            ++f.FCount; // another filesystem, or no longer a folder: content, never entered
            continue;
        }

        TFolderRecord child;
        child.FPath = f.FPath +
                      QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) +
                      QLatin1Char('/');
        child.FName = name;
        child.FDate = dates.Of(info.FCreated);
        child.FDevice = info.FDevice;
        child.FId = info.Id();
        child.FPathLen = f.FPathLen + name.size() + 1;
        child.FDepth = f.FDepth + 1;
        child.FMatchState = f.FMatchState;
        child.FExcluded =
            exclusions.Feed(child.FMatchState, name) || exclusions.Feed(child.FMatchState, "/");
        stack.push_back(std::move(child)); // invalidates f
        currentShown = false;
    }

    stack.clear(); // a stop leaves records behind; their listings close here
    FScanDone = true;
}
