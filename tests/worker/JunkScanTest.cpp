// SPDX-License-Identifier: MIT
#include "common/JunkMatcher.h"
#include "common/JunkStore.h"

#include "tests/support/TempTree.h"
#include "tests/support/WorkerHarness.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Builds small folder trees and checks which folders a scan reports as empty when junk files are
// ignored and when they count as content. Each case's setup fills a temporary tree once, and the
// parameterised test then scans it four times: with and without the default junk list, under both
// read-only settings. Both settings must give the same lists, so an expected list depends on the
// junk matcher alone.
struct TJunkCase
{
    const char* FName;
    std::function<void(TTempTree&)> FSetup;
    QStringList FWithJunk;    // found with the default junk list; relative, sorted
    QStringList FWithoutJunk; // found without one, as every scan finds today
};

class JunkScanCases : public testing::TestWithParam<TJunkCase>
{
};

// A fresh harness for each call keeps results of one scan out of the next. The junk list and the
// read-only switch are set before the scan starts, and the result is sorted so that the order of
// the walk does not matter to the expected lists.
QStringList ScanFor(const TTempTree& tree, const TJunkMatcher& junk, bool skipReadOnly)
{
    TWorkerHarness h;
    h.Worker().FJunk = junk;
    h.Worker().FSkipReadOnly = skipReadOnly;
    EXPECT_TRUE(h.Scan({tree.RootSlash()}));
    QStringList found = tree.Relative(h.Found());
    found.sort();
    return found;
}

// Both listing shapes: the one that counts files without their names, and the one that looks
// each entry up for the read-only rule.
TEST_P(JunkScanCases, JunkCountsAsNothingOnlyWhenGiven)
{
    const TJunkCase& c = GetParam();
    TTempTree tree;
    c.FSetup(tree);
    for (const bool readOnly : {false, true}) {
        EXPECT_EQ(ScanFor(tree, TJunkMatcher(DefaultJunkList()), readOnly), c.FWithJunk);
        EXPECT_EQ(ScanFor(tree, TJunkMatcher(), readOnly), c.FWithoutJunk);
    }
}

// Each name gets a numbered folder of its own, so a name the matcher misses shows up as one absent
// folder: with `upper`, the first file is A/0/THUMBS.DB. A and the root are found only if all six
// match.
void EachDefaultName(TTempTree& t, bool upper)
{
    int i = 0;
    for (const char* name :
         {"Thumbs.db", "ehthumbs.db", "desktop.ini", ".DS_Store", "._Song.mp3", ".directory"}) {
        const std::string n = upper ? QString::fromLatin1(name).toUpper().toStdString()
                                    : QString::fromLatin1(name).toLower().toStdString();
        t.File("A/" + std::to_string(i++) + "/" + n, "junk");
    }
}

const TJunkCase KJunkCases[] = {
    {"EachDefaultNameInLowerCase",
     [](TTempTree& t) { EachDefaultName(t, false); },
     {u"."_s, u"A"_s, u"A/0"_s, u"A/1"_s, u"A/2"_s, u"A/3"_s, u"A/4"_s, u"A/5"_s},
     {}},
    {"EachDefaultNameInUpperCase",
     [](TTempTree& t) { EachDefaultName(t, true); },
     {u"."_s, u"A"_s, u"A/0"_s, u"A/1"_s, u"A/2"_s, u"A/3"_s, u"A/4"_s, u"A/5"_s},
     {}},
    {"ALinkNamedLikeJunkIsContent",
     [](TTempTree& t) {
         t.File("target");
         t.Link("A/Thumbs.db", "../target");
         // This link dangles, yet still keeps B.
         t.Link("B/desktop.ini", "nowhere");
     },
     {},
     {}},
    {"AFolderNamedLikeJunkIsAFolder",
     [](TTempTree& t) {
         t.Dir("A/.DS_Store"); // hidden: passed over, so A stays
         t.Dir("B/Thumbs.db");
         t.File("C/desktop.ini/real");
     },
     {u"B"_s, u"B/Thumbs.db"_s},
     {u"B"_s, u"B/Thumbs.db"_s}},
    {"AFifoNamedLikeJunkIsContent",
     [](TTempTree& t) {
         t.Dir("A");
         // A failed assertion leaves only this lambda; the scans would still run.
         ASSERT_EQ(mkfifo(t.Bytes("A/Thumbs.db").c_str(), 0600), 0);
     },
     {},
     {}},
    {"JunkBesideARealFileKeepsTheFolder",
     [](TTempTree& t) {
         t.File("A/Thumbs.db");
         t.File("A/cover.jpg");
         t.File("B/.DS_Store");
     },
     {u"B"_s},
     {}},
    {"JunkInNestedFolders",
     [](TTempTree& t) {
         t.File("Music/Album 1/Thumbs.db");
         t.File("Music/Album 1/CD1/desktop.ini");
         t.File("Music/Album 2/._01.mp3");
         t.File("Music/Album 2/.DS_Store");
         t.Dir("Music/Album 3/Empty");
         // The one real file, which keeps Album 4, Music and the root out of both lists.
         t.File("Music/Album 4/01.mp3");
         t.File("Music/Album 4/Thumbs.db");
     },
     {u"Music/Album 1"_s, u"Music/Album 1/CD1"_s, u"Music/Album 2"_s, u"Music/Album 3"_s,
      u"Music/Album 3/Empty"_s},
     {u"Music/Album 3"_s, u"Music/Album 3/Empty"_s}},
};

INSTANTIATE_TEST_SUITE_P(Cases, JunkScanCases, testing::ValuesIn(KJunkCases),
                         [](const testing::TestParamInfo<TJunkCase>& info) {
                             // The name becomes part of the test's name, so it must be unique and
                             // hold only letters, digits or underscores.
                             return std::string(info.param.FName);
                         });

} // namespace
