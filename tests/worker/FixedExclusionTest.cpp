// SPDX-License-Identifier: MIT
// The folders no scan reports and no removal removes, and the roots a scan refuses, on real
// trees: the system's trees, the user's own folders, the data folder, lost+found on a volume.
#include "tests/support/EnvGuard.h"
#include "tests/support/MountGuard.h"
#include "tests/support/TempTree.h"
#include "tests/support/WorkerHarness.h"

#include "worker/FixedExclusion.h"
#include "worker/ScanRoot.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using TKind = TFixedExclusion::TKind;

// The found folders relative to the tree, "." for its root, sorted.
QStringList Relative(const TTempTree& tree, const QStringList& found)
{
    // The sort makes the comparison independent of the order in which the walk finds folders, so
    // expected lists must be written in QString order, where "x" comes before "x/lost+found".
    // Duplicates survive, which lets a row check that two overlapping roots each report the same
    // folder.
    QStringList out = tree.Relative(found);
    out.sort();
    return out;
}

struct TFixedCase
{
    // Becomes the last part of the test's name through the generator below, so it has to be unique
    // in the table and hold only characters GoogleTest accepts there.
    const char* FName;
    std::function<void(TTempTree&)> FSetup;
    std::vector<std::pair<QString, TKind>> FFixed; // relative to the tree
    QStringList FRoots;                            // relative to the tree; "" is its root
    QStringList FExpected;                         // relative, sorted
    QString FHome = {};                            // relative; none when empty
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TFixedCase. Without it, a failing row would be shown as a dump of the struct's bytes.
void PrintTo(const TFixedCase& c, std::ostream* os)
{
    *os << c.FName;
}

// Holds no state: the test body builds a new tree and harness for each row, so nothing carries
// over from one row to the next.
class FixedScanCases : public testing::TestWithParam<TFixedCase>
{
};

TEST_P(FixedScanCases, FindsOnlyWhatMayBeRemoved)
{
    const TFixedCase& c = GetParam();
    TTempTree tree;
    c.FSetup(tree);
    TWorkerHarness h;
    TFixedExclusion fixed;
    for (const auto& [path, kind] : c.FFixed)
        fixed.Add(tree.Path(path), kind);
    // An empty relative path stands for the tree's root, so without this check a row that names no
    // home would turn the whole tree into one.
    if (!c.FHome.isEmpty())
        fixed.AddHome(tree.Path(c.FHome));
    // Replaces everything the harness computed from the environment, so that only the row's own
    // rules apply. It has to happen before the scan.
    h.Worker().FFixedExclusion = fixed;
    QStringList roots;
    for (const QString& r : c.FRoots)
        roots.append(tree.Path(r) + u'/');
    // A root that is fixed or refused does not make the scan fail: the rows that expect an empty
    // list still need true here.
    ASSERT_TRUE(h.Scan(roots));
    EXPECT_EQ(Relative(tree, h.Found()), c.FExpected);
}

const TFixedCase KFixedCases[] = {
    {"ATreeIsNotEnteredAndKeepsItsParentFromBeingEmpty",
     [](TTempTree& t) {
         // Both folders are empty on disk. "sys/a" would be reported if the tree were entered;
         // "other" is. The root "." is missing from the expected list because "sys" stays in it.
         t.Dir("sys/a");
         t.Dir("other");
     },
     {{u"sys"_s, TKind::Tree}},
     {u""_s},
     {u"other"_s}},
    {"AFolderIsWalkedButNeverReportedAndKeepsItsParentFromBeingEmpty",
     [](TTempTree& t) {
         // "Public" is empty and "Templates" holds nothing but an empty folder, so both would be
         // reported were they not fixed. Only "inner" is left to find, and the root keeps two
         // folders.
         t.Dir("Templates/inner");
         t.Dir("Public");
     },
     {{u"Templates"_s, TKind::Folder}, {u"Public"_s, TKind::Folder}},
     {u""_s},
     {u"Templates/inner"_s}},
    {"AFolderGivenAsTheRootIsWalkedButNotReported",
     [](TTempTree& t) {
         // Being named as a root lifts no protection: "home" gives only its child "x", and
         // "empty", with nothing below it, gives nothing.
         t.Dir("home/x");
         t.Dir("empty");
     },
     {{u"home"_s, TKind::Folder}, {u"empty"_s, TKind::Folder}},
     {u"home"_s, u"empty"_s},
     {u"home/x"_s}},
    {"ATreeGivenAsTheRootYieldsNothing",
     [](TTempTree& t) { t.Dir("sys/a"); },
     {{u"sys"_s, TKind::Tree}},
     {u"sys"_s},
     {}},
    // The system's folders stay whatever the root: one deep inside a tree finds nothing.
    {"ARootInsideATreeYieldsNothing",
     [](TTempTree& t) { t.Dir("sys/lib/pick/a"); },
     {{u"sys"_s, TKind::Tree}},
     {u"sys/lib"_s, u"sys/lib/pick"_s, u"sys/lib/pick/a"_s},
     {}},
    // Below a home that lies inside a tree, folders are found as anywhere else, from every root
    // that reaches it (each root finds it once); the folders on the way to the home, and the
    // rest of the tree, are never found.
    {"AHomeInsideATreeIsScannedBelowIt",
     [](TTempTree& t) {
         t.Dir("sys/home/me/Old");
         t.Dir("sys/home/other/Old");
         t.Dir("sys/lib/empty");
     },
     {{u"sys"_s, TKind::Tree}},
     {u"sys"_s, u"sys/home"_s, u"sys/home/other"_s, u"sys/home/me"_s, u"sys/home/me/Old"_s},
     {u"sys/home/me/Old"_s, u"sys/home/me/Old"_s, u"sys/home/me/Old"_s, u"sys/home/me/Old"_s},
     u"sys/home/me"_s},
    {"ATreeBelowAHomeInsideATreeStaysATree",
     [](TTempTree& t) {
         // The inner tree wins over the home around it: "data/x" is not found even as a root of
         // its own. "cfg" is not reported either, since "data" stays inside it.
         t.Dir("sys/home/me/cfg/data/x");
         t.Dir("sys/home/me/Old");
     },
     {{u"sys"_s, TKind::Tree}, {u"sys/home/me/cfg/data"_s, TKind::Tree}},
     {u"sys/home/me"_s, u"sys/home/me/cfg/data/x"_s},
     {u"sys/home/me/Old"_s},
     u"sys/home/me"_s},
    {"LostAndFoundOutsideAVolumeRootIsAnOrdinaryFolder",
     [](TTempTree& t) { t.Dir("x/lost+found"); },
     {},
     {u""_s},
     {u"."_s, u"x"_s, u"x/lost+found"_s}},
    // The name would come back from a store as another folder ("trail", or two lines).
    {"ARootWhoseNameCannotBeHeldIsRefused",
     [](TTempTree& t) {
         // Each "x" is empty and would be found if its root were walked, so the empty result shows
         // that the root was turned down.
         t.Dir("trail /x");
         t.Dir("a\nb/x");
     },
     {},
     {u"trail "_s, u"a\nb"_s},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Trees, FixedScanCases, testing::ValuesIn(KFixedCases),
                         [](const auto& info) { return std::string(info.param.FName); });

TEST(FixedExclusion, TheUsersOwnFoldersAndTheDataFolderAreNeverReported)
{
    TTempTree tree;
    const QString home = tree.Path(u"home"_s);
    tree.File("home/cfg/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                         "XDG_TEMPLATES_DIR=\"$HOME/Vorlagen\"\n"
                                         "XDG_PUBLICSHARE_DIR=\"" +
                                             QFile::encodeName(home) +
                                             "/\xc3\x96"
                                             "ffentlich\"\n");
    for (const char* dir : {"Schreibtisch", "Vorlagen/inner",
                            "\xc3\x96"
                            "ffentlich",
                            "Documents/old", "Downloads", "Music", "Pictures", "Videos",
                            "Templates", "cfg/Corvana/Brightwell V6/Quillet/kept", "Old"})
        tree.Dir(std::string("home/") + dir);
    const TEnvGuard homeEnv("HOME", QFile::encodeName(home));
    const TEnvGuard configEnv("XDG_CONFIG_HOME", QFile::encodeName(home + u"/cfg"_s));

    TWorkerHarness h; // computes the fixed exclusion from the environment above
    ASSERT_TRUE(h.Scan({tree.RootSlash()}));
    // "Templates" is not the templates folder here; "kept" lies inside the data folder.
    EXPECT_EQ(Relative(tree, h.Found()),
              (QStringList{u"home/Documents/old"_s, u"home/Old"_s, u"home/Templates"_s,
                           u"home/Vorlagen/inner"_s}));

    // The removal keeps them too, when asked directly.
    const QStringList entries{home + u"/Vorlagen"_s, home + u"/cfg/Corvana"_s, home + u"/Old/"_s};
    ASSERT_TRUE(h.Delete(entries));
    EXPECT_TRUE(tree.IsFolder("home/Vorlagen"));
    EXPECT_TRUE(tree.IsFolder("home/cfg/Corvana/Brightwell V6/Quillet/kept"));
    EXPECT_FALSE(tree.Exists("home/Old"));
    EXPECT_EQ(h.GivenThatStayed(), entries.mid(0, 2));
}

TEST(FixedExclusion, TheSystemTreesAndTheRootsLostAndFoundAreTrees)
{
    const TFixedExclusion fixed = TFixedExclusion::ForThisUser(u"/"_s);
    // The paths come with, without and with doubled slashes, which must make no difference.
    // "/variable" only shares its first letters with "/var", so the match has to be by whole path
    // components.
    const struct
    {
        QString FPath;
        TKind FKind;
    } cases[] = {
        {u"/var"_s, TKind::Tree},        {u"/usr/"_s, TKind::Tree},
        {u"/tmp"_s, TKind::Tree},        {u"/proc/"_s, TKind::Tree},
        {u"/lost+found"_s, TKind::Tree}, {u"//etc//"_s, TKind::Tree},
        {u"/var/lib"_s, TKind::Tree},    {u"/usr/share/doc/"_s, TKind::Tree},
        {u"/etc/apt"_s, TKind::Tree},    {u"/usr/lost+found"_s, TKind::Tree},
        {u"/variable"_s, TKind::None},   {u"/variable/lib"_s, TKind::None},
        {u"/"_s, TKind::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fixed.OfGivenPath(c.FPath), c.FKind) << c.FPath.toStdString();
}

TEST(FixedExclusion, LostAndFoundAtAVolumeRootIsNeitherReportedNorRemoved)
{
    TTempTree tree;
    tree.Dir("vol");
    TMountGuard mount(tree.Bytes("vol"));
    if (!mount.Mounted())
        GTEST_SKIP() << mount.Why();
    tree.Dir("vol/lost+found");
    tree.Dir("vol/Empty");
    tree.Dir("vol/Empty/lost+found");
    TWorkerHarness h;
    ASSERT_TRUE(h.Scan({tree.Path(u"vol/"_s)}));
    EXPECT_EQ(Relative(tree, h.Found()), (QStringList{u"vol/Empty"_s, u"vol/Empty/lost+found"_s}));
    ASSERT_TRUE(h.Scan({tree.Path(u"vol/lost+found/"_s)}));
    EXPECT_TRUE(h.Found().isEmpty());

    ASSERT_TRUE(h.Delete({tree.Path(u"vol/lost+found"_s)}));
    EXPECT_TRUE(tree.IsFolder("vol/lost+found"));
    EXPECT_EQ(h.GivenThatStayed(), QStringList{tree.Path(u"vol/lost+found"_s)});
}

TEST(FixedExclusion, TheRemovalNeitherRemovesNorEntersAFixedFolder)
{
    TTempTree tree;
    tree.Dir("keep");
    tree.Dir("sys/inner");
    tree.Dir("A/keep");
    tree.Dir("A/gone");
    tree.Dir("plain");
    TWorkerHarness h;
    TFixedExclusion fixed;
    fixed.Add(tree.Path(u"keep"_s), TKind::Folder);
    fixed.Add(tree.Path(u"sys"_s), TKind::Tree);
    fixed.Add(tree.Path(u"A/keep"_s), TKind::Folder);
    h.Worker().FFixedExclusion = fixed;
    const QStringList entries{tree.Path(u"keep"_s), tree.Path(u"sys/"_s), tree.Path(u"A"_s),
                              tree.Path(u"plain"_s)};
    ASSERT_TRUE(h.Delete(entries));
    for (const char* kept : {"keep", "sys/inner", "A/keep"})
        EXPECT_TRUE(tree.IsFolder(kept)) << kept;
    EXPECT_FALSE(tree.Exists("A/gone"));
    EXPECT_FALSE(tree.Exists("plain"));
    EXPECT_EQ(h.GivenThatStayed(), entries.mid(0, 3));
}

// Why a root is kept, for the message before the scan, with the user's folders inside a system
// tree of the test's own.
TEST(FixedExclusion, SaysWhyARootIsKept)
{
    TTempTree tree;
    const QString home = tree.Path(u"sys/var/home/me"_s);
    tree.Dir("sys/var/home/me/Old");
    tree.Dir("sys/var/home/me/Documents");
    tree.Dir("sys/var/home/me/.config/Corvana/Brightwell V6/Quillet/inner");
    const TEnvGuard homeEnv("HOME", QFile::encodeName(home));
    const TEnvGuard configEnv("XDG_CONFIG_HOME", QFile::encodeName(home + u"/.config"_s));
    const TFixedExclusion fixed = TFixedExclusion::ForThisUser(tree.Path(u"sys"_s));
    using TNote = TFixedExclusion::TNote;
    const QString data = home + u"/.config/Corvana/Brightwell V6/Quillet"_s;
    const struct
    {
        QString FPath;
        TNote FNote;
        TKind FKind;
    } cases[] = {
        // The way to the home inside a tree is walked, and nothing beside it.
        {tree.Path(u"sys/var"_s), TNote::None, TKind::Folder},
        {tree.Path(u"sys/usr/"_s), TNote::SystemFolder, TKind::Tree},
        {tree.Path(u"sys/var/lib"_s), TNote::InSystemFolder, TKind::Tree},
        {tree.Path(u"sys/var/lib/dpkg"_s), TNote::InSystemFolder, TKind::Tree},
        {tree.Path(u"sys/var/home"_s), TNote::None, TKind::Folder},
        {tree.Path(u"sys/var/home/other/Old"_s), TNote::InSystemFolder, TKind::Tree},
        // Never entered from above, but a root at or below it is scanned.
        {tree.Path(u"sys/srv"_s), TNote::None, TKind::Folder},
        {tree.Path(u"sys/srv/www/data"_s), TNote::None, TKind::None},
        {home, TNote::HomeFolder, TKind::Folder},
        {home + u"/Documents"_s, TNote::DesktopFolder, TKind::Folder},
        {home + u"/.config"_s, TNote::DataFolder, TKind::Folder},
        {data, TNote::DataFolder, TKind::Tree},
        {data + u"/inner"_s, TNote::DataFolder, TKind::Tree},
        {home + u"/Old"_s, TNote::None, TKind::None},
        // It lies above the data folder.
        {tree.Path(u"sys"_s), TNote::DataFolder, TKind::Folder},
        {tree.Path(u"other"_s), TNote::None, TKind::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fixed.NoteOf(c.FPath), c.FNote) << c.FPath.toStdString();
        EXPECT_EQ(fixed.OfGivenPath(c.FPath), c.FKind) << c.FPath.toStdString();
    }
    // Met by a walk from above.
    EXPECT_EQ(fixed.Of(tree.Path(u"sys/var/"_s), false), TKind::Folder);
    EXPECT_EQ(fixed.Of(tree.Path(u"sys/var/lib/"_s), false), TKind::Tree);
    EXPECT_EQ(fixed.Of(tree.Path(u"sys/var/home/"_s), false), TKind::Folder);
    EXPECT_EQ(fixed.Of(tree.Path(u"sys/var/home/other/"_s), false), TKind::Tree);
    EXPECT_EQ(fixed.Of(home + u"/Old/"_s, false), TKind::None);
    EXPECT_EQ(fixed.Of(tree.Path(u"sys/srv/"_s), false), TKind::Tree);
    EXPECT_EQ(fixed.Of(tree.Path(u"sys/srv/www/"_s), false), TKind::None);
}

// A removal entry can come from a restore point or a command line: one inside a system tree is
// refused; below a home inside the tree, an entry is removed as anywhere else.
TEST(FixedExclusion, TheRemovalRefusesAnEntryInsideATree)
{
    TTempTree tree;
    tree.Dir("sys/lib/dpkg/updates");
    tree.Dir("sys/lib/dpkg/parts");
    tree.Dir("sys/home/me/Old/inner");
    TWorkerHarness h;
    TFixedExclusion fixed;
    fixed.Add(tree.Path(u"sys"_s), TKind::Tree);
    fixed.AddHome(tree.Path(u"sys/home/me"_s));
    h.Worker().FFixedExclusion = fixed;
    const QStringList entries{tree.Path(u"sys/lib/dpkg"_s), tree.Path(u"sys/lib/dpkg/updates/"_s),
                              tree.Path(u"sys/home/me/Old"_s)};
    ASSERT_TRUE(h.Delete(entries));
    EXPECT_TRUE(tree.IsFolder("sys/lib/dpkg/updates"));
    EXPECT_TRUE(tree.IsFolder("sys/lib/dpkg/parts"));
    EXPECT_FALSE(tree.Exists("sys/home/me/Old"));
    EXPECT_EQ(h.GivenThatStayed(), entries.mid(0, 2));
}

TEST(ScanRoot, RefusesPathsThatCannotBeHeldAndPseudoFilesystems)
{
    TTempTree tree;
    for (const char* dir : {"plain", "trail /inner", "a\nb", "c\rd", "lead  inner", "caf\xc3\xa9"})
        tree.Dir(dir);
    // A space matters only at the end of a component: "lead  inner" is accepted, while "trail
    // /inner" is refused for its parent's name. QChar(0xD800) is a lone surrogate, which has no
    // valid UTF-8 form. The pseudo filesystems are the machine's own, and a path below "/proc" is
    // refused like "/proc" itself.
    const struct
    {
        QString FPath;
        TScanRootVerdict FVerdict;
    } cases[] = {
        {tree.Path(u"plain"_s), TScanRootVerdict::Accepted},
        {tree.Path(u"plain/"_s), TScanRootVerdict::Accepted},
        {tree.Path(u"lead  inner"_s), TScanRootVerdict::Accepted},
        {tree.Path(u"café"_s), TScanRootVerdict::Accepted},
        {tree.Path(u"trail "_s), TScanRootVerdict::NotHeldExactly},
        {tree.Path(u"trail /inner"_s), TScanRootVerdict::NotHeldExactly},
        {tree.Path(u"a\nb"_s), TScanRootVerdict::NotHeldExactly},
        {tree.Path(u"c\rd"_s), TScanRootVerdict::NotHeldExactly},
        {tree.Path(u"plain"_s) + QChar(0xD800), TScanRootVerdict::NotHeldExactly},
        {u"/proc"_s, TScanRootVerdict::PseudoFilesystem},
        {u"/proc/self/"_s, TScanRootVerdict::PseudoFilesystem},
        {u"/sys"_s, TScanRootVerdict::PseudoFilesystem},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckScanRoot(c.FPath), c.FVerdict) << c.FPath.toStdString();
}

} // namespace
