// SPDX-License-Identifier: MIT
// The scan job: a depth-first walk with an explicit stack, one open listing per level, that
// reports every folder holding nothing but empty folders.
#include "worker/Unit_ScanThread.h"

#include "platform/fs/DirStream.h"
#include "platform/fs/EntryName.h"
#include "platform/fs/FolderDate.h"
#include "platform/fs/FolderInfo.h"
#include "worker/ScanProgress.h"
#include "worker/ScanRoot.h"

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
    std::size_t FUpperLen = 0; // length of this folder's path in the upper-case buffer
    int FDepth = 0;
    bool FOpened = false;
    bool FExcluded = false;
    bool FVanished = false;
    bool FVolumeRoot = false;
    bool FFixed = false; // in the fixed exclusion: never reported
};

void AppendAsciiUpper(std::string& out, std::string_view text)
{
    for (char c : text)
        out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
}

// Upper-case patterns as file-name bytes; the path buffer holds the same encoding.
class TExclusions
{
public:
    explicit TExclusions(const QStringList& patterns)
    {
        for (const QString& p : patterns)
            FPatterns.push_back(QFile::encodeName(p).toStdString());
    }

    // Whether a pattern occurs in `upperPath`. Matches that lie wholly inside the first `known`
    // bytes were already ruled out for the parent, so only those reaching past it are searched.
    bool Matches(std::string_view upperPath, std::size_t known) const
    {
        for (const std::string& p : FPatterns) {
            const std::size_t from = known >= p.size() ? known - p.size() + 1 : 0;
            if (upperPath.find(p, from) != std::string_view::npos)
                return true;
        }
        return false;
    }

private:
    std::vector<std::string> FPatterns;
};

// Folders made together share their date; the local date is constant within each UTC quarter
// hour (time-zone offsets and their changes fall on quarter hours), so one conversion serves
// them all and the texts share one buffer.
class TDateTexts
{
public:
    const QString& Of(std::int64_t unixSeconds)
    {
        std::int64_t block = unixSeconds / 900 - (unixSeconds % 900 < 0 ? 1 : 0);
        if (!FValid || block != FBlock) {
            char buffer[11];
            const std::string_view text = platform::FormatFolderDate(unixSeconds, buffer);
            FText = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
            FBlock = block;
            FValid = true;
        }
        return FText;
    }

private:
    QString FText;
    std::int64_t FBlock = 0;
    bool FValid = false;
};

} // namespace

void TQuilletThread::DoScan()
{
    ClearResults();
    TScanProgress progress;
    const qsizetype roots = FScanRoots.size();
    FProgressMax = roots > INT32_MAX / 10000 ? INT32_MAX : static_cast<std::int32_t>(roots * 10000);
    FProgressPos = 0;

    const TExclusions exclusions(FExcludes);
    TDateTexts dates;
    std::vector<TFolderRecord> stack;
    std::string upper; // the upper-case path of the folder on top, for the exclusion test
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
        std::string rootUpper;
        AppendAsciiUpper(rootUpper, bytes);
        const TFixedExclusion::TKind fixed = FFixedExclusion.OfGivenPath(root.FPath);
        root.FFixed = fixed != TFixedExclusion::TKind::None;
        root.FExcluded = exclusions.Matches(rootUpper, 0) ||
                         fixed == TFixedExclusion::TKind::Tree ||
                         CheckScanRoot(root.FPath) != TScanRootVerdict::Accepted;
    }

    // A folder's listing has ended: report it if empty, hand its count to its parent, pop it.
    const auto endFolder = [&] {
        TFolderRecord& f = stack.back();
        f.FSearch.Close();
        const std::int64_t w = TScanProgress::WeightOf(f.FDepth);
        if (f.FCount == 0 && !f.FVanished) {
            if (!(f.FDepth == 0 && f.FVolumeRoot) && !f.FFixed) {
                FFoundPaths.append(f.FPath);
                FFoundDates.append(f.FDate);
                FFoundIds.push_back(f.FId);
            }
            progress.EmptyFolderStep(w);
        }
        if (stack.size() > 1) {
            TFolderRecord& below = stack[stack.size() - 2];
            if (f.FDepth > 0) {
                below.FCount += f.FCount;
                upper.resize(below.FUpperLen);
            }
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
                upper.clear();
                AppendAsciiUpper(upper, std::string_view(bytes.constData(), bytes.size()));
                f.FUpperLen = upper.size();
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
        if (!platform::IsNameHeldExactly(name) || f.FUpperLen + name.size() + 1 >= PATH_MAX) {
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

        QString path = f.FPath +
                       QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) +
                       QLatin1Char('/');
        const TFixedExclusion::TKind fixed =
            FFixedExclusion.Of(path, f.FDepth == 0 && f.FVolumeRoot);
        if (fixed != TFixedExclusion::TKind::None) {
            ++f.FCount; // it stays whatever it holds, so the folder above it can never be emptied
            if (fixed == TFixedExclusion::TKind::Tree)
                continue;
        }

        const std::size_t parentUpperLen = upper.size();
        AppendAsciiUpper(upper, name);
        upper.push_back('/');
        TFolderRecord child;
        child.FPath = std::move(path);
        child.FFixed = fixed != TFixedExclusion::TKind::None;
        child.FName = name;
        child.FDate = dates.Of(info.FCreated);
        child.FDevice = info.FDevice;
        child.FId = info.Id();
        child.FUpperLen = upper.size();
        child.FDepth = f.FDepth + 1;
        child.FExcluded = exclusions.Matches(upper, parentUpperLen);
        stack.push_back(std::move(child)); // invalidates f
        currentShown = false;
    }

    stack.clear(); // a stop leaves records behind; their listings close here
    FScanDone = true;
}
