// SPDX-License-Identifier: MIT
// The read-ahead pool driven by a plain walk of its own: every folder reached once, in the
// walk's order, and nothing left queued once the walk is done.
#include "platform/fs/ReadAheadPool.h"
#include "platform/fs/FolderInfo.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Walks random folder trees with listings taken from the read-ahead pool and compares the folders
// reached with the folders created. Walk gets its first place from AddRoot; for a level it then
// calls Take once, Child for the subfolders and Leave when the entries are used up, so a parent's
// listing stays with the walk while its subtree is visited. The filter has the pool read whatever
// it is asked about. The tests vary readers, window and descriptor budget, none of which may
// change the set of folders reached.
class TEnterAll final : public platform::TReadAheadFilter
{
public:
    platform::TReadAheadVerdict Judge(std::uint64_t, std::string_view,
                                      std::uint64_t& childTag) const override
    {
        childTag = 0;
        return platform::TReadAheadVerdict::Read;
    }
};

struct TLevel
{
    std::string FPath;
    // Comes from AddRoot or Child; Take and Leave need it, and so does Child for the folders
    // below.
    platform::TReadAheadPool::TPlace FPlace;
    // Null until Take has run, which is how Walk tells a first visit from a return out of a child;
    // Leave takes it back.
    std::unique_ptr<platform::TFolderListing> FListing;
    // Entry number in the parent's listing, 0 for the root.
    std::uint32_t FIndex = 0;
    // Next entry to look at; it keeps the place while a child's subtree is on the stack above.
    std::uint32_t FNext = 0;
};

struct TWalked
{
    std::vector<std::string> FOrder; // folders as the walk reached them
    std::size_t FMostQueued = 0;
    bool FAlwaysInOrder = true;
};

// Depth-first through every folder, taking each listing from the pool; the walk reads none
// itself but by the pool's Take.
TWalked Walk(platform::TReadAheadPool& pool, const std::string& root, std::uint64_t device)
{
    TWalked w;
    const TEnterAll all;
    const std::function<bool()> never = [] {
        return false;
    };
    std::vector<TLevel> stack;
    stack.push_back({root, pool.AddRoot(0, root, device, 0), nullptr, 0, 0});
    std::size_t steps = 0;
    while (!stack.empty()) {
        TLevel& f = stack.back();
        if (!f.FListing) {
            // The key is the FIndex of each level from the root down: entry 1 of the root's entry
            // 3 gives {0, 3, 1}.
            const platform::TReadAheadPool::TLocate locate = [&](platform::TWalkKey& key) {
                key.resize(stack.size());
                for (std::size_t d = 0; d < stack.size(); ++d)
                    key[d] = stack[d].FIndex;
                return AT_FDCWD; // the name given is the whole path
            };
            f.FListing = pool.Take(f.FPlace, locate, f.FPath.c_str(), device, 0, never);
            if (!f.FListing) {
                ADD_FAILURE() << "not listed: " << f.FPath;
                return w;
            }
            w.FOrder.push_back(f.FPath);
        }
        // A sample on every 16th pass; a pass may handle one entry, so this does not count
        // folders. One sample out of order keeps FAlwaysInOrder false for good.
        if (++steps % 16 == 0) {
            bool inOrder = false;
            w.FMostQueued = std::max(w.FMostQueued, pool.QueuedCount(inOrder));
            w.FAlwaysInOrder = w.FAlwaysInOrder && inOrder;
        }
        // Tested before an entry is taken, so a folder with no entries leaves at once and no index
        // passes the end.
        if (f.FNext == f.FListing->FEntries.size()) {
            pool.Leave(f.FPlace, std::move(f.FListing));
            stack.pop_back();
            continue;
        }
        // Advanced before the child is pushed, so the walk resumes at the following entry once the
        // child is popped.
        const std::uint32_t index = f.FNext++;
        const platform::TListedEntry& e = f.FListing->FEntries[index];
        if (e.IsStretch() || e.FType != platform::TEntryType::Folder)
            continue;
        TLevel child;
        child.FPath = f.FPath + "/" + std::string(f.FListing->Name(e));
        child.FPlace = pool.Child(f.FPlace, index);
        child.FIndex = index;
        stack.push_back(std::move(child)); // invalidates f
    }
    return w;
}

// Wide folders, long chains and bushy parts, drawn at random.
std::set<std::string> MixedTree(TTempTree& t, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<std::string> all{""};
    for (int i = 0; i < 2500; ++i) {
        // About one draw in three extends the newest folder, which grows the chains; the rest pick
        // any folder so far, the root included.
        const std::string parent = rng() % 3 == 0 ? all.back() : all[rng() % all.size()];
        const std::string path = parent + "/d" + std::to_string(i);
        t.Dir(path.substr(1));
        all.push_back(path);
        if (rng() % 5 == 0)
            t.File(path.substr(1) + "/f");
    }
    std::set<std::string> paths;
    // The "" entry stands for the root itself, so the set holds 2501 paths: the root and 2500
    // folders.
    for (const std::string& p : all)
        paths.insert(t.RootBytes() + p);
    return paths;
}

TEST(ReadAheadPool, ReachesEveryFolderOnceInOrderAndLeavesNothingQueued)
{
    TTempTree tree;
    const std::set<std::string> folders = MixedTree(tree, 7);
    const std::uint64_t device = platform::StatPath(tree.RootBytes().c_str()).FDevice;
    const TEnterAll all;
    // The windows run from 2, fewer than the eight readers, to 4096, more than the tree's 2501
    // folders.
    for (const std::size_t window : {std::size_t{2}, std::size_t{32}, std::size_t{4096}}) {
        for (const int readers : {2, 8}) {
            SCOPED_TRACE(testing::Message() << "window " << window << ", readers " << readers);
            platform::TReadAheadOptions options;
            options.FReaders = readers;
            options.FWindow = window;
            options.FFilter = &all;
            platform::TReadAheadPool pool(options);
            const TWalked w = Walk(pool, tree.RootBytes(), device);
            // The size and the set are both needed: a folder reached twice would vanish in the set
            // but make the order longer.
            EXPECT_EQ(w.FOrder.size(), folders.size());
            EXPECT_EQ(std::set<std::string>(w.FOrder.begin(), w.FOrder.end()), folders);
            EXPECT_TRUE(w.FAlwaysInOrder);
            bool inOrder = false;
            EXPECT_EQ(pool.QueuedCount(inOrder), 0u); // no stale folder waits for shutdown
        }
    }
}

TEST(ReadAheadPool, ADescriptorBudgetOfNoneStillListsEverything)
{
    TTempTree tree;
    const std::set<std::string> folders = MixedTree(tree, 11);
    const std::uint64_t device = platform::StatPath(tree.RootBytes().c_str()).FDevice;
    const TEnterAll all;
    for (const std::size_t descriptors : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
        SCOPED_TRACE(testing::Message() << "descriptors " << descriptors);
        platform::TReadAheadOptions options;
        options.FReaders = 4;
        options.FDescriptors = descriptors;
        options.FFilter = &all;
        platform::TReadAheadPool pool(options);
        const TWalked w = Walk(pool, tree.RootBytes(), device);
        EXPECT_EQ(std::set<std::string>(w.FOrder.begin(), w.FOrder.end()), folders);
        EXPECT_EQ(w.FOrder.size(), folders.size());
    }
}

} // namespace
