// SPDX-License-Identifier: MIT
#pragma once

#include "common/ExclusionMatcher.h"
#include "common/JunkMatcher.h"
#include "platform/fs/FolderDate.h"
#include "platform/fs/FolderListing.h"
#include "worker/FixedExclusion.h"
#include "worker/ScanNode.h"

#include <QString>

#include <memory>
#include <string_view>
#include <vector>

// What decides how the scan reads a folder; shared read-only by every reader.
struct TScanRules
{
    const TExclusionMatcher* FExclusions = nullptr;
    const TFixedExclusion* FFixed = nullptr;
    bool FSkipHidden = true;
    bool FSkipReadOnly = false;
    const TJunkMatcher* FJunk = nullptr; // files whose names count as nothing; null: none
};

// Folders made together share their date: one conversion serves the whole local day it falls
// in, and the texts share one buffer.
class TDateTexts
{
public:
    const QString& Of(std::int64_t unixSeconds);

private:
    QString FText;
    platform::TFolderDay FDay; // empty at first
};

// What one thread reuses from read to read.
struct TReadScratch
{
    platform::TListingBuffer FBuffer;
    platform::TFolderListing FListing;
    TDateTexts FDates;
    struct TPending
    {
        std::uint32_t FOffset, FLength;
        bool FHasInfo;
        platform::TFolderInfo FInfo;
    };
    std::vector<TPending> FPending;
    // The nodes of the next claim's folders, made outside any lock.
    std::vector<std::unique_ptr<TScanNode>> FSpares;
    std::string FRelative; // a path below a root
    int FReopenError = 0;  // why the last ReopenNode failed
    std::vector<const TScanNode*> FWay;
};

// A sub-folder's path: its parent's, its name and "/".
QString ChildPath(const QString& parent, std::string_view name);

// Lists `node`, whose folder is `node.FName` inside `parentFd` (a root: its path, with
// AT_FDCWD), into its items and slots. The folder stays open in node.FFd when it has slots (a
// root's in FAnchor, always).
void ListNode(TScanNode& node, int parentFd, const TScanRules& rules, TReadScratch& scratch,
              const platform::TStopFlags& stop);

// Decides slot `k` of `parent`, whose folder is open as `parentFd` (-1 when it could not be
// opened again): looks the sub-folder up, applies the walk's rules and, when the walk enters it,
// fills and lists `child` (a fresh node) as its node and gives true. Any reader; the slot's
// fields are the caller's to publish.
bool ResolveSlot(TScanNode& parent, std::uint32_t k, int parentFd, TScanNode& child,
                 const TScanRules& rules, TReadScratch& scratch, const platform::TStopFlags& stop);

// Opens `node`'s folder again from its root's anchor by its path, following no link; for
// claims on a folder the readers could not keep open. -1 when it cannot be opened.
platform::TFileDescriptor ReopenNode(const TScanNode& node, TReadScratch& scratch);
