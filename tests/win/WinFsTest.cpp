// SPDX-License-Identifier: MIT
// The Win32 listing and lookups on real folders: attribute bits, reparse points, creation time,
// identity, long paths and drive roots.
#include "tests/win/WinTree.h"

#include "platform/fs/Descriptors.h"
#include "platform/fs/DirStream.h"
#include "platform/fs/FolderInfo.h"
#include "platform/fs/FolderListing.h"
#include "platform/fs/win/WinHandles.h"

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <string>

using namespace platform;

namespace {

// Runs the folder listing, the entry stream and the single lookups on real folders that each test
// builds in a TWinTree of its own. List reads a folder in one go and boils it down to named
// entries and two counts, so a test can tell what is named from what is only counted. Tests that
// need an entry's info or the open folder call ReadListing themselves and keep the buffer and the
// listing alive while they read them. Lookups go through an open folder's descriptor or by full
// path, and the same folder must give the same identity both ways.
struct TListed
{
    std::map<std::string, TEntryType> FByName;
    // Summed over every entry, stretches included, so an entry that the shape leaves unnamed can
    // still be seen in a count.
    std::uint32_t FContent = 0;
    std::uint32_t FQuiet = 0;
};

TListed List(const std::string& path, TListingShape shape)
{
    TListingBuffer buffer;
    TFolderListing listing;
    int error = 0;
    // EXPECT and not ASSERT, because a fatal assertion cannot return from a function that has a
    // result. After a failure the test goes on with whatever the listing holds.
    EXPECT_EQ(ReadListing(AT_FDCWD, path.c_str(), false, shape, buffer, listing, error, {}),
              TListingStatus::Listed)
        << error;
    TListed out;
    for (const TListedEntry& e : listing.FEntries) {
        out.FContent += e.FContent;
        out.FQuiet += e.FQuiet;
        // A stretch adds to the sums but not to the map, so the map's size is the number of
        // distinct named entries.
        if (!e.IsStretch())
            out.FByName[std::string(listing.Name(e))] = e.FType;
    }
    return out;
}

} // namespace

TEST(WinListing, TypesAndHiddenOrSystemEntriesAsTheScanCountsThem)
{
    TWinTree tree;
    ASSERT_TRUE(tree.Folder("a/plain"));
    ASSERT_TRUE(tree.Folder("a/hidden"));
    ASSERT_TRUE(tree.Folder("a/system"));
    ASSERT_TRUE(tree.File("a/file.txt"));
    ASSERT_TRUE(tree.File("a/hidden.txt"));
    ASSERT_TRUE(tree.Attributes("a/hidden", FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(tree.Attributes("a/system", FILE_ATTRIBUTE_SYSTEM));
    ASSERT_TRUE(tree.Attributes("a/hidden.txt", FILE_ATTRIBUTE_HIDDEN));

    const TListed all = List(tree.Path("a"), {});
    EXPECT_EQ(all.FByName.size(), 5u);
    EXPECT_EQ(all.FByName.at("plain"), TEntryType::Folder);
    EXPECT_EQ(all.FByName.at("file.txt"), TEntryType::File);

    // With both switches on, only the plain folder keeps its name. The five entries still add up:
    // 1 named, 1 content, 3 quiet. A hidden file counts as quiet, not as content.
    const TListed quiet = List(tree.Path("a"), {true, true});
    ASSERT_EQ(quiet.FByName.size(), 1u);
    EXPECT_TRUE(quiet.FByName.contains("plain"));
    EXPECT_EQ(quiet.FContent, 1u); // file.txt
    EXPECT_EQ(quiet.FQuiet, 3u);   // hidden, system, hidden.txt

    // The stream gives the same entries one by one.
    TDirStream stream;
    ASSERT_EQ(stream.Open(tree.Path("a").c_str()), TOpenStatus::Opened);
    TDirEntry entry;
    int n = 0;
    while (stream.Next(entry))
        ++n;
    EXPECT_FALSE(stream.Failed());
    EXPECT_EQ(n, 5);
}

TEST(WinListing, ListedInfoMatchesLookupAndGivesCreationTimeAndIdentity)
{
    TWinTree tree;
    ASSERT_TRUE(tree.Folder("p/child"));
    ASSERT_TRUE(tree.File("p/ro.txt"));
    ASSERT_TRUE(tree.Attributes("p/ro.txt", FILE_ATTRIBUTE_READONLY));
    TListingBuffer buffer;
    TFolderListing listing;
    int error = 0;
    ASSERT_EQ(ReadListing(AT_FDCWD, tree.Path("p").c_str(), false, {}, buffer, listing, error, {}),
              TListingStatus::Listed);
    ASSERT_EQ(listing.FEntries.size(), 2u);
    // The order of the entries is not relied on. The size check above makes both indexes valid.
    const TListedEntry& e =
        listing.Name(listing.FEntries[0]) == "child" ? listing.FEntries[0] : listing.FEntries[1];
    ASSERT_TRUE(e.FHasInfo);
    ASSERT_TRUE(listing.FHandle); // it has a sub-folder: kept open to go on from
    const TFolderInfo looked = StatAt(listing.FHandle.Get(), "child");
    ASSERT_EQ(looked.FStatus, TInfoStatus::Ok);
    EXPECT_TRUE(looked.FIsFolder);
    EXPECT_FALSE(looked.FReadOnly);
    EXPECT_TRUE(StatAt(listing.FHandle.Get(), "ro.txt").FReadOnly);
    EXPECT_EQ(looked.Id(), e.FInfo.Id());
    EXPECT_EQ(looked.FCreated, e.FInfo.FCreated);
    const std::int64_t now = std::time(nullptr);
    EXPECT_LE(std::llabs(looked.FCreated - now), 24 * 3600); // a real time, not 0 or 1601
    EXPECT_EQ(StatPath(tree.Path("p/child").c_str()).Id(), looked.Id());

    // A lookup of something gone says so.
    EXPECT_EQ(StatAt(listing.FHandle.Get(), "gone").FStatus, TInfoStatus::Vanished);
}

TEST(WinListing, PathsOverTheOldLimitListAndLookUp)
{
    TWinTree tree;
    // Starts at 1 character and grows by 41 a turn, so it ends at 329 after eight turns. Each name
    // stays at 40, so only the whole path is long.
    std::string deep = "d";
    while (deep.size() < 300)
        deep += "/" + std::string(40, 'x');
    ASSERT_TRUE(tree.Folder(deep + "/leaf"));
    ASSERT_GT(tree.Path(deep).size(), 260u);
    const TListed listed = List(tree.Path(deep), {});
    ASSERT_EQ(listed.FByName.size(), 1u);
    EXPECT_EQ(listed.FByName.begin()->first, "leaf");
    EXPECT_EQ(StatPath(tree.Path(deep + "/leaf").c_str()).FStatus, TInfoStatus::Ok);
}

TEST(WinListing, DriveRootsAreVolumeRootsAndFoldersAreNot)
{
    TWinTree tree;
    // Needs a temporary folder on a drive letter: the first three characters are then the drive
    // and its slash.
    const std::string drive = tree.Root().substr(0, 3); // "C:/"
    EXPECT_TRUE(IsVolumeRoot(drive));
    EXPECT_TRUE(IsVolumeRoot(drive.substr(0, 2) + "\\"));
    EXPECT_FALSE(IsVolumeRoot(tree.Root()));
    ASSERT_TRUE(tree.Folder("v"));
    EXPECT_FALSE(IsVolumeRoot(tree.Path("v")));
}

TEST(WinListing, JunctionsAreContentNeverEntered)
{
    TWinTree tree;
    ASSERT_TRUE(tree.Folder("target/inside"));
    ASSERT_TRUE(tree.Folder("scan"));
    if (!tree.Junction("scan/j", tree.Path("target")))
        GTEST_SKIP() << "this system cannot make a junction";
    const TListed listed = List(tree.Path("scan"), {});
    ASSERT_EQ(listed.FByName.size(), 1u);
    EXPECT_EQ(listed.FByName.at("j"), TEntryType::Link);
    int error = 0;
    TFileDescriptor scan = OpenFolder(tree.Path("scan").c_str(), error);
    ASSERT_TRUE(scan);
    // Opening must fail on the link itself, with the code POSIX systems give for a link that may
    // not be followed.
    EXPECT_FALSE(OpenFolderAt(scan.Get(), "j", error));
    EXPECT_EQ(error, ELOOP);
    // The lookup describes the junction, not its target. Windows sets the directory bit on a
    // junction too, so the link check has to win over that bit.
    const TFolderInfo info = StatAt(scan.Get(), "j");
    EXPECT_TRUE(info.FIsLink);
    EXPECT_FALSE(info.FIsFolder);
}
