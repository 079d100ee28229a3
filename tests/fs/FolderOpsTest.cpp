// SPDX-License-Identifier: MIT
#include "tests/support/MountGuard.h"
#include "tests/support/TempTree.h"

#include "platform/fs/FolderInfo.h"
#include "platform/fs/FolderOps.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

using platform::TFileDescriptor;
using platform::TFolderInfo;
using platform::TInfoStatus;

namespace {

// One entry of each kind, shared by the lookups below.
class FolderTree : public testing::Test
{
protected:
    // A fatal failure in here makes GoogleTest skip the test body, so the tests can rely on the
    // whole tree and an open FRootFd.
    void SetUp() override
    {
        FTree.Dir("folder/inner");
        FTree.File("file", "x");
        FTree.Link("toFolder", FTree.Bytes("folder"));
        FTree.Link("toFile", FTree.Bytes("file"));
        // Nothing named nowhere is created in SetUp, so this link exists while its target does
        // not.
        FTree.Link("dangling", FTree.Bytes("nowhere"));
        // Opening a pipe for reading waits for a writer, so a lookup that opened it in blocking
        // mode would hang instead of failing.
        ASSERT_EQ(::mkfifo(FTree.Bytes("pipe").c_str(), 0644), 0);
        FRootFd.Reset(::open(FTree.RootBytes().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(FRootFd);
    }

    // Declared before FRootFd because members are destroyed in reverse order: the descriptor goes
    // first, then the tree it points into.
    TTempTree FTree;
    TFileDescriptor FRootFd;
};

// --- FolderInfo ---

TEST_F(FolderTree, StatAtNeverFollowsALink)
{
    // A link counts as a link and never as a folder, even when it leads to one. The dangling link
    // is Ok, because the entry itself is there.
    const struct
    {
        const char* FName;
        TInfoStatus FStatus;
        bool FIsFolder;
        bool FIsLink;
    } cases[] = {
        {"folder", TInfoStatus::Ok, true, false},         {"file", TInfoStatus::Ok, false, false},
        {"toFolder", TInfoStatus::Ok, false, true},       {"toFile", TInfoStatus::Ok, false, true},
        {"dangling", TInfoStatus::Ok, false, true},       {"pipe", TInfoStatus::Ok, false, false},
        {"missing", TInfoStatus::Vanished, false, false},
    };
    for (const auto& c : cases) {
        const TFolderInfo info = platform::StatAt(FRootFd.Get(), c.FName);
        EXPECT_EQ(info.FStatus, c.FStatus) << c.FName;
        EXPECT_EQ(info.FIsFolder, c.FIsFolder) << c.FName;
        EXPECT_EQ(info.FIsLink, c.FIsLink) << c.FName;
        // A missing entry has no device to compare, so only the rows that exist are held against
        // the system's own answer.
        if (c.FStatus == TInfoStatus::Ok) {
            struct stat st;
            ASSERT_EQ(::fstatat(FRootFd.Get(), c.FName, &st, AT_SYMLINK_NOFOLLOW), 0);
            EXPECT_EQ(info.FDevice, static_cast<std::uint64_t>(st.st_dev)) << c.FName;
            EXPECT_FALSE(info.FMountRoot) << c.FName;
        }
    }
}

TEST_F(FolderTree, StatPathFollowsLinks)
{
    // The same entry gives StatAt the opposite flags: there it is a link and no folder.
    const TFolderInfo viaLink = platform::StatPath(FTree.Bytes("toFolder").c_str());
    EXPECT_EQ(viaLink.FStatus, TInfoStatus::Ok);
    EXPECT_TRUE(viaLink.FIsFolder);
    EXPECT_FALSE(viaLink.FIsLink);
    // The link is there, but following it ends at a missing target, which counts the same as a
    // missing path.
    EXPECT_EQ(platform::StatPath(FTree.Bytes("dangling").c_str()).FStatus, TInfoStatus::Vanished);
    EXPECT_EQ(platform::StatPath(FTree.Bytes("missing/x").c_str()).FStatus, TInfoStatus::Vanished);
    // A file used as a folder is there but wrong: not a vanished entry.
    EXPECT_EQ(platform::StatPath(FTree.Bytes("file/x").c_str()).FStatus, TInfoStatus::Failed);
}

TEST_F(FolderTree, ANewFolderIsCreatedNow)
{
    // Whole seconds taken on both sides of the creation, so the reported time has to fall between
    // them.
    const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
    FTree.Dir("fresh");
    const std::int64_t after = static_cast<std::int64_t>(std::time(nullptr));
    const TFolderInfo info = platform::StatAt(FRootFd.Get(), "fresh");
    ASSERT_EQ(info.FStatus, TInfoStatus::Ok);
    // File-system clocks are coarse; a few seconds of slack, never hours or a zero.
    EXPECT_GE(info.FCreated, before - 5);
    EXPECT_LE(info.FCreated, after + 5);
}

TEST_F(FolderTree, ReadOnlyIsTheMissingOwnerWriteBit)
{
    // Mode 0555 has no write bit at all, while 0755 below has only the owner's, which is enough to
    // clear the flag.
    ASSERT_EQ(::chmod(FTree.Bytes("folder").c_str(), 0555), 0);
    EXPECT_TRUE(platform::StatAt(FRootFd.Get(), "folder").FReadOnly);
    // Also needed for what comes after: without the write bit an ordinary user could not remove
    // inner from this folder.
    ASSERT_EQ(::chmod(FTree.Bytes("folder").c_str(), 0755), 0);
    EXPECT_FALSE(platform::StatAt(FRootFd.Get(), "folder").FReadOnly);
}

TEST(VolumeRoot, OnlyTheRootOfAMountIsOne)
{
    TTempTree tree;
    tree.Dir("plain/inner");
    EXPECT_TRUE(platform::IsVolumeRoot("/"));
    EXPECT_FALSE(platform::IsVolumeRoot(tree.Bytes("plain")));
    EXPECT_FALSE(platform::IsVolumeRoot(tree.Bytes("plain") + "/"));
    EXPECT_FALSE(platform::IsVolumeRoot(tree.Bytes("plain/inner")));
    // A path that cannot be looked up is answered with false, like a plain folder.
    EXPECT_FALSE(platform::IsVolumeRoot(tree.Bytes("missing")));
}

TEST(VolumeRoot, AMountedTmpfsIsOne)
{
    TTempTree tree;
    tree.Dir("mnt");
    // Declared after the tree so that it ends first; a folder that is still a mount point cannot
    // be removed.
    TMountGuard mount(tree.Bytes("mnt"));
    // Mounting takes rights the test process may lack, so a refused mount skips the test instead
    // of failing it.
    if (!mount.Mounted())
        GTEST_SKIP() << mount.Why();
    // Made after the mount, so it lies on the new filesystem without being its root.
    ASSERT_EQ(::mkdir((tree.Bytes("mnt") + "/inside").c_str(), 0755), 0);

    EXPECT_TRUE(platform::IsVolumeRoot(tree.Bytes("mnt")));
    EXPECT_TRUE(platform::IsVolumeRoot(tree.Bytes("mnt") + "/"));
    EXPECT_FALSE(platform::IsVolumeRoot(tree.Bytes("mnt") + "/inside"));
    // Holding a mount point does not make the outer folder a volume root.
    EXPECT_FALSE(platform::IsVolumeRoot(tree.RootBytes()));

    // Seen from the folder that holds it, the mount point is another filesystem's root.
    TFileDescriptor rootFd(::open(tree.RootBytes().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(rootFd);
    const TFolderInfo point = platform::StatAt(rootFd.Get(), "mnt");
    const TFolderInfo parent = platform::StatPath(tree.RootBytes().c_str());
    ASSERT_EQ(point.FStatus, TInfoStatus::Ok);
    EXPECT_TRUE(point.FIsFolder);
    EXPECT_TRUE(point.FMountRoot);
    // The entry must carry the device number of the mounted filesystem, not that of the folder it
    // covers.
    EXPECT_NE(point.FDevice, parent.FDevice);
    EXPECT_FALSE(parent.FMountRoot);
}

// --- FolderOps ---

TEST_F(FolderTree, FolderExistsTakesNoLinkForAFolderAndIgnoresATrailingSlash)
{
    // The kernel follows a link when a slash comes after it, so toFolder/ would resolve to a
    // folder if passed on as it is; the expected answer is still false.
    const struct
    {
        const char* FRelative;
        bool FExists;
    } cases[] = {
        {"folder", true},    {"folder/", true},     {"folder//", true}, {"folder/inner", true},
        {"toFolder", false}, {"toFolder/", false},  {"file", false},    {"file/", false},
        {"toFile", false},   {"dangling", false},   {"pipe", false},    {"missing", false},
        {"missing/", false}, {"file/inner", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::FolderExists(FTree.Bytes(c.FRelative)), c.FExists) << c.FRelative;
    // The root is nothing but a slash, so ignoring trailing slashes must not turn it into the
    // empty path, which is no folder.
    EXPECT_TRUE(platform::FolderExists("/"));
    EXPECT_FALSE(platform::FolderExists(""));
}

TEST_F(FolderTree, CreateFolderWithParentsMakesTheWholeChain)
{
    // A folder that already exists counts as success. A link to a folder may stand on the way:
    // toFolder/viaLink creates folder/viaLink. A file anywhere in the chain makes the call fail.
    const struct
    {
        const char* FRelative;
        bool FResult;
        const char* FFolderAfter; // what must be a folder afterwards; null for none
    } cases[] = {
        {"a/b/c/d/e/f", true, "a/b/c/d/e/f"},
        {"folder", true, "folder"},
        {"folder/", true, "folder"},
        {"folder/inner/new", true, "folder/inner/new"},
        {"trail/ing/", true, "trail/ing"},
        {"x//y///z", true, "x/y/z"},
        {"toFolder/viaLink", true, "folder/viaLink"},
        {"file", false, nullptr},
        {"file/sub", false, nullptr},
        {"file/sub/deeper", false, nullptr},
        {"toFile/sub", false, nullptr},
    };
    // The rows share one tree, so what one row creates is still there for the next.
    for (const auto& c : cases) {
        EXPECT_EQ(platform::CreateFolderWithParents(FTree.Bytes(c.FRelative)), c.FResult)
            << c.FRelative;
        // Looked up by its plain path, so extra slashes in the request must leave no trace:
        // x//y///z has to give x/y/z.
        if (c.FFolderAfter != nullptr) {
            EXPECT_TRUE(FTree.IsFolder(c.FFolderAfter)) << c.FRelative;
        }
    }
    // What was in the way is left alone.
    struct stat st;
    // lstat looks at the entry itself, so a link put in the file's place would be noticed.
    ASSERT_EQ(::lstat(FTree.Bytes("file").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_FALSE(platform::CreateFolderWithParents(""));
}

TEST_F(FolderTree, OpenParentFolderSplitsOffTheLastName)
{
    const std::string root = FTree.RootBytes();
    // A path is refused when its parent cannot be opened, or when it ends in no usable name: ".",
    // "..", only slashes, or nothing. The parent may be reached through a link, as toFolder/inner
    // shows.
    const struct
    {
        // Owned text, because most rows are joined at run time and a bare pointer into the joined
        // text would dangle after the initialiser.
        std::string FPath;
        bool FOk;
        std::string FParent; // the folder the descriptor must refer to
        std::string FName;
    } cases[] = {
        {root + "/folder/inner/", true, root + "/folder", "inner"},
        {root + "/folder/inner", true, root + "/folder", "inner"},
        {root + "/folder/inner///", true, root + "/folder", "inner"},
        {root + "//folder", true, root, "folder"},
        {root + "/toFolder/inner", true, root + "/folder", "inner"},
        {root + "/missing", true, root, "missing"}, // only the parent has to exist
        {"/tmp", true, "/", "tmp"},
        {"/tmp/", true, "/", "tmp"},
        {root + "/missing/inner", false, "", ""},
        {root + "/file/inner", false, "", ""},
        {root + "/folder/.", false, "", ""},
        {root + "/folder/..", false, "", ""},
        {"/", false, "", ""},
        {"//", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        // New for each row, so that a result left by an earlier row cannot satisfy a later one.
        TFileDescriptor parent;
        std::string name;
        ASSERT_EQ(platform::OpenParentFolder(c.FPath, parent, name), c.FOk) << c.FPath;
        // After a refusal neither output is looked at, so the test sets no rule for what they hold
        // then.
        if (!c.FOk)
            continue;
        EXPECT_EQ(name, c.FName) << c.FPath;
        // A descriptor carries no path to compare; an equal pair of device and inode shows that it
        // refers to the expected folder.
        struct stat got, want;
        ASSERT_EQ(::fstat(parent.Get(), &got), 0) << c.FPath;
        ASSERT_EQ(::stat(c.FParent.c_str(), &want), 0) << c.FParent;
        EXPECT_EQ(got.st_dev, want.st_dev) << c.FPath;
        EXPECT_EQ(got.st_ino, want.st_ino) << c.FPath;
    }
}

TEST_F(FolderTree, RemoveEmptyFolderAtRemovesOnlyAnEmptyFolder)
{
    FTree.Dir("empty");
    FTree.Dir("holdsEmpty/empty");
    FTree.File("holdsFile/file");
    FTree.Dir("target");
    // The target is an empty folder, so a removal that followed the link would succeed; both the
    // link and the target must stay.
    FTree.Link("toEmpty", FTree.Bytes("target"));
    const struct
    {
        const char* FName;
        bool FRemoved;
    } cases[] = {
        {"holdsEmpty", false}, {"holdsFile", false}, {"file", false}, {"toEmpty", false},
        {"pipe", false},       {"missing", false},   {"empty", true},
    };
    for (const auto& c : cases) {
        // Taken before the call because of the missing row: it was never there, so a refused
        // removal must not be expected to leave it in place.
        const bool existed = FTree.Exists(c.FName);
        EXPECT_EQ(platform::RemoveEmptyFolderAt(FRootFd.Get(), c.FName), c.FRemoved) << c.FName;
        EXPECT_EQ(FTree.Exists(c.FName), existed && !c.FRemoved) << c.FName;
    }
    // The inner folder is empty itself, so a removal that worked its way down the tree would show
    // here.
    EXPECT_TRUE(FTree.IsFolder("holdsEmpty/empty"));
    EXPECT_TRUE(FTree.Exists("holdsFile/file"));
    EXPECT_TRUE(FTree.IsFolder("target"));
}

TEST_F(FolderTree, OpenParentThenRemoveTakesAnEmptyFolderByPath)
{
    FTree.Dir("deep/empty");
    TFileDescriptor parent;
    std::string name;
    // The name comes back without the slash and has meaning only relative to parent, so the two
    // are used together.
    ASSERT_TRUE(platform::OpenParentFolder(FTree.Bytes("deep/empty/"), parent, name));
    EXPECT_TRUE(platform::RemoveEmptyFolderAt(parent.Get(), name.c_str()));
    EXPECT_FALSE(FTree.Exists("deep/empty"));
    // deep has just become empty as well, yet only the named folder may go.
    EXPECT_TRUE(FTree.IsFolder("deep"));
}

} // namespace
