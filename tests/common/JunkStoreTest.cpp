// SPDX-License-Identifier: MIT
#include "common/JunkStore.h"
#include "common/AppFrame_New.h"
#include "common/StoreError.h"
#include "common/StoreLock.h"

#include "tests/support/ConfigHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

QString JunkFile(const TConfigHome& home)
{
    return home.DataFolder() + u"/Junk.ini"_s;
}

TEST(JunkStore, NoFileGivesTheDefaultsAndWritesNothing)
{
    TConfigHome home;
    // The stale entry shows that loading replaces the caller's list instead of adding to it.
    QStringList list{u"stale"_s};
    LoadJunkList(TAppFrame(), list);
    EXPECT_EQ(list, (QStringList{u"Thumbs.db"_s, u"ehthumbs.db"_s, u"desktop.ini"_s, u".DS_Store"_s,
                                 u"._*"_s, u".directory"_s}));
    EXPECT_FALSE(QFileInfo::exists(JunkFile(home)));
}

TEST(JunkStore, EntriesComeBackExactlyAsSavedAndAnEmptyListStaysEmpty)
{
    // Each entry becomes one line ended by CR LF, so an empty entry is a bare CR LF while an empty
    // list is zero bytes. Repeats, order and leading blanks are kept, and text is written as
    // UTF-8.
    const struct
    {
        QStringList FList;
        QByteArray FBytes;
    } cases[] = {
        {{}, ""},
        {{u"*.tmp"_s, u"*.tmp"_s, u""_s, u"[Tt]humbs.db"_s},
         "*.tmp\r\n*.tmp\r\n\r\n[Tt]humbs.db\r\n"},
        {{u"\u00c4rger?"_s, u" lead"_s}, "\xC3\x84rger?\r\n lead\r\n"},
    };
    for (const auto& c : cases) {
        TConfigHome home;
        const TAppFrame frame;
        SaveJunkList(frame, c.FList);
        EXPECT_EQ(FileBytes(JunkFile(home)), c.FBytes);
        // For the empty list this must end up empty too: a file of zero bytes means no patterns,
        // unlike a missing file, which gives the defaults.
        QStringList back{u"x"_s};
        LoadJunkList(frame, back);
        EXPECT_EQ(back, c.FList);
    }
}

// Whatever is there and cannot be read stays, and so does the list in memory: a FIFO is never
// opened (it would hang), a folder is never replaced.
TEST(JunkStore, SomethingUnreadableThrowsAndIsNeverReplaced)
{
    const auto makeFolder = [](const QString& path) {
        return QDir().mkpath(path);
    };
    const auto makeFifo = [](const QString& path) {
        return mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    };
    // The two lambdas have different types, so both are wrapped in std::function to share one
    // list.
    for (const auto& make : {std::function<bool(const QString&)>(makeFolder),
                             std::function<bool(const QString&)>(makeFifo)}) {
        TConfigHome home;
        const TAppFrame frame;
        ASSERT_EQ(JunkFilePath(frame), JunkFile(home)); // makes the data folder
        ASSERT_TRUE(make(JunkFile(home)));
        QStringList list{u"kept"_s};
        try {
            LoadJunkList(frame, list);
            // Reached only when the load did not throw; FAIL returns from the test, so the checks
            // below are skipped.
            FAIL() << "no error";
        } catch (const TStoreError& e) {
            EXPECT_EQ(e.Path(), JunkFile(home));
            EXPECT_FALSE(e.Reason().isEmpty());
        }
        EXPECT_EQ(list, QStringList{u"kept"_s});
        EXPECT_THROW(SaveJunkList(frame, list), TStoreError);
        // The load inside the update has to fail before anything is written, or the cleared list
        // would take the odd file's place.
        EXPECT_THROW(UpdateJunkList(frame, [](QStringList& l) { l.clear(); }), TStoreError);
        EXPECT_FALSE(QFileInfo(JunkFile(home)).isFile());
    }
}

TEST(JunkStore, BrokenTextLoadsAndALineThatCannotBeKeptIsRefusedWhole)
{
    TConfigHome home;
    const TAppFrame frame;
    // One file mixes a UTF-8 mark, a lone LF, a lone CR and a last line without an end. The mark
    // must not become part of the first pattern.
    PutFile(JunkFile(home), QByteArray("\xEF\xBB\xBF*.a\n*.b\r*.c"));
    QStringList list;
    LoadJunkList(frame, list);
    EXPECT_EQ(list, (QStringList{u"*.a"_s, u"*.b"_s, u"*.c"_s}));
    // The first entry is fine, but the second would read back as two lines, so neither is written
    // and the old bytes stay, mark and odd line ends included.
    EXPECT_THROW(SaveJunkList(frame, {u"new"_s, u"two\nlines"_s}), TStoreError);
    EXPECT_EQ(FileBytes(JunkFile(home)), QByteArray("\xEF\xBB\xBF*.a\n*.b\r*.c"));
}

TEST(JunkStore, AnUpdateStartsFromTheDefaultsAndKeepsTheLock)
{
    TConfigHome home;
    const TAppFrame frame;
    // No file exists yet, so the callback receives the defaults; the returned list is what was
    // saved, with the added pattern.
    const QStringList written = UpdateJunkList(frame, [](QStringList& list) {
        EXPECT_EQ(list, DefaultJunkList());
        // Another holder must wait while the change runs.
        const TStoreLock other(JunkFilePath(TAppFrame()), 0);
        EXPECT_FALSE(other.Locked());
        list.append(u"*.bak"_s);
    });
    QStringList back;
    LoadJunkList(frame, back);
    EXPECT_EQ(back, written);
    EXPECT_EQ(back.size(), DefaultJunkList().size() + 1);
}

// This check is stricter than the store: an empty entry survives a save and load, yet is refused
// here as a pattern. Outer blanks pass, since a file name may have them.
TEST(JunkStore, PatternsThatNameNoFileAreRefused)
{
    EXPECT_TRUE(JunkPatternProblem(u"._*"_s).isEmpty());
    EXPECT_TRUE(JunkPatternProblem(u" x "_s).isEmpty());
    for (const QString& bad : {u""_s, u"a/b"_s, u"tab\there"_s})
        EXPECT_FALSE(JunkPatternProblem(bad).isEmpty()) << bad.toStdString();
}

} // namespace
