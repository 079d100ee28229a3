// SPDX-License-Identifier: MIT
// What a restore gives back of a folder on Windows: the attribute bits, the three times and the
// folder's own access list, read from one folder and given to another as a re-created one gets
// them.
#include "tests/win/WinTree.h"

#include "platform/fs/Descriptors.h"
#include "platform/fs/FolderAttributes.h"
#include "platform/fs/win/WinHandles.h"

#include <gtest/gtest.h>

#include <sddl.h>

using namespace platform;

namespace {

TFolderAttributes Read(int parent, const char* name)
{
    const TFileDescriptor fd = OpenFolderAt(parent, name);
    EXPECT_TRUE(fd) << name;
    TFolderAttributes out;
    int code = 0;
    EXPECT_TRUE(ReadFolderAttributes(fd.Get(), out, code)) << code;
    return out;
}

const std::string* Extended(const TFolderAttributes& a, const std::string& name)
{
    for (const auto& [key, value] : a.FExtended)
        if (key == name)
            return &value;
    return nullptr;
}

// A protected access list of one entry, so that it differs from what a new folder inherits.
bool SetOwnAccessList(const std::string& path)
{
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;WD)",
                                                                SDDL_REVISION_1, &sd, nullptr))
        return false;
    const bool set =
        ::SetFileSecurityW(win::SystemPath(path).c_str(), DACL_SECURITY_INFORMATION, sd);
    ::LocalFree(sd);
    return set;
}

bool UnderWine()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

} // namespace

TEST(WinFolderAttributes, BitsTimesAndTheAccessListComeBackOnANewFolder)
{
    TWinTree tree;
    ASSERT_TRUE(tree.Folder("src"));
    ASSERT_TRUE(tree.Folder("dst"));
    ASSERT_TRUE(SetOwnAccessList(tree.Path("src")));
    int error = 0;
    const TFileDescriptor root = OpenFolder(tree.Root().c_str(), error);
    ASSERT_TRUE(root) << error;

    TFolderAttributes wanted = Read(root.Get(), "src");
    ASSERT_NE(Extended(wanted, "win.security"), nullptr);
    ASSERT_NE(Extended(wanted, "win.creation"), nullptr);
    EXPECT_NE(*Extended(wanted, "win.security"),
              *Extended(Read(root.Get(), "dst"), "win.security"));
    // Not FILE_ATTRIBUTE_READONLY: Wine keeps no read-only bit on folders.
    wanted.FMode = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    wanted.FAccessSec = 1600000000;
    wanted.FAccessNsec = 123456700;
    wanted.FModifySec = 1500000000;
    wanted.FModifyNsec = 100;
    std::string creation(8, '\0'); // 2001-09-09 01:46:40 UTC in FILETIME units
    const std::uint64_t when = 116444736000000000ULL + 1000000000ULL * 10000000ULL;
    for (int i = 0; i < 8; ++i)
        creation[i] = static_cast<char>((when >> (8 * i)) & 0xff);
    for (auto& [key, value] : wanted.FExtended)
        if (key == "win.creation")
            value = creation;

    {
        const TFileDescriptor dst = OpenFolderAt(root.Get(), "dst");
        ASSERT_TRUE(dst);
        EXPECT_TRUE(GiveBackFolderAttributes(dst.Get(), wanted).empty());
    }
    const TFolderAttributes got = Read(root.Get(), "dst");
    EXPECT_EQ(got.FMode, wanted.FMode);
    EXPECT_EQ(got.FAccessSec, wanted.FAccessSec);
    EXPECT_EQ(got.FAccessNsec, wanted.FAccessNsec);
    EXPECT_EQ(got.FModifySec, wanted.FModifySec);
    EXPECT_EQ(got.FModifyNsec, wanted.FModifyNsec);
    ASSERT_NE(Extended(got, "win.security"), nullptr);
    EXPECT_EQ(*Extended(got, "win.security"), *Extended(wanted, "win.security"));
    ASSERT_NE(Extended(got, "win.creation"), nullptr);
    // Linux has no birth time to set: Wine takes the call and keeps none.
    if (!UnderWine()) {
        EXPECT_EQ(*Extended(got, "win.creation"), creation);
    }
    // Cleared bits are given back too.
    wanted.FMode = 0;
    {
        const TFileDescriptor dst = OpenFolderAt(root.Get(), "dst");
        EXPECT_TRUE(GiveBackFolderAttributes(dst.Get(), wanted).empty());
    }
    EXPECT_EQ(Read(root.Get(), "dst").FMode, 0u);
}

TEST(WinFolderAttributes, ADamagedAccessListIsNamedAndTheRestStillGivenBack)
{
    TWinTree tree;
    ASSERT_TRUE(tree.Folder("dst"));
    int error = 0;
    const TFileDescriptor root = OpenFolder(tree.Root().c_str(), error);
    TFolderAttributes wanted = Read(root.Get(), "dst");
    wanted.FMode = FILE_ATTRIBUTE_HIDDEN;
    wanted.FModifySec = 1400000000;
    for (auto& [key, value] : wanted.FExtended)
        if (key == "win.security")
            value = "not a descriptor";
    {
        const TFileDescriptor dst = OpenFolderAt(root.Get(), "dst");
        const std::vector<TGiveBackFailure> failed = GiveBackFolderAttributes(dst.Get(), wanted);
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_EQ(failed[0].FPart, TGiveBackFailure::TPart::Extended);
        EXPECT_EQ(failed[0].FName, "win.security");
    }
    const TFolderAttributes got = Read(root.Get(), "dst");
    EXPECT_EQ(got.FMode, static_cast<std::uint32_t>(FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(got.FModifySec, 1400000000);
}

TEST(WinFolderAttributes, AJunctionInTheFoldersPlaceIsNeverOpened)
{
    TWinTree tree;
    ASSERT_TRUE(tree.Folder("target"));
    if (!tree.Junction("link", tree.Path("target")))
        GTEST_SKIP() << "no junctions here";
    int error = 0;
    const TFileDescriptor root = OpenFolder(tree.Root().c_str(), error);
    EXPECT_FALSE(OpenFolderAt(root.Get(), "link"));
}
