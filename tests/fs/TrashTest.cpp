// SPDX-License-Identifier: MIT
// Files go to the Trash of their own volume by rename alone, each with the record the desktop's
// own Trash reads, and come back only to a free path.
#include "tests/support/EnvGuard.h"
#include "tests/support/MountGuard.h"
#include "tests/support/TempTree.h"

#include "platform/fs/Trash.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::TTrashEntry;
using platform::TTrashStatus;

// 2026-05-04T03:02:01 in UTC.
constexpr std::time_t KNow = 1777863721;

QByteArray Bytes(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

void EmptyFolder(const std::string& path)
{
    for (const auto& e : std::filesystem::directory_iterator(path))
        std::filesystem::remove_all(e.path());
}

std::string Uid()
{
    return std::to_string(::geteuid());
}

class Trash : public testing::Test
{
protected:
    void SetUp() override
    {
        ::tzset();
        FHomeTrash = FTree.Bytes("data/Trash"); // not there yet: the first move makes it
    }
    void TearDown() override { ::tzset(); }

    TEnvGuard FZone{"TZ", "UTC"};
    TTempTree FTree;
    std::string FHomeTrash;
};

TEST_F(Trash, AFileOnTheHomeVolumeGoesToTheHomeTrashAndComesBack)
{
    FTree.File("Album 1/Thumbs \xC3\xA9%.db", "first");
    FTree.File("Album 2/Thumbs \xC3\xA9%.db", "second");
    const std::string first = FTree.Bytes("Album 1/Thumbs \xC3\xA9%.db");
    const std::string second = FTree.Bytes("Album 2/Thumbs \xC3\xA9%.db");
    TTrashEntry a;
    TTrashEntry b;
    int error = 0;
    ASSERT_EQ(platform::MoveToTrash(first, FHomeTrash, a, error, KNow), TTrashStatus::Done)
        << std::strerror(error);
    ASSERT_EQ(platform::MoveToTrash(second, FHomeTrash, b, error, KNow), TTrashStatus::Done)
        << std::strerror(error);
    EXPECT_EQ(a.FTrash, FHomeTrash);
    EXPECT_EQ(b.FTrash, FHomeTrash);
    // The same name twice: the second gets a name of its own, and its own record.
    EXPECT_EQ(a.FName, "Thumbs \xC3\xA9%.db");
    EXPECT_NE(b.FName, a.FName);
    EXPECT_FALSE(Exists(first));
    EXPECT_EQ(Bytes(a.FilePath()), "first");
    EXPECT_EQ(Bytes(b.FilePath()), "second");
    const std::string encodedRoot = platform::TrashInfoPath(FTree.RootBytes());
    EXPECT_EQ(Bytes(a.InfoPath()),
              QByteArray::fromStdString("[Trash Info]\nPath=" + encodedRoot +
                                        "/Album%201/Thumbs%20%C3%A9%25.db\nDeletionDate="
                                        "2026-05-04T03:02:01\n"));
    struct stat st;
    ASSERT_EQ(::stat(FHomeTrash.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    EXPECT_EQ(platform::RestoreFromTrash(a, first, error), TTrashStatus::Done);
    EXPECT_EQ(Bytes(first), "first");
    EXPECT_FALSE(Exists(a.FilePath()));
    EXPECT_FALSE(Exists(a.InfoPath()));
    // A path taken on the way back: nothing is overwritten and the entry stays whole.
    FTree.File("Album 2/Thumbs \xC3\xA9%.db", "new");
    EXPECT_EQ(platform::RestoreFromTrash(b, second, error), TTrashStatus::PathTaken);
    EXPECT_EQ(Bytes(second), "new");
    EXPECT_EQ(Bytes(b.FilePath()), "second");
    EXPECT_TRUE(Exists(b.InfoPath()));
    // An entry no longer in the Trash is said so.
    ASSERT_EQ(::unlink(b.FilePath().c_str()), 0);
    EXPECT_EQ(platform::RestoreFromTrash(b, second, error), TTrashStatus::Missing);
}

TEST(TrashInfoPath, EscapesEveryByteButThePlainOnes)
{
    EXPECT_EQ(platform::TrashInfoPath("/a-b_c.d/~x!*'()/Z9"), "/a-b_c.d/~x!*'()/Z9");
    EXPECT_EQ(platform::TrashInfoPath("/a b/%/\n/\xC3\xA9/\xFF"), "/a%20b/%25/%0A/%C3%A9/%FF");
}

// A read-only Trash: the move fails, the file stays where it was and no record is left. Root
// passes over permissions, so there files/ is a read-only volume of its own (the rename then
// fails as it would across volumes).
TEST_F(Trash, AFailedMoveLeavesTheFileAndNoRecord)
{
    FTree.File("music/Thumbs.db", "kept");
    FTree.Dir("data/Trash/files");
    FTree.Dir("data/Trash/info");
    const std::string files = FHomeTrash + "/files";
    std::unique_ptr<TMountGuard> mount;
    if (::geteuid() == 0) {
        mount = std::make_unique<TMountGuard>(files);
        if (!mount->Mounted())
            GTEST_SKIP() << mount->Why();
        ASSERT_EQ(::mount(nullptr, files.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
            << std::strerror(errno);
    } else {
        ASSERT_EQ(::chmod(files.c_str(), 0500), 0);
    }
    TTrashEntry entry;
    int error = 0;
    EXPECT_EQ(platform::MoveToTrash(FTree.Bytes("music/Thumbs.db"), FHomeTrash, entry, error),
              TTrashStatus::Failed);
    EXPECT_NE(error, 0);
    EXPECT_EQ(Bytes(FTree.Bytes("music/Thumbs.db")), "kept");
    EXPECT_FALSE(Exists(FHomeTrash + "/info/Thumbs.db.trashinfo"));
    ::chmod(files.c_str(), 0700);
}

// A second volume (a tmpfs): its own Trash, Path= relative to its root, in each of the forms the
// volume may offer.
TEST_F(Trash, AFileOnAnotherVolumeGoesToThatVolumesTrash)
{
    const std::string vol = FTree.Bytes("vol");
    FTree.Dir("vol");
    TMountGuard mount(vol);
    if (!mount.Mounted())
        GTEST_SKIP() << mount.Why();
    const std::string own = vol + "/.Trash-" + Uid();
    const std::string admin = vol + "/.Trash";
    struct TCase
    {
        const char* FName;
        void (*FSetup)(const std::string& vol);
        bool FAdmin; // into .Trash/$uid rather than .Trash-$uid
    };
    const TCase cases[] = {
        {"no Trash yet: .Trash-$uid is made", [](const std::string&) {}, false},
        {"an admin's sticky .Trash",
         [](const std::string& v) {
             ASSERT_EQ(::mkdir((v + "/.Trash").c_str(), 0777), 0);
             ASSERT_EQ(::chmod((v + "/.Trash").c_str(), 01777), 0);
         },
         true},
        {"a .Trash without the sticky bit is not used",
         [](const std::string& v) { ASSERT_EQ(::mkdir((v + "/.Trash").c_str(), 0777), 0); }, false},
        {"a .Trash that is a link to a sticky folder is not used",
         [](const std::string& v) {
             ASSERT_EQ(::mkdir((v + "/sticky").c_str(), 0777), 0);
             ASSERT_EQ(::chmod((v + "/sticky").c_str(), 01777), 0);
             ASSERT_EQ(::symlink("sticky", (v + "/.Trash").c_str()), 0);
         },
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.FName);
        EmptyFolder(vol);
        c.FSetup(vol);
        FTree.File("vol/Album/._01.mp3", "resource fork");
        const std::string path = vol + "/Album/._01.mp3";
        TTrashEntry entry;
        int error = 0;
        ASSERT_EQ(platform::MoveToTrash(path, FHomeTrash, entry, error, KNow), TTrashStatus::Done)
            << std::strerror(error);
        EXPECT_EQ(entry.FTrash, c.FAdmin ? admin + "/" + Uid() : own);
        EXPECT_EQ(Bytes(entry.FilePath()), "resource fork");
        EXPECT_EQ(Bytes(entry.InfoPath()),
                  "[Trash Info]\nPath=Album/._01.mp3\nDeletionDate=2026-05-04T03:02:01\n");
        struct stat st;
        ASSERT_EQ(::lstat(entry.FTrash.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_FALSE(Exists(FHomeTrash)); // the home Trash is for the home's volume only
        EXPECT_EQ(platform::RestoreFromTrash(entry, path, error), TTrashStatus::Done);
        EXPECT_EQ(Bytes(path), "resource fork");
        EXPECT_FALSE(Exists(entry.InfoPath()));
    }

    // A link where .Trash-$uid should be: never followed, no Trash, the file stays.
    EmptyFolder(vol);
    FTree.Dir("vol/elsewhere");
    ASSERT_EQ(::symlink("elsewhere", own.c_str()), 0);
    FTree.File("vol/Album/Thumbs.db", "stays");
    TTrashEntry entry;
    int error = 0;
    EXPECT_EQ(platform::MoveToTrash(vol + "/Album/Thumbs.db", FHomeTrash, entry, error),
              TTrashStatus::NoTrash);
    EXPECT_EQ(Bytes(vol + "/Album/Thumbs.db"), "stays");
    EXPECT_FALSE(Exists(vol + "/elsewhere/files"));
}

} // namespace
