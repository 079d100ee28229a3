// SPDX-License-Identifier: MIT
// Opening a folder by its path below an open one never follows a link on the way, whichever way
// the kernel offers.
#include "tests/support/TempTree.h"

#include "platform/fs/FolderInfo.h"
#include "platform/fs/OpenBelow.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

using TOpenBelow = platform::TFileDescriptor (*)(int, const char*, int&);

// The parameter is the function under test, so both ways of opening must give the same answers to
// one table.
class OpenBelow : public testing::TestWithParam<TOpenBelow>
{
};

TEST_P(OpenBelow, OpensTheFolderAtThePathAndNoLinkOnTheWay)
{
    TTempTree tree;
    tree.Dir("a/b/c");
    tree.Dir("elsewhere/b/c");
    // This link stands at the first step of a path and lc below at the last, so both ends of the
    // way are tried.
    tree.Link("l", tree.Bytes("a"));
    tree.Link("a/lc", tree.Bytes("a/b/c"));
    tree.File("a/file");
    platform::TFileDescriptor base(::open(tree.RootBytes().c_str(), O_RDONLY | O_DIRECTORY));
    ASSERT_TRUE(base);
    struct TCase
    {
        const char* FPath;
        const char* FOpens; // the folder it must open, or null
        int FError; // a link may also say ENOTDIR, as O_NOFOLLOW | O_DIRECTORY does
    };
    // The empty path opens the base folder itself. A file at the end gives ENOTDIR, since only a
    // folder will do.
    for (const TCase& c :
         {TCase{"a/b/c", "a/b/c", 0}, TCase{"a", "a", 0}, TCase{"", "", 0},
          TCase{"l/b/c", nullptr, ELOOP}, TCase{"a/lc", nullptr, ELOOP},
          TCase{"a/missing/c", nullptr, ENOENT}, TCase{"a/file", nullptr, ENOTDIR}}) {
        SCOPED_TRACE(c.FPath);
        // Cleared for each row, so a code left by an earlier failure cannot pass for this one's.
        int error = 0;
        const platform::TFileDescriptor fd = GetParam()(base.Get(), c.FPath, error);
        // A refusal has two halves: the descriptor must be empty and the error must say why.
        if (c.FOpens == nullptr) {
            EXPECT_FALSE(fd);
            if (c.FError == ELOOP)
                EXPECT_TRUE(error == ELOOP || error == ENOTDIR) << error;
            else
                EXPECT_EQ(error, c.FError);
            continue;
        }
        ASSERT_TRUE(fd) << error;
        struct stat opened
        {
        };
        struct stat wanted
        {
        };
        ASSERT_EQ(::fstat(fd.Get(), &opened), 0);
        ASSERT_EQ(::stat((tree.RootBytes() + "/" + c.FOpens).c_str(), &wanted), 0);
        // Inode numbers tell folders of one filesystem apart, so elsewhere/b/c could not pass for
        // a/b/c despite its equal last names.
        EXPECT_EQ(opened.st_ino, wanted.st_ino);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, OpenBelow,
                         testing::Values(&platform::OpenFolderBelow,
                                         &platform::OpenFolderBelowStepByStep),
                         [](const auto& info) {
                             // The index counts the functions in the order given to Values, so a
                             // change of order there has to be matched here.
                             return std::string(info.index == 0 ? "Whole" : "StepByStep");
                         });

} // namespace
