// SPDX-License-Identifier: MIT
// The removal and re-creation jobs, run by the real worker on real temporary trees.
#include "tests/support/MountGuard.h"
#include "tests/support/TempTree.h"
#include "tests/support/WorkerHarness.h"

#include "platform/fs/FileDescriptor.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using TSetup = std::function<void(TTempTree&)>;
using TNames = std::vector<std::string>;

QString Q(const std::string& s)
{
    return QFile::decodeName(QByteArray::fromStdString(s));
}

// The absolute forms of tree-relative paths, as the windows put them in the job lists.
QStringList Absolute(const TTempTree& tree, const TNames& relative, bool slash)
{
    QStringList out;
    for (const std::string& r : relative)
        out.append(tree.Path(Q(r)) + (slash ? u"/"_s : QString()));
    return out;
}

void MakeFifo(TTempTree& tree, const std::string& relative)
{
    const std::string path = tree.Bytes(relative);
    tree.Dir(relative.substr(0, relative.rfind('/')));
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path << ": " << std::strerror(errno);
}

ino_t InodeOf(const TTempTree& tree, const std::string& relative)
{
    struct stat st;
    return ::lstat(tree.Bytes(relative).c_str(), &st) == 0 ? st.st_ino : 0;
}

// Whether `path` is listed as a mount point of this process.
bool IsMountPoint(const std::string& path)
{
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        fields >> id >> parent >> device >> root >> point;
        if (point == path)
            return true;
    }
    return false;
}

// Mounts a small tmpfs, or binds a folder, on `target` for the life of the object; unmounts
// even when the test fails half-way.
class TLocalMount
{
public:
    static TLocalMount Tmpfs(const std::string& target)
    {
        const int result = ::mount("tmpfs", target.c_str(), "tmpfs", 0, "size=1m");
        return TLocalMount(target, result == 0 ? 0 : errno);
    }
    static TLocalMount Bind(const std::string& source, const std::string& target)
    {
        const int result = ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr);
        return TLocalMount(target, result == 0 ? 0 : errno);
    }

    TLocalMount(const TLocalMount&) = delete;
    TLocalMount& operator=(const TLocalMount&) = delete;
    ~TLocalMount()
    {
        if (FMounted && ::umount2(FTarget.c_str(), 0) != 0)
            ::umount2(FTarget.c_str(), MNT_DETACH); // something still holds it open
    }

    bool Mounted() const { return FMounted; }
    const std::string& Why() const { return FWhy; }

private:
    TLocalMount(const std::string& target, int error)
        : FTarget(target), FWhy(error == 0 ? std::string() : std::strerror(error)),
          FMounted(error == 0)
    {
    }

    std::string FTarget;
    std::string FWhy;
    bool FMounted = false;
};

// Names a (case, trailing slash) parameter of the table tests.
struct TCaseName
{
    template <class TInfo> std::string operator()(const TInfo& info) const
    {
        return std::string(std::get<0>(info.param).FName) +
               (std::get<1>(info.param) ? "_TrailingSlash" : "_NoSlash");
    }
};

// ---------------------------------------------------------------------------------------------
// Removal on trees of one shape each: what goes, what stays, what is reported.

struct TRemovalCase
{
    const char* FName;
    TSetup FSetup;
    TNames FEntries;
    TNames FGone;
    TNames FKept;   // files, links and fifos included: the job must never touch them
    TNames FFailed; // entries expected in FDeleteFailed, in list order
};

void PrintTo(const TRemovalCase& c, std::ostream* os)
{
    *os << c.FName;
}

class RemovalCases : public testing::TestWithParam<std::tuple<TRemovalCase, bool>>
{
};

TEST_P(RemovalCases, RemovesOnlyEmptyFoldersAndReportsWhatStays)
{
    const auto& [c, slash] = GetParam();
    TTempTree tree;
    c.FSetup(tree);
    TWorkerHarness h;
    ASSERT_TRUE(h.Delete(Absolute(tree, c.FEntries, slash)));

    for (const std::string& gone : c.FGone)
        EXPECT_FALSE(tree.Exists(gone)) << gone;
    for (const std::string& kept : c.FKept)
        EXPECT_TRUE(tree.Exists(kept)) << kept;
    EXPECT_EQ(h.GivenThatStayed(), Absolute(tree, c.FFailed, slash));
    const auto count = static_cast<std::int32_t>(h.Worker().FDeleteList.size());
    EXPECT_EQ(h.Worker().FProgressPos.load(), count);
    EXPECT_EQ(h.Worker().FProgressMax.load(), count);
}

const TRemovalCase KRemovalCases[] = {
    {"AFileKeepsItsFolderAndEveryFolderAbove",
     [](TTempTree& t) {
         t.Dir("A/B");
         t.File("A/C/f", "data");
     },
     {"A"},
     {"A/B"},
     {"A", "A/C", "A/C/f"},
     {"A"}},
    {"AWhollyEmptyTreeGoesEntirely",
     [](TTempTree& t) {
         t.Dir("A/B/C");
         t.Dir("A/D");
     },
     {"A"},
     {"A"},
     {},
     {}},
    {"AMissingEntryChangesNothing",
     [](TTempTree& t) { t.Dir("Other/E"); },
     {"Gone"},
     {},
     {"Other", "Other/E"},
     {}},
    {"OnlyEntriesThatStayAreReported",
     [](TTempTree& t) {
         t.Dir("A/E");
         t.File("B/f");
         t.Dir("C");
     },
     {"A", "B", "C"},
     {"A", "C"},
     {"B", "B/f"},
     {"B"}},
    {"ChildThenParent", [](TTempTree& t) { t.Dir("A/B/C"); }, {"A/B", "A"}, {"A"}, {}, {}},
    {"ParentThenChild", [](TTempTree& t) { t.Dir("A/B/C"); }, {"A", "A/B"}, {"A"}, {}, {}},
    {"HiddenFoldersAreEnteredAndRemoved",
     [](TTempTree& t) {
         t.Dir("A/.h/.i");
         t.Dir("A/.j");
     },
     {"A"},
     {"A"},
     {},
     {}},
    {"AHiddenFileIsContent",
     [](TTempTree& t) {
         t.File("A/.h/.keep");
         t.Dir("A/E");
     },
     {"A"},
     {"A/E"},
     {"A", "A/.h", "A/.h/.keep"},
     {"A"}},
    {"ALinkToAnOutsideFolderIsNeverEntered",
     [](TTempTree& t) {
         t.Dir("Outside/Inner");
         t.Link("A/L", t.Bytes("Outside"));
         t.Dir("A/E");
     },
     {"A"},
     {"A/E"},
     {"A", "A/L", "Outside", "Outside/Inner"},
     {"A"}},
    {"AnEntryThatIsALinkRemovesNothing",
     [](TTempTree& t) {
         t.Dir("Real/B/C");
         t.Link("L", t.Bytes("Real"));
     },
     {"L"},
     {},
     {"L", "Real", "Real/B", "Real/B/C"},
     {"L"}},
    {"ALinkCycleInsideEnds",
     [](TTempTree& t) {
         t.Link("A/B/up", t.Bytes("A"));
         t.Link("A/B/self", ".");
         t.Dir("A/C/D");
     },
     {"A"},
     {"A/C"},
     {"A", "A/B", "A/B/up", "A/B/self"},
     {"A"}},
    {"ADanglingLinkIsContent",
     [](TTempTree& t) {
         t.Link("A/B/dangling", t.Bytes("nowhere"));
         t.Dir("A/E");
     },
     {"A"},
     {"A/E"},
     {"A", "A/B", "A/B/dangling"},
     {"A"}},
    {"AFifoIsContent",
     [](TTempTree& t) {
         MakeFifo(t, "A/B/pipe");
         t.Dir("A/E");
     },
     {"A"},
     {"A/E"},
     {"A", "A/B", "A/B/pipe"},
     {"A"}},
};

INSTANTIATE_TEST_SUITE_P(Trees, RemovalCases,
                         testing::Combine(testing::ValuesIn(KRemovalCases), testing::Bool()),
                         TCaseName());

TEST(Removal, AnEmptyListEndsAtOnceAndReportsNothing)
{
    TTempTree tree;
    tree.File("A/f");
    TWorkerHarness h;
    // A job with something to report first, so a stale report would show.
    ASSERT_TRUE(h.Delete({tree.Path(u"A"_s)}));
    ASSERT_EQ(h.GivenThatStayed(), QStringList{tree.Path(u"A"_s)});

    ASSERT_TRUE(h.Delete({}));
    EXPECT_TRUE(h.Worker().FDeleteFailed.isEmpty());
    EXPECT_EQ(h.Worker().FProgressMax.load(), 0);
    EXPECT_EQ(h.Worker().FProgressPos.load(), 0);
    EXPECT_TRUE(tree.Exists("A/f"));
}

// The window removes what the scan found; by then a folder may have gained a file.
class RemovalAfterScan : public testing::TestWithParam<bool>
{
};

TEST_P(RemovalAfterScan, AFileAddedSinceTheScanKeepsItsFoldersAndSiblingsStillGo)
{
    const bool wholeList = GetParam();
    TTempTree tree;
    tree.Dir("A/B/C/D");
    tree.Dir("A/B/E");
    tree.Dir("A/F/G");
    TWorkerHarness h;
    ASSERT_TRUE(h.Scan({tree.Path(u"A/"_s)}));
    QStringList found = h.Found();
    ASSERT_TRUE(found.contains(tree.Path(u"A/"_s))) << found.join(u' ').toStdString();
    ASSERT_TRUE(found.contains(tree.Path(u"A/B/C/D/"_s)));

    tree.File("A/B/C/D/late.txt", "new");
    ASSERT_TRUE(wholeList ? h.Delete(found, IdsOfFound(h.Worker().FFound))
                          : h.Delete({tree.Path(u"A/"_s)}));

    EXPECT_TRUE(tree.Exists("A/B/C/D/late.txt"));
    for (const char* kept : {"A/B/C/D", "A/B/C", "A/B", "A"})
        EXPECT_TRUE(tree.IsFolder(kept)) << kept;
    for (const char* gone : {"A/B/E", "A/F"})
        EXPECT_FALSE(tree.Exists(gone)) << gone;

    const QStringList stays = Absolute(tree, {"A/B/C/D", "A/B/C", "A/B", "A"}, true);
    QStringList expectedFailed;
    for (const QString& entry : wholeList ? found : QStringList{tree.Path(u"A/"_s)})
        if (stays.contains(entry))
            expectedFailed.append(entry);
    EXPECT_EQ(h.GivenThatStayed(), expectedFailed);
}

INSTANTIATE_TEST_SUITE_P(Lists, RemovalAfterScan, testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "EveryFoundFolder" : "TheTopFolderOnly");
});

// ---------------------------------------------------------------------------------------------
// Another filesystem inside the tree, or as the entry itself.

enum class TMountKind
{
    Tmpfs, // another device
    Bind,  // the same device, only the mount tells it apart
};

void PrintTo(TMountKind kind, std::ostream* os)
{
    *os << (kind == TMountKind::Tmpfs ? "tmpfs" : "bind");
}

class RemovalAcrossMounts : public testing::TestWithParam<std::tuple<TMountKind, bool>>
{
};

TEST_P(RemovalAcrossMounts, AMountedFolderIsNeverEnteredAndKeepsItsParents)
{
    const auto [kind, entryIsMount] = GetParam();
    if (!RunningAsRoot())
        GTEST_SKIP() << "mounting a filesystem needs root";
    TTempTree tree;
    tree.Dir("A/E");
    tree.Dir("A/M");
    tree.Dir("Outside/Inner");
    TLocalMount mount = kind == TMountKind::Tmpfs
                            ? TLocalMount::Tmpfs(tree.Bytes("A/M"))
                            : TLocalMount::Bind(tree.Bytes("Outside"), tree.Bytes("A/M"));
    if (!mount.Mounted())
        GTEST_SKIP() << "cannot mount here: " << mount.Why();
    if (kind == TMountKind::Tmpfs)
        tree.Dir("A/M/Inner");

    TWorkerHarness h;
    ASSERT_TRUE(h.Delete({tree.Path(entryIsMount ? u"A/M"_s : u"A"_s)}));

    EXPECT_TRUE(tree.IsFolder("A/M/Inner")) << "the walk went into the mounted folder";
    EXPECT_TRUE(tree.IsFolder("A/M"));
    EXPECT_TRUE(tree.IsFolder("A"));
    EXPECT_TRUE(IsMountPoint(tree.Bytes("A/M")));
    EXPECT_EQ(tree.IsFolder("A/E"), entryIsMount) << "the rest of the tree is still cleaned";
    EXPECT_EQ(h.GivenThatStayed(), QStringList{tree.Path(entryIsMount ? u"A/M"_s : u"A"_s)});
}

INSTANTIATE_TEST_SUITE_P(
    Mounts, RemovalAcrossMounts,
    testing::Combine(testing::Values(TMountKind::Tmpfs, TMountKind::Bind), testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param) == TMountKind::Tmpfs ? "Tmpfs" : "Bind") +
               (std::get<1>(info.param) ? "_EntryIsTheMount" : "_MountInsideTheEntry");
    });

// ---------------------------------------------------------------------------------------------
// Identity: the removal acts only on the folders the scan found, wherever their paths now lead.

struct TIdentityCase
{
    const char* FName;
    TNames FScanned; // built before the scan; the entries are all of them
    std::function<void(TTempTree&)> FAfterScan;
    TNames FKept;   // must still be folders afterwards
    TNames FFailed; // entries reported as not deleted, in list order
};

void PrintTo(const TIdentityCase& c, std::ostream* os)
{
    *os << c.FName;
}

class RemovalIdentity : public testing::TestWithParam<TIdentityCase>
{
};

TEST_P(RemovalIdentity, OnlyTheScannedFoldersAreRemoved)
{
    const TIdentityCase& c = GetParam();
    TTempTree tree;
    for (const std::string& dir : c.FScanned)
        tree.Dir(dir);
    tree.Dir("Outside/A/B");
    const QStringList entries = Absolute(tree, c.FScanned, false);
    const std::vector<platform::TFolderId> ids = IdsOf(entries);
    c.FAfterScan(tree);

    TWorkerHarness h;
    ASSERT_TRUE(h.Delete(entries, ids));
    for (const std::string& kept : c.FKept)
        EXPECT_TRUE(tree.IsFolder(kept)) << kept;
    EXPECT_TRUE(tree.IsFolder("Outside/A/B"));
    EXPECT_EQ(h.Worker().FDeleteFailed, Absolute(tree, c.FFailed, false));
}

void Rename(TTempTree& t, const char* from, const char* to)
{
    ASSERT_EQ(::rename(t.Bytes(from).c_str(), t.Bytes(to).c_str()), 0) << std::strerror(errno);
}

const TIdentityCase KIdentityCases[] = {
    {"AParentSwappedForALink",
     {"P/A/B"},
     [](TTempTree& t) {
         Rename(t, "P", "Moved");
         t.Link("P", t.Bytes("Outside"));
     },
     {"Moved/A/B"},
     {"P/A/B"}}, // its path now leads outside, where a folder is
    {"AnEntrySwappedForALink",
     {"P/A"},
     [](TTempTree& t) {
         Rename(t, "P/A", "Moved");
         t.Link("P/A", t.Bytes("Outside/A"));
     },
     {"P", "Moved"},
     {"P/A"}},
    {"AnEntryReplacedByAnotherFolder",
     {"P/A"},
     [](TTempTree& t) {
         Rename(t, "P/A", "Moved");
         t.Dir("P/A");
     },
     {"P", "P/A", "Moved"},
     {"P/A"}},
    {"AFolderBelowAnEntryReplacedByAnotherFolder",
     {"T", "T/N", "T/M"},
     [](TTempTree& t) {
         Rename(t, "T/N", "Moved");
         t.Dir("T/N");
     },
     {"T", "T/N", "Moved"},
     {"T", "T/N"}},
};

INSTANTIATE_TEST_SUITE_P(Swaps, RemovalIdentity, testing::ValuesIn(KIdentityCases),
                         [](const auto& info) { return std::string(info.param.FName); });

TEST(Removal, AnEntryWithoutARecordedIdStays)
{
    TTempTree tree;
    tree.Dir("A");
    tree.Dir("B");
    const QStringList entries = {tree.Path(u"A"_s), tree.Path(u"B"_s)};
    TWorkerHarness h;
    ASSERT_TRUE(h.Delete(entries, {IdOf(entries[0])}));
    EXPECT_FALSE(tree.Exists("A"));
    EXPECT_TRUE(tree.IsFolder("B"));
    EXPECT_EQ(h.Worker().FDeleteFailed, QStringList{entries[1]});
}

// A second thread swaps the parent of every entry for a link to an outside tree of the same
// shape, over and over, while the removal runs: whatever it meets, nothing outside goes.
TEST(Removal, AParentSwappedBackAndForthDuringTheRemovalNeverLeadsOutside)
{
    constexpr int KEntries = 1000;
    TTempTree tree;
    TNames names;
    for (int i = 0; i < KEntries; ++i) {
        names.push_back("P/E" + std::to_string(i));
        tree.Dir(names.back() + "/x");
        tree.Dir("Outside/E" + std::to_string(i) + "/x");
    }
    const QStringList entries = Absolute(tree, names, false);
    const std::vector<platform::TFolderId> ids = IdsOf(entries);
    tree.Link("L", tree.Bytes("Outside"));

    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0};
    std::thread swapper([&] {
        const std::string p = tree.Bytes("P");
        const std::string l = tree.Bytes("L");
        while (!stop) {
            if (::renameat2(AT_FDCWD, p.c_str(), AT_FDCWD, l.c_str(), RENAME_EXCHANGE) == 0)
                ++swaps;
        }
    });
    TWorkerHarness h;
    const bool done = h.Delete(entries, ids);
    stop = true;
    swapper.join();
    ASSERT_TRUE(done);
    EXPECT_GT(swaps.load(), 0);

    // Put the real folder back under its own name, whichever way the last swap left it.
    struct stat st;
    if (::lstat(tree.Bytes("P").c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        ASSERT_EQ(::renameat2(AT_FDCWD, tree.Bytes("P").c_str(), AT_FDCWD, tree.Bytes("L").c_str(),
                              RENAME_EXCHANGE),
                  0);
    }
    for (int i = 0; i < KEntries; ++i)
        ASSERT_TRUE(tree.IsFolder("Outside/E" + std::to_string(i) + "/x")) << i;
    QStringList stayed;
    for (int i = 0; i < KEntries; ++i)
        if (tree.Exists(names[static_cast<std::size_t>(i)]))
            stayed.append(entries[i]);
    // Every entry the job reports as removed is gone from the real tree.
    for (const QString& entry : stayed)
        EXPECT_TRUE(h.Worker().FDeleteFailed.contains(entry)) << entry.toStdString();
}

// A filesystem mounted over a parent after the scan hides the scanned folders; the removal
// must not take the ones that look alike on the mounted filesystem, nor go round the mount.
TEST(Removal, AFilesystemMountedOverAParentIsNotEntered)
{
    if (!RunningAsRoot())
        GTEST_SKIP() << "mounting a filesystem needs root";
    TTempTree tree;
    tree.Dir("P/A/B");
    const QStringList entries = Absolute(tree, {"P/A", "P/A/B"}, false);
    const std::vector<platform::TFolderId> ids = IdsOf(entries);
    {
        TMountGuard mount(tree.Bytes("P"));
        if (!mount.Mounted())
            GTEST_SKIP() << "cannot mount here: " << mount.Why();
        tree.Dir("P/A/B");
        TWorkerHarness h;
        ASSERT_TRUE(h.Delete(entries, ids));
        EXPECT_TRUE(tree.IsFolder("P/A/B")) << "a folder on the mounted filesystem went";
        EXPECT_EQ(h.Worker().FDeleteFailed, entries);
    }
    EXPECT_TRUE(tree.IsFolder("P/A/B")) << "a scanned folder under the mount went";
}

// The window hands the removal each ticked folder followed by the empty folders found below it.
TEST(Removal, AnEntryWithItsFoldersBelowReportsEachOneThatStays)
{
    TTempTree tree;
    TNames names = {"Photos/2020"};
    for (int m = 1; m <= 12; ++m)
        names.push_back("Photos/2020/" + std::string(m < 10 ? "0" : "") + std::to_string(m));
    for (const std::string& n : names)
        tree.Dir(n);
    const QStringList entries = Absolute(tree, names, true);
    const std::vector<platform::TFolderId> ids = IdsOf(entries);
    tree.File("Photos/2020/07/late.jpg");

    TWorkerHarness h;
    ASSERT_TRUE(h.Delete(entries, ids));
    EXPECT_TRUE(tree.IsFolder("Photos/2020/07"));
    EXPECT_FALSE(tree.Exists("Photos/2020/06"));
    EXPECT_EQ(h.Worker().FDeleteFailed, Absolute(tree, {"Photos/2020", "Photos/2020/07"}, true));
    EXPECT_EQ(h.Worker().FProgressPos.load(), 13);
}

// ---------------------------------------------------------------------------------------------
// Deep trees, built and checked one level at a time so they may reach past PATH_MAX.

struct TDeepCase
{
    const char* FName;
    std::size_t FNameLength;
    int FDepth;
    bool FFileAtBottom;
};

void PrintTo(const TDeepCase& c, std::ostream* os)
{
    *os << c.FName;
}

platform::TFileDescriptor OpenFolderAt(int parentFd, const std::string& name)
{
    return platform::TFileDescriptor(
        ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

void MakeChain(const std::string& top, const std::string& name, int depth, bool fileAtBottom)
{
    ASSERT_EQ(::mkdir(top.c_str(), 0755), 0) << std::strerror(errno);
    platform::TFileDescriptor fd = OpenFolderAt(AT_FDCWD, top);
    ASSERT_TRUE(fd);
    for (int i = 0; i < depth; ++i) {
        ASSERT_EQ(::mkdirat(fd.Get(), name.c_str(), 0755), 0) << i << ": " << std::strerror(errno);
        fd = OpenFolderAt(fd.Get(), name);
        ASSERT_TRUE(fd) << i;
    }
    if (fileAtBottom) {
        platform::TFileDescriptor file(
            ::openat(fd.Get(), "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        ASSERT_TRUE(file);
    }
}

// How many levels of `name` are below `top`, and whether the deepest holds the file.
std::pair<int, bool> MeasureChain(const std::string& top, const std::string& name)
{
    platform::TFileDescriptor fd = OpenFolderAt(AT_FDCWD, top);
    if (!fd)
        return {-1, false};
    int depth = 0;
    for (;;) {
        platform::TFileDescriptor next = OpenFolderAt(fd.Get(), name);
        if (!next)
            break;
        fd = std::move(next);
        ++depth;
    }
    struct stat st;
    return {depth, ::fstatat(fd.Get(), "f", &st, AT_SYMLINK_NOFOLLOW) == 0};
}

// The temporary folder's own removal goes by full paths and stops at PATH_MAX.
class TDeepCleanup
{
public:
    explicit TDeepCleanup(std::string path) : FPath(std::move(path)) {}
    TDeepCleanup(const TDeepCleanup&) = delete;
    TDeepCleanup& operator=(const TDeepCleanup&) = delete;
    ~TDeepCleanup()
    {
        const std::string command = "rm -rf -- '" + FPath + "'";
        if (std::system(command.c_str()) != 0)
            ADD_FAILURE() << "could not clean up " << FPath;
    }

private:
    std::string FPath;
};

class RemovalDeep : public testing::TestWithParam<TDeepCase>
{
};

TEST_P(RemovalDeep, ADeepTreeIsWalkedToTheBottom)
{
    const TDeepCase& c = GetParam();
    TTempTree tree;
    const std::string top = tree.Bytes("Top");
    const std::string name(c.FNameLength, 'n');
    TDeepCleanup cleanup(top);
    MakeChain(top, name, c.FDepth, c.FFileAtBottom);
    if (HasFatalFailure())
        return;

    // Every level as the scan lists it, each with its id, read one level at a time.
    QStringList entries{tree.Path(u"Top"_s)};
    std::vector<platform::TFolderId> ids{IdOf(entries[0])};
    {
        platform::TFileDescriptor fd = OpenFolderAt(AT_FDCWD, top);
        for (int i = 0; i < c.FDepth; ++i) {
            fd = OpenFolderAt(fd.Get(), name);
            struct stat st;
            ASSERT_EQ(::fstat(fd.Get(), &st), 0);
            entries.append(entries.back() + u'/' + Q(name));
            ids.push_back({static_cast<std::uint64_t>(st.st_dev), st.st_ino});
        }
    }
    TWorkerHarness h;
    ASSERT_TRUE(h.Delete(entries, ids));

    if (c.FFileAtBottom) {
        EXPECT_EQ(MeasureChain(top, name), std::make_pair(c.FDepth, true));
        ASSERT_FALSE(h.Worker().FDeleteFailed.isEmpty());
        EXPECT_EQ(h.Worker().FDeleteFailed.front(), tree.Path(u"Top"_s));
    } else {
        EXPECT_FALSE(tree.Exists("Top")) << "levels left: " << MeasureChain(top, name).first;
        EXPECT_TRUE(h.Worker().FDeleteFailed.isEmpty());
    }
}

// 300 levels of 40 bytes reach about 12 KiB, three times PATH_MAX.
INSTANTIATE_TEST_SUITE_P(Chains, RemovalDeep,
                         testing::Values(TDeepCase{"ShortNames", 1, 300, false},
                                         TDeepCase{"PastPathMax", 40, 300, false},
                                         TDeepCase{"PastPathMaxWithAFileAtTheBottom", 40, 300,
                                                   true}),
                         [](const auto& info) { return std::string(info.param.FName); });

// ---------------------------------------------------------------------------------------------
// Stopping a removal.

// A stop reaches the removal between any two folders, also inside one ticked tree: what went
// is exactly what the counter shows, and every folder still there is reported as not reached.
TEST(Removal, StopTakesEffectBetweenAnyTwoFoldersEvenInsideOneTree)
{
    constexpr int KWide = 30;
    constexpr int KDeep = 6;
    constexpr int KStopAt = 50;
    TTempTree tree;
    TNames listed{"Top"};
    for (int i = 0; i < KWide; ++i) {
        const std::string a = "Top/a" + std::to_string(i);
        listed.push_back(a);
        for (int j = 0; j < KDeep; ++j) {
            tree.Dir(a + "/b" + std::to_string(j));
            listed.push_back(a + "/b" + std::to_string(j));
        }
    }
    TWorkerHarness h;
    TQuilletThread& worker = h.Worker();
    std::vector<std::int32_t> seen;
    // Called on the worker thread with each count, before the next folder is touched.
    worker.FProgressProbe = [&worker, &seen](std::int32_t position) {
        seen.push_back(position);
        if (position == KStopAt)
            worker.StopDelete();
    };
    worker.FDeleteList = Absolute(tree, listed, true);
    worker.FDeleteIds = IdsOf(worker.FDeleteList);
    worker.StartDelete();
    ASSERT_TRUE(WaitFor(worker.FDeleteDone));
    worker.FProgressProbe = nullptr;

    ASSERT_EQ(seen.size(), static_cast<std::size_t>(KStopAt));
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], static_cast<std::int32_t>(i + 1)) << "the count skipped";
    EXPECT_EQ(worker.FProgressPos.load(), KStopAt);
    TNames stayed;
    for (const std::string& folder : listed)
        if (tree.Exists(folder))
            stayed.push_back(folder);
    EXPECT_EQ(stayed.size(), listed.size() - KStopAt);
    EXPECT_EQ(worker.FDeleteFailed, Absolute(tree, stayed, true));
    for (const QString& path : worker.FDeleteFailed)
        EXPECT_EQ(worker.FDeleteMisses.value(path).FKind, TRemovalMiss::TKind::NotReached)
            << path.toStdString();

    // The stop belongs to that job only: the next removal runs to the end.
    ASSERT_TRUE(h.Delete(QStringList{tree.Path(u"Top"_s)}));
    EXPECT_FALSE(tree.Exists("Top"));
    EXPECT_TRUE(worker.FDeleteFailed.isEmpty());
}

// Each folder that stays says why; a folder above one that stays gives the same reason.
TEST(Removal, EachFolderThatStaysSaysWhy)
{
    using TKind = TRemovalMiss::TKind;
    struct TCase
    {
        const char* FName;
        std::function<void(TTempTree&)> FChange; // after the scan recorded the ids
        TKind FTop, FInner;
    };
    const TCase cases[] = {
        {"a file came in", [](TTempTree& t) { t.File("Top/In/new"); }, TKind::NotEmpty,
         TKind::NotEmpty},
        {"another folder took the inner one's place",
         [](TTempTree& t) {
             t.Dir("Elsewhere");
             ASSERT_EQ(::rmdir(t.Bytes("Top/In").c_str()), 0);
             ASSERT_EQ(::rename(t.Bytes("Elsewhere").c_str(), t.Bytes("Top/In").c_str()), 0);
         },
         TKind::Changed, TKind::Changed},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.FName);
        TTempTree tree;
        tree.Dir("Top/In");
        const QStringList entries = Absolute(tree, {"Top", "Top/In"}, true);
        const std::vector<platform::TFolderId> ids = IdsOf(entries);
        c.FChange(tree);
        TWorkerHarness h;
        ASSERT_TRUE(h.Delete(entries, ids));
        ASSERT_EQ(h.Worker().FDeleteFailed, entries);
        EXPECT_EQ(h.Worker().FDeleteMisses.value(entries[0]).FKind, c.FTop);
        EXPECT_EQ(h.Worker().FDeleteMisses.value(entries[1]).FKind, c.FInner);
    }
}

// ---------------------------------------------------------------------------------------------
// Re-creation.

struct TRecreateCase
{
    const char* FName;
    TSetup FSetup;
    TNames FEntries;
    TNames FFolders; // folders there afterwards
    TNames FFailed;  // entries expected in FRecreateFailed, in list order
    bool FNeedsNonRoot = false;
    TNames FAbsent = {}; // nothing may be made there: where a link on the way leads
};

void PrintTo(const TRecreateCase& c, std::ostream* os)
{
    *os << c.FName;
}

class RecreationCases : public testing::TestWithParam<std::tuple<TRecreateCase, bool>>
{
};

TEST_P(RecreationCases, CreatesWhatIsMissingAndReportsWhatCannotBe)
{
    const auto& [c, slash] = GetParam();
    if (c.FNeedsNonRoot && RunningAsRoot())
        GTEST_SKIP() << "permission bits do not stop root; a file in the way covers this";
    TTempTree tree;
    c.FSetup(tree);
    const ino_t fileBefore = InodeOf(tree, "F");
    TWorkerHarness h;
    ASSERT_TRUE(h.Recreate(Absolute(tree, c.FEntries, slash)));

    for (const std::string& folder : c.FFolders)
        EXPECT_TRUE(tree.IsFolder(folder)) << folder;
    for (const std::string& absent : c.FAbsent)
        EXPECT_FALSE(tree.Exists(absent)) << absent;
    EXPECT_EQ(h.Worker().FRecreateFailed, Absolute(tree, c.FFailed, slash));
    // Whatever stood in the way is left as it was.
    EXPECT_EQ(InodeOf(tree, "F"), fileBefore);
    const auto count = static_cast<std::int32_t>(c.FEntries.size());
    EXPECT_EQ(h.Worker().FProgressPos.load(), count);
    EXPECT_EQ(h.Worker().FProgressMax.load(), count);
}

const TRecreateCase KRecreateCases[] = {
    {"CreatesEveryMissingFolderAbove", [](TTempTree&) {}, {"X/Y/Z"}, {"X", "X/Y", "X/Y/Z"}, {}},
    {"AnExistingFolderIsLeftAlone", [](TTempTree& t) { t.File("A/keep"); }, {"A"}, {"A"}, {}},
    {"AFileInTheWayFailsThatEntryOnly",
     [](TTempTree& t) { t.File("F", "data"); },
     {"P/Q", "F/sub/deeper", "R"},
     {"P/Q", "R"},
     {"F/sub/deeper"}},
    {"AFileAtTheEntryItselfIsReported",
     [](TTempTree& t) { t.File("F", "data"); },
     {"F", "G"},
     {"G"},
     {"F"}},
    {"ALinkToAFolderAtTheEntryIsReported",
     [](TTempTree& t) {
         t.Dir("Real");
         t.Link("L", t.Bytes("Real"));
     },
     {"L", "G"},
     {"Real", "G"},
     {"L"}},
    {"ADanglingLinkAtTheEntryIsReported",
     [](TTempTree& t) { t.Link("L", t.Bytes("nowhere")); },
     {"L", "G"},
     {"G"},
     {"L"}},
    {"AnUnwritableParentFailsThatEntryOnly",
     [](TTempTree& t) {
         t.Dir("Locked");
         ASSERT_EQ(::chmod(t.Bytes("Locked").c_str(), 0555), 0);
     },
     {"Locked/X", "G"},
     {"G"},
     {"Locked/X"},
     true},
    // A parent swapped for a link after the deletion: the entry is not re-created, nothing
    // appears where the link leads, and the entries beside it still come back.
    {"AParentSwappedForALinkIsNotFollowed",
     [](TTempTree& t) {
         t.Dir("Outside");
         t.Link("P", t.Bytes("Outside"));
     },
     {"P/A", "P/A/B", "G"},
     {"G", "Outside"},
     {"P/A", "P/A/B"},
     false,
     {"Outside/A"}},
    {"ALinkDeeperOnThePathIsNotFollowed",
     [](TTempTree& t) {
         t.Dir("Outside/Q");
         t.Dir("P");
         t.Link("P/Q", t.Bytes("Outside/Q"));
     },
     {"P/Q/R/S", "P/T"},
     {"P/T", "Outside/Q"},
     {"P/Q/R/S"},
     false,
     {"Outside/Q/R"}},
};

INSTANTIATE_TEST_SUITE_P(Trees, RecreationCases,
                         testing::Combine(testing::ValuesIn(KRecreateCases), testing::Bool()),
                         TCaseName());

// Values a deletion never writes, edited into Restore.ini by hand: each is reported as not
// re-created and nothing is made for it, while a good entry beside it comes back.
TEST(Recreation, AValueNoDeletionWritesIsRefusedAndNothingIsMade)
{
    TTempTree tree;
    const QString root = tree.Root();
    const struct
    {
        const char* FName;
        QString FValue;
    } cases[] = {
        {"Relative", u"made/here"_s},
        {"DotDot", root + u"/a/../b"_s},
        {"Dot", root + u"/a/./b"_s},
        {"EmptyComponent", root + u"/a//b"_s},
        {"ControlCharacter", root + u"/ab"_s},
        {"Tab", root + u"/a	b"_s},
        {"C1Control", root + u"/ab"_s},
        {"LoneSurrogate", root + u"/a"_s + QChar(0xD800) + u"b"_s},
        {"NameEndingInABlank", root + u"/a /b"_s},
        {"Empty", QString()},
        {"Root", u"/"_s},
    };
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root)); // a relative value would land here
    const auto back = qScopeGuard([&] { QDir::setCurrent(previous); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.FName);
        TWorkerHarness h;
        const QString good = tree.Path(u"good"_s);
        ASSERT_TRUE(h.Recreate({c.FValue, good}));
        EXPECT_EQ(h.Worker().FRecreateFailed, QStringList{c.FValue});
        EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                       QDir::NoDotAndDotDot),
                  QStringList{u"good"_s});
        ASSERT_TRUE(QDir(good).removeRecursively());
    }
}

TEST(Recreation, EachCreatedFolderIsFollowedByAPause)
{
    TTempTree tree;
    TWorkerHarness h;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(h.Recreate(Absolute(tree, {"M1", "M2/N", "M3"}, false)));
    const auto elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(h.Worker().FRecreatePauses, 3);
    EXPECT_GE(elapsed, std::chrono::milliseconds(300)); // the pauses are real ones
    for (const char* folder : {"M1", "M2/N", "M3"})
        EXPECT_TRUE(tree.IsFolder(folder)) << folder;
}

// The folders below a ticked folder come back with it: only the ticked one is followed by a
// pause. Past one second of pauses in all, none follow; a folder that was there takes none.
TEST(Recreation, FoldersBelowAnEntryGetNoPauseOfTheirOwn)
{
    const struct
    {
        const char* FName;
        int FTops;
        int FBelow;
        int FExisting; // of the tops, made before the job
        int FPauses;
    } cases[] = {
        {"TwoTreesOfTwenty", 2, 20, 0, 2},
        {"FifteenTrees", 15, 1, 0, 10},
        {"ExistingTopsTakeNone", 4, 2, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.FName);
        TTempTree tree;
        TNames entries;
        for (int t = 0; t < c.FTops; ++t) {
            const std::string top = "T" + std::to_string(t);
            if (t < c.FExisting)
                tree.Dir(top);
            entries.push_back(top);
            for (int i = 0; i < c.FBelow; ++i)
                entries.push_back(top + "/sub" + std::to_string(i));
        }
        TWorkerHarness h;
        ASSERT_TRUE(h.Recreate(Absolute(tree, entries, true)));
        EXPECT_EQ(h.Worker().FRecreatePauses, c.FPauses);
        for (const std::string& entry : entries)
            EXPECT_TRUE(tree.IsFolder(entry)) << entry;
        EXPECT_TRUE(h.Worker().FRecreateFailed.isEmpty());
    }
}

TEST(Recreation, StopTakesEffectBetweenEntries)
{
    constexpr int KEntries = 20;
    TTempTree tree;
    TNames entries;
    for (int i = 0; i < KEntries; ++i)
        entries.push_back("R" + std::to_string(i) + "/sub");
    TWorkerHarness h;
    TQuilletThread& worker = h.Worker();
    worker.FRecreateList = PlainFolders(Absolute(tree, entries, false));
    worker.StartRecreate();
    while (worker.FProgressPos < 1 && !worker.FRecreateDone)
        std::this_thread::yield();
    worker.StopRecreate();
    ASSERT_TRUE(WaitFor(worker.FRecreateDone));

    TNames missing;
    for (const std::string& entry : entries)
        if (!tree.IsFolder(entry))
            missing.push_back(entry);
    EXPECT_GT(missing.size(), 0U) << "the stop did not end the job early";
    EXPECT_EQ(worker.FProgressPos.load(), KEntries - static_cast<int>(missing.size()));
    EXPECT_EQ(worker.FRecreateFailed, Absolute(tree, missing, false));
}

TEST(Recreation, TerminateEndsTheJobAndTheThread)
{
    // A thousand pauses would outlast every wait below: the job has to end early to pass.
    constexpr int KEntries = 1000;
    TTempTree tree;
    TNames entries;
    for (int i = 0; i < KEntries; ++i)
        entries.push_back("R" + std::to_string(i));
    TWorkerHarness h;
    TQuilletThread& worker = h.Worker();
    worker.FRecreateList = PlainFolders(Absolute(tree, entries, false));
    worker.StartRecreate();
    while (worker.FProgressPos < 1 && !worker.FRecreateDone)
        std::this_thread::yield();
    worker.Terminate();

    ASSERT_TRUE(WaitFor(worker.FRecreateDone));
    ASSERT_TRUE(worker.wait(QDeadlineTimer(std::chrono::seconds(60))));
    int created = 0;
    for (const std::string& entry : entries)
        created += tree.IsFolder(entry) ? 1 : 0;
    EXPECT_GE(created, 1);
    EXPECT_LT(created, KEntries);
}

} // namespace
