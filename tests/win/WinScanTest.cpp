// SPDX-License-Identifier: MIT
// The worker's scan on the Win32 layer: hidden and system folders pass quietly, and paths
// longer than the old 260-character limit are found like any other.
#include "tests/support/TempTree.h"
#include "tests/support/WorkerHarness.h"

#include "platform/fs/win/WinHandles.h"

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

void Mark(const TTempTree& tree, const std::string& relative, DWORD bits)
{
    const std::wstring path = platform::win::SystemPath(tree.Bytes(relative));
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), bits)) << relative;
}

} // namespace

TEST(WinScan, HiddenAndSystemFoldersAreNeverReported)
{
    // With read-only entries looked up too, the listing comes entry by entry: the same result.
    for (const bool skipReadOnly : {false, true}) {
        SCOPED_TRACE(skipReadOnly);
        TTempTree tree;
        tree.Dir("A/hidden");
        tree.Dir("A/system");
        tree.Dir("A/.dotted"); // no mark of its own on Windows (Wine marks it hidden)
        tree.Dir("A/plain");
        tree.File("A/f");
        Mark(tree, "A/hidden", FILE_ATTRIBUTE_HIDDEN);
        Mark(tree, "A/system", FILE_ATTRIBUTE_SYSTEM);
        TWorkerHarness h;
        h.Worker().FSkipReadOnly = skipReadOnly;
        ASSERT_TRUE(h.Scan({tree.Path(u"A"_s) + u'/'}));
        const QStringList found = tree.Relative(h.Found());
        EXPECT_TRUE(found.contains(u"A/plain"_s));
        EXPECT_FALSE(found.contains(u"A/hidden"_s));
        EXPECT_FALSE(found.contains(u"A/system"_s));
    }
}

TEST(WinScan, FoldersPastTheOldPathLimitAreFoundAndRemoved)
{
    TTempTree tree;
    std::string deep = "L";
    while (deep.size() < 300)
        deep += "/" + std::string(40, 'q');
    tree.Dir(deep + "/empty");
    tree.File(deep + "/f");
    ASSERT_GT(tree.Bytes(deep).size(), 260u);
    TWorkerHarness h;
    ASSERT_TRUE(h.Scan({tree.Path(u"L"_s) + u'/'}));
    const QString found = QString::fromStdString(deep + "/empty");
    ASSERT_EQ(tree.Relative(h.Found()), (QStringList{found}));
    ASSERT_TRUE(h.Delete(h.Found()));
    EXPECT_FALSE(tree.Exists(deep + "/empty"));
    EXPECT_TRUE(tree.Exists(deep + "/f"));
}

TEST(WinScan, ADriveRootIsNeverReportedAndTheWindowsFolderNeverEntered)
{
    const QString drive = QDir::rootPath(); // the system drive, "C:/"
    TWorkerHarness h;
    ASSERT_TRUE(h.Scan({drive}));
    const QString windows = QDir::fromNativeSeparators(qEnvironmentVariable("SystemRoot")) + u'/';
    EXPECT_FALSE(h.Found().isEmpty()); // a prefix or a system holds empty folders of its own
    for (const QString& found : h.Found()) {
        EXPECT_NE(found, drive);
        EXPECT_FALSE(found.startsWith(windows, Qt::CaseInsensitive)) << found.toStdString();
    }
}
