// SPDX-License-Identifier: MIT
#include "tests/support/TempTree.h"

#include "platform/fs/DirStream.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

using platform::TDirEntry;
using platform::TDirStream;
using platform::TEntryType;
using platform::TOpenStatus;

namespace {

// Every entry of an open stream, by name; a name listed twice shows up as a second value.
std::multimap<std::string, TEntryType> ListAll(TDirStream& stream)
{
    std::multimap<std::string, TEntryType> entries;
    TDirEntry entry;
    // Next returns false both at the end and after an error, so callers check Failed() afterwards.
    // The name is copied because the same entry is filled again by the next call.
    while (stream.Next(entry))
        entries.emplace(std::string(entry.FName), entry.FType);
    return entries;
}

// Counts the names in /proc/self/fd, leaving out those that start with a dot. The descriptor
// opened for the counting is itself included, which cancels out when two counts are compared.
// Gives -1 when the folder cannot be opened.
int OpenDescriptorCount()
{
    int count = 0;
    DIR* fds = ::opendir("/proc/self/fd");
    if (fds == nullptr)
        return -1;
    while (const dirent* e = ::readdir(fds))
        count += e->d_name[0] != '.' ? 1 : 0;
    ::closedir(fds);
    return count;
}

// A folder with one entry of each kind the scan tells apart.
class DirStreamTree : public testing::Test
{
protected:
    void SetUp() override
    {
        FTree.Dir("top/sub");
        FTree.File("top/file", "x");
        FTree.File("top/.hidden");
        // The link targets differ on purpose: an absolute path to a folder, a relative name of a
        // file, and a name that does not exist.
        FTree.Link("top/toFolder", FTree.Bytes("top/sub"));
        FTree.Link("top/toFile", "file");
        FTree.Link("top/dangling", "nowhere");
        // The byte FF is not valid UTF-8, so this name comes through only if names are handled as
        // raw bytes.
        FTree.Dir("top/odd\xff name");
        ASSERT_EQ(::mkfifo(FTree.Bytes("top/pipe").c_str(), 0644), 0);
    }

    TTempTree FTree;
};

TEST_F(DirStreamTree, ListsEachEntryOnceWithItsType)
{
    TDirStream stream;
    ASSERT_EQ(stream.Open(FTree.Bytes("top").c_str()), TOpenStatus::Opened);
    const std::multimap<std::string, TEntryType> expected{
        {"sub", TEntryType::Folder},          {"file", TEntryType::File},
        {".hidden", TEntryType::File},        {"toFolder", TEntryType::Link},
        {"toFile", TEntryType::Link},         {"dangling", TEntryType::Link},
        {"odd\xff name", TEntryType::Folder}, {"pipe", TEntryType::Other},
    };
    // Comparing whole multimaps also fails on a name listed twice and on "." or ".." showing up.
    // Links must be reported as links whatever they point to.
    EXPECT_EQ(ListAll(stream), expected);
    EXPECT_FALSE(stream.Failed());
    // The end stays the end.
    TDirEntry entry;
    EXPECT_FALSE(stream.Next(entry));
}

TEST(DirStream, ListsALargeFolderCompletely)
{
    // Enough names to need several reads from the kernel.
    TTempTree tree;
    constexpr int KCount = 3000;
    for (int i = 0; i < KCount; ++i)
        tree.File("big/entry-with-a-long-name-" + std::to_string(i));
    TDirStream stream;
    ASSERT_EQ(stream.Open(tree.Bytes("big").c_str()), TOpenStatus::Opened);
    const auto entries = ListAll(stream);
    // The total rules out extra entries and the loop below rules out missing or repeated ones;
    // neither check is enough alone.
    EXPECT_EQ(entries.size(), std::size_t{KCount});
    for (int i = 0; i < KCount; ++i)
        EXPECT_EQ(entries.count("entry-with-a-long-name-" + std::to_string(i)), 1u) << i;
    EXPECT_FALSE(stream.Failed());
}

TEST(DirStream, AnEmptyFolderListsNothing)
{
    TTempTree tree;
    tree.Dir("empty");
    TDirStream stream;
    ASSERT_EQ(stream.Open(tree.Bytes("empty").c_str()), TOpenStatus::Opened);
    EXPECT_TRUE(ListAll(stream).empty());
    // An error would also give an empty list, so this tells an empty folder from a failed read.
    EXPECT_FALSE(stream.Failed());
}

struct TOpenCase
{
    const char* FLabel;
    bool FAt;          // OpenAt inside "top" rather than Open of the whole path
    const char* FName; // relative to "top"
    TOpenStatus FExpected;
};

// Combines the folder tree of the fixture with the case parameter, so each case opens a name in a
// fresh tree.
class DirStreamOpen : public DirStreamTree, public testing::WithParamInterface<TOpenCase>
{
};

TEST_P(DirStreamOpen, ReportsWhatIsThere)
{
    const TOpenCase& c = GetParam();
    TDirStream stream;
    TOpenStatus status;
    if (c.FAt) {
        // The parent is closed at the end of this block, before the checks below: the stream
        // opened through it must not depend on it.
        TDirStream parent;
        ASSERT_EQ(parent.Open(FTree.Bytes("top").c_str()), TOpenStatus::Opened);
        status = stream.OpenAt(parent.Fd(), c.FName);
    } else {
        status = stream.Open(FTree.Bytes(std::string("top/") + c.FName).c_str());
    }
    EXPECT_EQ(status, c.FExpected);
    EXPECT_EQ(stream.IsOpen(), c.FExpected == TOpenStatus::Opened);
    if (c.FExpected == TOpenStatus::Opened) {
        EXPECT_GE(stream.Fd(), 0);
    } else {
        // After a failed open the stream holds no descriptor, keeps an error number, and answers
        // Next with false.
        EXPECT_EQ(stream.Fd(), -1);
        EXPECT_NE(stream.Error(), 0);
        TDirEntry entry;
        EXPECT_FALSE(stream.Next(entry));
    }
}

// Vanished means that nothing has the name; Failed means that something is there but cannot be
// opened as a folder. A dangling link given to OpenAt is therefore Failed, since the link itself
// exists. The FIFO has no writer, so an open that waited for one would hang here.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirStreamOpen,
    testing::Values(TOpenCase{"PathFolder", false, "sub", TOpenStatus::Opened},
                    // A path may pass through links; only OpenAt refuses a final one.
                    TOpenCase{"PathLinkToFolder", false, "toFolder", TOpenStatus::Opened},
                    TOpenCase{"PathMissing", false, "missing", TOpenStatus::Vanished},
                    TOpenCase{"PathBelowMissing", false, "missing/deeper", TOpenStatus::Vanished},
                    TOpenCase{"PathFile", false, "file", TOpenStatus::Failed},
                    TOpenCase{"PathFifo", false, "pipe", TOpenStatus::Failed},
                    TOpenCase{"AtFolder", true, "sub", TOpenStatus::Opened},
                    TOpenCase{"AtOddName", true, "odd\xff name", TOpenStatus::Opened},
                    TOpenCase{"AtLinkToFolder", true, "toFolder", TOpenStatus::Failed},
                    TOpenCase{"AtDanglingLink", true, "dangling", TOpenStatus::Failed},
                    TOpenCase{"AtFile", true, "file", TOpenStatus::Failed},
                    TOpenCase{"AtMissing", true, "missing", TOpenStatus::Vanished}),
    [](const testing::TestParamInfo<TOpenCase>& info) { return std::string(info.param.FLabel); });

TEST_F(DirStreamTree, OpenAtListsTheChildNotTheParent)
{
    FTree.File("top/sub/only");
    TDirStream parent;
    ASSERT_EQ(parent.Open(FTree.Bytes("top").c_str()), TOpenStatus::Opened);
    TDirStream child;
    ASSERT_EQ(child.OpenAt(parent.Fd(), "sub"), TOpenStatus::Opened);
    const std::multimap<std::string, TEntryType> expected{{"only", TEntryType::File}};
    // Listing the parent by mistake would give its eight entries instead of this single one.
    EXPECT_EQ(ListAll(child), expected);
}

TEST(DirStream, ReleasesEveryDescriptor)
{
    TTempTree tree;
    tree.Dir("a/b");
    tree.File("a/file");
    const int before = OpenDescriptorCount();
    ASSERT_GT(before, 0);
    // More rounds than the descriptor limit: a leak of one per round ends in Failed opens.
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // A limit of 1024 gives 1124 rounds. From 20000 upwards the count stays at 20100 to bound the
    // running time; a leak may then not exhaust the limit, but the final count still shows it.
    const rlim_t rounds = limit.rlim_cur < 20000 ? limit.rlim_cur + 100 : 20100;
    const std::string a = tree.Bytes("a");
    const std::string missing = tree.Bytes("missing");
    const std::string file = tree.Bytes("a/file");
    for (rlim_t i = 0; i < rounds; ++i) {
        TDirStream parent;
        ASSERT_EQ(parent.Open(a.c_str()), TOpenStatus::Opened) << "round " << i;
        TDirStream child;
        ASSERT_EQ(child.OpenAt(parent.Fd(), "b"), TOpenStatus::Opened) << "round " << i;
        // Re-opening an open stream gives up the old listing.
        ASSERT_EQ(child.OpenAt(parent.Fd(), "b"), TOpenStatus::Opened) << "round " << i;
        // The first of these three failures hits a stream that is still open, the other two hit
        // one that has already failed. None may keep a descriptor.
        ASSERT_EQ(child.OpenAt(parent.Fd(), "file"), TOpenStatus::Failed);
        ASSERT_EQ(child.Open(missing.c_str()), TOpenStatus::Vanished);
        ASSERT_EQ(child.Open(file.c_str()), TOpenStatus::Failed);
        TDirEntry entry;
        while (parent.Next(entry)) {
        }
        // Ownership passes from parent to moved and then to assigned, and all three are destroyed
        // at the end of the round, so only the last holder may close the descriptor.
        TDirStream moved(std::move(parent));
        TDirStream assigned;
        ASSERT_EQ(assigned.Open(a.c_str()), TOpenStatus::Opened);
        assigned = std::move(moved); // drops the listing it held
    }
    EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST(DirStream, MoveHandsOverTheListingAndClosesTheSource)
{
    TTempTree tree;
    tree.File("a/one");
    tree.File("a/two");
    TDirStream first;
    ASSERT_EQ(first.Open(tree.Bytes("a").c_str()), TOpenStatus::Opened);
    TDirEntry entry;
    // One entry is read before the moves, so that the position in the listing has to travel along
    // with the descriptor.
    ASSERT_TRUE(first.Next(entry));
    const std::string seen(entry.FName);
    const int fd = first.Fd();

    TDirStream second(std::move(first));
    // The moved-from stream is used on purpose: it must act as a closed one, with no descriptor
    // and nothing to list.
    EXPECT_FALSE(first.IsOpen());
    EXPECT_EQ(first.Fd(), -1);
    EXPECT_FALSE(first.Next(entry));
    EXPECT_EQ(second.Fd(), fd);

    TDirStream third;
    third = std::move(second);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(second.Fd(), -1);
    // The same number after two moves shows that the descriptor was handed on, not opened again.
    ASSERT_EQ(third.Fd(), fd);
    // The listing goes on where it was: only the other name is left.
    const auto rest = ListAll(third);
    ASSERT_EQ(rest.size(), 1u);
    // The order of a folder's entries is not fixed, so the remaining name is compared with the one
    // already seen instead of with a set name.
    EXPECT_NE(rest.begin()->first, seen);
    EXPECT_TRUE(rest.begin()->first == "one" || rest.begin()->first == "two");

    // A moved-from stream is usable again.
    EXPECT_EQ(first.Open(tree.Bytes("a").c_str()), TOpenStatus::Opened);
    // The new listing starts from the beginning: both names appear, not just the one that was
    // left.
    EXPECT_EQ(ListAll(first).size(), 2u);
}

} // namespace
