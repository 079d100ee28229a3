// SPDX-License-Identifier: MIT
// Removal and re-creation relative to open folders on Windows: a junction swapped into the path
// redirects nothing.
#include "tests/win/WinTree.h"

#include "platform/fs/Descriptors.h"
#include "platform/fs/FolderOps.h"
#include "platform/fs/OpenBelow.h"
#include "platform/fs/win/WinHandles.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace platform;

// Removes and makes folders in real trees and checks both the results and what is left on disk.
// TParentOpener turns a path into an open parent and a last name, and RemoveEmptyFolderAt works on
// such a pair, so the path is not walked again at removal. TFolderMaker makes the folders a path
// lacks, answers Created, Existed or Failed, and calls FMade for those it made. The junction test
// puts a junction in a folder's place and expects these calls to refuse it.
TEST(WinFolderOps, RemovesOnlyEmptyFoldersThroughTheOpenParent)
{
    TWinTree tree;
    ASSERT_TRUE(tree.Folder("r/empty"));
    ASSERT_TRUE(tree.Folder("r/full"));
    ASSERT_TRUE(tree.File("r/full/f"));
    TParentOpener opener;
    std::string name;
    // A plain number that is not closed here, so the opener has to stay alive as long as it is
    // used. A negative value means failure.
    const int parent = opener.OpenParent(tree.Path("r/empty"), name);
    ASSERT_GE(parent, 0);
    EXPECT_EQ(name, "empty");
    EXPECT_TRUE(RemoveEmptyFolderAt(parent, "empty"));
    EXPECT_FALSE(FolderExists(tree.Path("r/empty")));
    EXPECT_FALSE(RemoveEmptyFolderAt(parent, "full"));
    EXPECT_TRUE(EntryExists(tree.Path("r/full/f")));
}

TEST(WinFolderOps, IdentityHoldsAcrossOpensAndDiffersBetweenFolders)
{
    TWinTree tree;
    ASSERT_TRUE(tree.Folder("a"));
    ASSERT_TRUE(tree.Folder("b"));
    int error = 0;
    TFileDescriptor a1 = OpenFolder(tree.Path("a").c_str(), error);
    TFileDescriptor a2 = OpenFolder((tree.Path("a") + "/").c_str(), error);
    TFileDescriptor b = OpenFolder(tree.Path("b").c_str(), error);
    ASSERT_TRUE(a1 && a2 && b);
    TFolderId ia1, ia2, ib;
    bool root = true;
    ASSERT_TRUE(IdentityOf(a1.Get(), ia1, root));
    ASSERT_TRUE(IdentityOf(a2.Get(), ia2, root));
    ASSERT_TRUE(IdentityOf(b.Get(), ib, root));
    // The identity belongs to the folder, not to the handle or the spelling: the second open had a
    // trailing slash. A lookup by path gives the same one, so the two sources can be compared.
    EXPECT_EQ(ia1, ia2);
    EXPECT_NE(ia1, ib);
    EXPECT_EQ(StatPath(tree.Path("a").c_str()).Id(), ia1);
}

TEST(WinFolderOps, ReCreationMakesLongPathsAndStopsAtAFile)
{
    TWinTree tree;
    // Grows by 51 characters a turn from an absolute path, so a start below 320 ends between 320
    // and 370.
    std::string deep = tree.Path("m");
    while (deep.size() < 320)
        deep += "/" + std::string(50, 'y');
    TFolderMaker maker;
    EXPECT_EQ(maker.Make(deep), TFolderMaker::TResult::Created);
    EXPECT_TRUE(FolderExists(deep));
    EXPECT_EQ(maker.Make(deep), TFolderMaker::TResult::Existed);
    ASSERT_TRUE(tree.File("plain"));
    TFolderMaker other;
    EXPECT_EQ(other.Make(tree.Path("plain/below")), TFolderMaker::TResult::Failed);
    // With false, a missing parent fails the call, and the next check shows that the parent was
    // not made on the way.
    EXPECT_EQ(other.Make(tree.Path("nothing/here"), false), TFolderMaker::TResult::Failed);
    EXPECT_FALSE(EntryExists(tree.Path("nothing")));
    // Only absolute paths without ".." are taken; both forms fail before they could name a folder
    // outside the intended one.
    EXPECT_EQ(other.Make("relative/path"), TFolderMaker::TResult::Failed);
    EXPECT_EQ(other.Make(tree.Path("a/../b")), TFolderMaker::TResult::Failed);
}

TEST(WinFolderOps, AJunctionSwappedInRedirectsNeitherRemovalNorReCreation)
{
    TWinTree tree;
    // Both places hold a "victim", so a path followed through the junction would reach a real
    // empty folder and the removal would show.
    ASSERT_TRUE(tree.Folder("elsewhere/victim"));
    ASSERT_TRUE(tree.Folder("ticked/sub/victim"));
    // The scan saw ticked/sub; now sub is a junction to "elsewhere".
    ASSERT_TRUE(tree.Folder("ticked")); // exists
    {
        // The inner scope ends the opener before the folders are removed, since a handle left open
        // on Windows can keep a folder, or its name, in place.
        TParentOpener opener;
        std::string name;
        ASSERT_GE(opener.OpenParent(tree.Path("ticked/sub/victim"), name), 0);
    }
    // The inner folder goes first, as RemoveDirectoryW takes only empty folders.
    ASSERT_TRUE(::RemoveDirectoryW(win::SystemPath(tree.Path("ticked/sub/victim")).c_str()));
    ASSERT_TRUE(::RemoveDirectoryW(win::SystemPath(tree.Path("ticked/sub")).c_str()));
    if (!tree.Junction("ticked/sub", tree.Path("elsewhere")))
        GTEST_SKIP() << "this system cannot make a junction";
    TParentOpener opener;
    std::string name;
    EXPECT_LT(opener.OpenParent(tree.Path("ticked/sub/victim"), name), 0);
    int error = 0;
    TFileDescriptor ticked = OpenFolder(tree.Path("ticked").c_str(), error);
    ASSERT_TRUE(ticked);
    EXPECT_FALSE(RemoveEmptyFolderAt(ticked.Get(), "sub")); // the junction itself is no folder
    EXPECT_FALSE(OpenFolderBelow(ticked.Get(), "sub/victim", error));
    EXPECT_TRUE(FolderExists(tree.Path("elsewhere/victim")));

    TFolderMaker maker;
    EXPECT_EQ(maker.Make(tree.Path("ticked/sub/new")), TFolderMaker::TResult::Failed);
    EXPECT_FALSE(EntryExists(tree.Path("elsewhere/new")));
}

TEST(WinFolderOps, ReCreatesNestedEntriesOneAfterAnotherWithOneMaker)
{
    TWinTree tree;
    TFolderMaker maker;
    // Each folder made here is named once, with a descriptor of it: the restore gives its
    // record to that folder.
    std::vector<std::pair<std::string, bool>> made;
    // IdentityOf succeeds only on a usable descriptor, so the stored flag shows that fd was open
    // during the call. The prefix is a view and is copied to outlast it.
    maker.FMade = [&made](std::string_view prefix, int fd) {
        TFolderId id;
        bool mountRoot = false;
        made.emplace_back(std::string(prefix), IdentityOf(fd, id, mountRoot));
    };
    // Each path lacks just its last folder, so each call adds one record. The later call that
    // answers Existed must add none.
    for (const char* p : {"two", "two/b", "two/b/c"})
        EXPECT_EQ(maker.Make(tree.Path(p)), TFolderMaker::TResult::Created) << p;
    EXPECT_TRUE(FolderExists(tree.Path("two/b/c")));
    EXPECT_EQ(maker.Make(tree.Path("two/b")), TFolderMaker::TResult::Existed);
    const std::vector<std::pair<std::string, bool>> wanted{
        {tree.Path("two"), true}, {tree.Path("two/b"), true}, {tree.Path("two/b/c"), true}};
    EXPECT_EQ(made, wanted);
}
