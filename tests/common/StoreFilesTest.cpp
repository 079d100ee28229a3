// SPDX-License-Identifier: MIT
// The store files under hostile conditions: a full disk, something other than a file at a
// store's path, and values that a store file could not give back. Whatever happens, the old file
// stays as it was and the caller hears of the failure.
#include "common/AppFrame_New.h"
#include "common/ExclusionStore.h"
#include "common/ExtIniFiles.h"
#include "common/IniFile.h"
#include "common/PLanguage.h"
#include "common/RestoreStore.h"
#include "common/StoreError.h"

#include "tests/support/ConfigHome.h"
#include "tests/support/MountGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <ostream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QDateTime KAfternoon(QDate(2026, 12, 20), QTime(14, 5, 9));

bool Throws(const std::function<void()>& action)
{
    try {
        action();
    } catch (const TStoreError&) {
        return true;
    }
    return false;
}

// ---- A full disk

struct TFullDiskCase
{
    const char* Name;
    const char* File;
    QByteArray Old;
    // Changes the store; true when it reports that the change is on disk.
    std::function<bool(const TAppFrame&)> Change;
};

void PrintTo(const TFullDiskCase& c, std::ostream* os)
{
    *os << c.Name;
}

class FullDisk : public testing::TestWithParam<TFullDiskCase>
{
};

TEST_P(FullDisk, ASmallWriteFailsAndTheOldFileStaysByteForByte)
{
    const TFullDiskCase& c = GetParam();
    TConfigHome home;
    const TAppFrame frame;
    ASSERT_FALSE(frame.StoreFilePath(u"x"_s).isEmpty()); // makes the data folder
    TMountGuard mount(QFile::encodeName(home.DataFolder()).toStdString(), "64k");
    if (!mount.Mounted())
        GTEST_SKIP() << mount.Why();
    const QString path = home.DataFolder() + u'/' + QLatin1String(c.File);
    PutFile(path, c.Old);
    ASSERT_TRUE(mount.FillUp()) << mount.Why();

    EXPECT_FALSE(c.Change(frame));
    EXPECT_EQ(FileBytes(path), c.Old);
    // No half-written temporary file is left beside it (the empty lock file stays, by design).
    QStringList left =
        QDir(home.DataFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.removeAll(QLatin1String(c.File) + u".lock"_s);
    EXPECT_EQ(left, (QStringList{u".filler"_s, QLatin1String(c.File)}));

    // With room again, the same change goes through: the disk was the only reason.
    ASSERT_TRUE(QFile::remove(home.DataFolder() + u"/.filler"_s));
    EXPECT_TRUE(c.Change(frame));
    EXPECT_NE(FileBytes(path), c.Old);
}

QByteArray SmallRestoreFile()
{
    QByteArray bytes;
    for (int point = 0; point < 3; ++point) {
        bytes += "[20.12.2026 14:0" + QByteArray::number(point) + ":00]\r\n";
        for (int i = 0; i < 4; ++i)
            bytes += "F" + QByteArray::number(i) + "=/home/user/old/folder" +
                     QByteArray::number(i) + "\r\n";
        bytes += "\r\n";
    }
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Stores, FullDisk,
    testing::Values(
        TFullDiskCase{
            "RestorePoint", "Restore.ini", SmallRestoreFile(),
            [](const TAppFrame& frame) {
                return RecordRestorePoint(frame, {{u"A"_s, 0, u"/home/user/A"_s}}, KAfternoon);
            }},
        TFullDiskCase{
            "EraseOfAPoint", "Restore.ini", SmallRestoreFile(),
            [](const TAppFrame& frame) {
                return TIniFile(RestoreFilePath(frame)).EraseSection(u"20.12.2026 14:01:00"_s);
            }},
        TFullDiskCase{"ExclusionList", "Exclusion.ini", "/home/user/keep\r\n\r\n/srv/old\r\n",
                      [](const TAppFrame& frame) {
                          return !Throws([&] {
                              SaveExclusionList(frame, {u"/home/user/keep"_s, u"/new"_s});
                          });
                      }}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- Something other than a file at a store's path

enum class EOddFile
{
    Fifo,
    Folder,
    ZeroDevice,
    LinkToZeroDevice,
    OverTheSizeLimit,
};

std::string Name(EOddFile kind)
{
    switch (kind) {
    case EOddFile::Fifo:
        return "Fifo";
    case EOddFile::Folder:
        return "Folder";
    case EOddFile::ZeroDevice:
        return "ZeroDevice";
    case EOddFile::LinkToZeroDevice:
        return "LinkToZeroDevice";
    case EOddFile::OverTheSizeLimit:
        return "OverTheSizeLimit";
    }
    return "?";
}

void PrintTo(EOddFile kind, std::ostream* os)
{
    *os << Name(kind);
}

// Makes the odd file at `path`; the reason when it cannot be made here.
std::string MakeOddFile(EOddFile kind, const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    const QByteArray device = bytes + ".zero";
    const auto zero = [&] {
        return ::mknod(device.constData(), S_IFCHR | 0600, makedev(1, 5)) == 0;
    };
    switch (kind) {
    case EOddFile::Fifo:
        return ::mkfifo(bytes.constData(), 0600) == 0 ? "" : "mkfifo failed";
    case EOddFile::Folder:
        return QDir().mkpath(path) ? "" : "mkdir failed";
    case EOddFile::ZeroDevice:
        return ::mknod(bytes.constData(), S_IFCHR | 0600, makedev(1, 5)) == 0
                   ? ""
                   : "making a device needs root";
    case EOddFile::LinkToZeroDevice:
        if (!zero())
            return "making a device needs root";
        return ::symlink(device.constData(), bytes.constData()) == 0 ? "" : "symlink failed";
    case EOddFile::OverTheSizeLimit: {
        // Sparse: the size without the disk space.
        const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const bool made = fd >= 0 && ::ftruncate(fd, 64 * 1024 * 1024 + 1) == 0;
        if (fd >= 0)
            ::close(fd);
        return made ? "" : "truncate failed";
    }
    }
    return "?";
}

// What stands at a path, to see that nothing replaced it.
std::string Identity(const QString& path)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return "missing";
    return std::to_string(st.st_mode) + " " + std::to_string(st.st_ino) + " " +
           std::to_string(st.st_size);
}

// A reader stuck in the open of a FIFO is let go (it then reads an empty file), so that a
// reader that would hang fails the test instead of stopping it.
class TFifoRelease
{
public:
    explicit TFifoRelease(const QString& path) : FPath(QFile::encodeName(path))
    {
        FThread = std::thread([this] {
            while (!FStop) {
                const int fd = ::open(FPath.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    ++FReleased;
                    ::close(fd);
                }
                ::usleep(20000);
            }
        });
    }
    ~TFifoRelease()
    {
        FStop = true;
        FThread.join();
    }
    int Released() const { return FReleased; }

private:
    QByteArray FPath;
    std::atomic<bool> FStop{false};
    std::atomic<int> FReleased{0};
    std::thread FThread;
};

class OddStoreFile : public testing::TestWithParam<EOddFile>
{
};

TEST_P(OddStoreFile, IsUnreadableAndNeverReplaced)
{
    TConfigHome home;
    const TAppFrame frame;
    const QString restore = RestoreFilePath(frame);
    const QString exclusion = ExclusionFilePath(frame);
    const QString mainIni = home.SuiteFolder() + u"/Main.ini"_s;
    const QString language = home.Path() + u"/German.lng"_s;
    for (const QString& path : {restore, exclusion, mainIni, language}) {
        const std::string why = MakeOddFile(GetParam(), path);
        if (!why.empty())
            GTEST_SKIP() << why;
    }
    const std::vector<std::string> before{Identity(restore), Identity(exclusion), Identity(mainIni),
                                          Identity(language)};
    std::vector<std::unique_ptr<TFifoRelease>> releases;
    if (GetParam() == EOddFile::Fifo) {
        for (const QString& path : {restore, exclusion, mainIni, language})
            releases.push_back(std::make_unique<TFifoRelease>(path));
    }

    // Restore.ini: no point is recorded, none is listed, none can be erased.
    EXPECT_FALSE(RecordRestorePoint(frame, {{u"A"_s, 0, u"/a"_s}}, KAfternoon));
    QStringList sections{u"stale"_s};
    TIniFile(restore).ReadSections(sections);
    EXPECT_TRUE(sections.isEmpty());
    EXPECT_FALSE(TIniFile(restore).EraseSection(u"20.12.2026"_s));
    // Exclusion.ini: loading and saving both report the file.
    QStringList list{u"/kept"_s};
    EXPECT_TRUE(Throws([&] { LoadExclusionList(frame, list); }));
    EXPECT_EQ(list, QStringList{u"/kept"_s});
    EXPECT_TRUE(Throws([&] { SaveExclusionList(frame, {u"/new"_s}); }));
    // Main.ini and a language file read as empty: the defaults hold.
    EXPECT_EQ(ReadSuiteLanguage(), u"English"_s);
    TExtIniFile ini;
    EXPECT_FALSE(ini.LoadFromFile(language));

    const std::vector<std::string> after{Identity(restore), Identity(exclusion), Identity(mainIni),
                                         Identity(language)};
    EXPECT_EQ(after, before);
    for (const auto& release : releases)
        EXPECT_EQ(release->Released(), 0) << "a reader opened the FIFO";
}

INSTANTIATE_TEST_SUITE_P(Kinds, OddStoreFile,
                         testing::Values(EOddFile::Fifo, EOddFile::Folder, EOddFile::ZeroDevice,
                                         EOddFile::LinkToZeroDevice, EOddFile::OverTheSizeLimit),
                         [](const auto& info) { return Name(info.param); });

// ---- Values a store file could not give back

TEST(StoreValues, AValueThatWouldNotReadBackIsRefusedAndTheFileKept)
{
    const struct
    {
        const char* Name;
        QString Path;
        bool RestoreTakes;   // Restore.ini values lose their outer blanks
        bool ExclusionTakes; // Exclusion.ini lines keep them
    } cases[] = {
        {"plain", u"/home/user/a b"_s, true, true},
        {"non-ASCII", u"/home/user/\u00c4rger \u6587"_s, true, true},
        {"line feed", u"/home/user/a\nb"_s, false, false},
        {"carriage return", u"/home/user/a\rb"_s, false, false},
        {"tab", u"/home/user/a\tb"_s, false, false},
        {"C1 control", u"/home/user/a\u0085b"_s, false, false},
        {"delete", u"/home/user/a\u007fb"_s, false, false},
        {"lone surrogate", u"/home/user/a"_s + QChar(0xD800) + u"b"_s, false, false},
        {"trailing blank", u"/home/user/trail "_s, false, true},
        {"leading blank", u" /home/user/lead"_s, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TConfigHome home;
        const TAppFrame frame;
        const QByteArray oldRestore = "[20.12.2026]\r\nA0=/old\r\n\r\n";
        const QByteArray oldExclusion = "/old\r\n";
        PutFile(RestoreFilePath(frame), oldRestore);
        PutFile(ExclusionFilePath(frame), oldExclusion);

        EXPECT_EQ(
            RecordRestorePoint(frame, {{u"B"_s, 0, u"/fine"_s}, {u"A"_s, 1, c.Path}}, KAfternoon),
            c.RestoreTakes);
        if (c.RestoreTakes)
            EXPECT_EQ(RestorePointPaths(RestoreFilePath(frame)).value(1),
                      (QStringList{u"/fine"_s, c.Path}));
        else
            EXPECT_EQ(FileBytes(RestoreFilePath(frame)), oldRestore);

        EXPECT_EQ(!Throws([&] {
            SaveExclusionList(frame, {u"/fine"_s, c.Path});
        }),
                  c.ExclusionTakes);
        if (c.ExclusionTakes) {
            QStringList list;
            LoadExclusionList(frame, list);
            EXPECT_EQ(list, (QStringList{u"/fine"_s, c.Path}));
        } else {
            EXPECT_EQ(FileBytes(ExclusionFilePath(frame)), oldExclusion);
        }
    }
}

} // namespace
