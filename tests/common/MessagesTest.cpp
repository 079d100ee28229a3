// SPDX-License-Identifier: MIT
#include "common/Messages.h"

#include "common/PLanguage.h"
#include "common/TextFile.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#include <memory>

using namespace Qt::StringLiterals;

// Readable failure messages for Qt strings.
[[maybe_unused]] static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
// No comparison in these tests prints a list, hence maybe_unused; static keeps the helper private
// to this source file.
[[maybe_unused]] static void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{';
    for (qsizetype i = 0; i < list.size(); ++i)
        *os << (i == 0 ? "\"" : ", \"") << list[i].toStdString() << '"';
    *os << '}';
}

namespace {

struct TMessageCase
{
    // Points at the global message itself, so the table shows whatever the latest LoadMessages put
    // there. The address also tells the messages apart.
    const QString* Text;
    QString Key;
    QString Default;
};

// Each key equals the name of its variable, and each default must match the program's text letter
// for letter. Only addresses of the messages are taken here, so it does not matter whether those
// globals are initialized before this table. A new message needs a row of its own, as both tests
// check just what is listed.
const TMessageCase AllMessages[] = {
    {&D_Scanning, u"D_Scanning"_s, u"Scanning"_s},
    {&D_LocalDisk, u"D_LocalDisk"_s, u"Local Disk"_s},
    {&D_DeletefolderSure, u"D_DeletefolderSure"_s,
     u"Are you sure you want to delete these empty folders?"_s},
    {&D_DeleteConfirmation, u"D_DeleteConfirmation"_s, u"Confirmation"_s},
    {&D_DeleteFinish, u"D_DeleteFinish"_s, u"Selected Folders deleted."_s},
    {&D_Total, u"D_Total"_s, u"Total"_s},
    {&D_DeleteRestoreSure, u"D_DeleteRestoreSure"_s,
     u"Are you sure of deleting selected restore point?"_s},
    {&D_RestoreSure, u"D_RestoreSure"_s, u"Are you sure of restoring selected restore point?"_s},
    {&D_RestoreFinish, u"D_RestoreFinish"_s, u"Restore Folders Finish."_s},
    {&D_ClearAllSure, u"D_ClearAllSure"_s, u"Are you sure of clearing all exclusion folders?"_s},
    {&D_DeleteSure, u"D_DeleteSure"_s, u"Are you sure of deleting exclusion folders selected?"_s},
    {&D_DeleteFailed, u"D_DeleteFailed"_s,
     u"Some folders could not be deleted because they are no longer empty or cannot be changed."_s},
    {&D_DeleteNone, u"D_DeleteNone"_s,
     u"No folder could be deleted because they are no longer empty or cannot be changed."_s},
    {&D_ProgressOf, u"D_ProgressOf"_s, u"of"_s},
    {&D_RestorePointFailed, u"D_RestorePointFailed"_s,
     u"The restore point could not be saved, so no folder was deleted."_s},
    {&D_RestoreFailed, u"D_RestoreFailed"_s,
     u"Some folders could not be re-created; the restore point was kept."_s},
    {&D_ScanFolderNotHeld, u"D_ScanFolderNotHeld"_s,
     u"This folder cannot be scanned: its path holds a name that cannot be recorded exactly (a "
     "trailing blank, a line break or another control character, or an invalid character)."_s},
    {&D_ScanFolderSystem, u"D_ScanFolderSystem"_s,
     u"This folder cannot be scanned: it lies on a file system that the system makes up for "
     "itself, which holds no folders of yours."_s},
    {&D_ScanRootSystem, u"D_ScanRootSystem"_s,
     u"This is one of the system's own folders. Nothing in it is ever reported or deleted, so "
     "the scan finds nothing here."_s},
    {&D_ScanRootInSystem, u"D_ScanRootInSystem"_s,
     u"This folder lies inside one of the system's own folders. Nothing in them is ever reported "
     "or deleted, so the scan finds nothing here."_s},
    {&D_ScanRootHome, u"D_ScanRootHome"_s,
     u"This is your home folder. It is never reported or deleted itself, and neither are your "
     "desktop's own folders in it (Desktop, Documents, Downloads and the like); only empty "
     "folders below them are found."_s},
    {&D_ScanRootDesktop, u"D_ScanRootDesktop"_s,
     u"This is one of your desktop's own folders (Desktop, Documents, Downloads and the like). "
     "It is never reported or deleted itself; only empty folders inside it are found."_s},
    {&D_ScanRootData, u"D_ScanRootData"_s,
     u"This folder holds Quillet's data folder or lies inside it. The data folder and the "
     "folders above it are never reported or deleted, so the scan finds nothing of them."_s},
    {&D_RestoreEraseFailed, u"D_RestoreEraseFailed"_s,
     u"The restore point could not be erased, so it was kept."_s},
    {&D_StoreLockWait, u"D_StoreLockWait"_s,
     u"Waiting for another Quillet, which is changing this file:"_s},
    {&D_StoreLockGiveUp, u"D_StoreLockGiveUp"_s, u"Give Up"_s},
    {&D_StoreLockGaveUp, u"D_StoreLockGaveUp"_s,
     u"Quillet stopped waiting for another Quillet; nothing was changed."_s},
};

// A translator over a program folder whose only language file holds `lines`, or none at all.
class TMessagesTest : public testing::Test
{
protected:
    std::unique_ptr<TLanguage> Language(const QStringList* lines)
    {
        // The counter gives every call a fresh folder, program1, then program2. A later call
        // without lines therefore finds no language file, not the one an earlier call wrote.
        const QString program = FDir.path() + u"/program"_s + QString::number(++FPrograms);
        // Null means no file and no "Language" folder; a pointer to an empty list would still
        // create an empty English.lng.
        if (lines != nullptr) {
            // EXPECT_TRUE and not ASSERT_TRUE, because the latter returns without a value and
            // would not compile in a function that returns a pointer.
            EXPECT_TRUE(QDir().mkpath(program + u"/Language"_s));
            EXPECT_TRUE(WriteTextFile(program + u"/Language/English.lng"_s, *lines));
        }
        // No SelectLanguage is needed: the constructor leaves the last scanned file loaded, and
        // here there is at most one.
        return std::make_unique<TLanguage>(u"Scanner"_s, TLanguage::TProgramFolder(program));
    }

    // GoogleTest builds a new fixture for each test, so the folder starts empty and the counter at
    // 0.
    QTemporaryDir FDir;
    int FPrograms = 0;
};

TEST_F(TMessagesTest, FileLackingKeysGivesTranslatedEmptyAndDefaultTexts)
{
    // Covers three outcomes: two keys with a translation, D_Total present but blank, and all
    // others absent.
    const QStringList lines{
        u"[Quillet_M]"_s,
        u"D_Scanning=Durchsuchen"_s,
        u"D_DeleteFailed=Einige Ordner wurden nicht gelöscht."_s,
        u"D_Total="_s,
        // Same keys in another section are not messages.
        u"[Scanner_M]"_s,
        u"D_LocalDisk=Wrong"_s,
        u"D_RestoreFailed=Wrong"_s,
    };
    // Although the translator is built for "Scanner", the messages come from [Quillet_M].
    // D_LocalDisk must therefore stay "Local Disk" despite its entry in [Scanner_M].
    const auto language = Language(&lines);
    LoadMessages(*language);

    for (const TMessageCase& message : AllMessages) {
        SCOPED_TRACE(message.Key.toStdString());
        // The default is what an absent key gives; the branches below replace it for the three
        // keys the file holds in the right section.
        QString expected = message.Default;
        // Compares addresses, not texts, so the choice of the expected text does not depend on
        // what was loaded.
        if (message.Text == &D_Scanning)
            expected = u"Durchsuchen"_s;
        else if (message.Text == &D_DeleteFailed)
            expected = u"Einige Ordner wurden nicht gelöscht."_s;
        else if (message.Text == &D_Total)
            expected = QString();
        EXPECT_EQ(*message.Text, expected);
    }
}

// Loading again replaces every message, so no text of the earlier language stays behind.
TEST_F(TMessagesTest, WithoutLanguageFileEveryMessageHasItsDefault)
{
    QStringList translated{u"[Quillet_M]"_s};
    // Every key gets the text "x", which is no message's default, so a message skipped by the
    // second load would stand out.
    for (const TMessageCase& message : AllMessages)
        translated << message.Key + u"=x"_s;
    // The translator is a temporary that is gone after this statement. The messages are QStrings
    // with their own text, so they remain valid.
    LoadMessages(*Language(&translated));
    // Proves that the first load took effect; otherwise the defaults expected below might merely
    // have been there from the start.
    ASSERT_EQ(D_RestoreFailed, u"x"_s);

    // Without a language file each lookup gives its default, and that has to overwrite the "x"
    // from before.
    LoadMessages(*Language(nullptr));

    for (const TMessageCase& message : AllMessages) {
        SCOPED_TRACE(message.Key.toStdString());
        EXPECT_EQ(*message.Text, message.Default);
    }
}

} // namespace
