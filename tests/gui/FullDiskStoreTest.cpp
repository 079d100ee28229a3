// SPDX-License-Identifier: MIT
// The delete command when its restore point cannot be written (the data folder on a full disk,
// a path the store file could not give back): nothing is deleted, the user is told, and the
// store file keeps its old points.
#include "common/Messages.h"
#include "forms/MessageBoxes.h"
#include "forms/Unit_Main.h"

#include "tests/gui/ProgramFixture.h"
#include "tests/support/MountGuard.h"
#include "tests/support/TempTree.h"
#include "tests/support/WorkerHarness.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class UnrecordedDelete : public TProgramFixture
{
protected:
    // Lists the tree's folders `names`, ticks them all and runs the delete command; the
    // message boxes it showed.
    std::vector<TMessageBoxRequest> DeleteAll(const TTempTree& tree, const QStringList& names)
    {
        QStringList paths;
        for (const QString& name : names)
            paths.append(tree.Path(name) + u'/');
        EXPECT_TRUE(
            FMain->AddScanResults(FoundFolders(paths, QStringList(paths.size(), u"12/20/2026"_s))));
        for (int i = 0; i < static_cast<int>(names.size()); ++i)
            FMain->FListModel->SetChecked(i, true);
        std::vector<TMessageBoxRequest> boxes;
        SetMessageBoxHook([&](const TMessageBoxRequest& r) {
            boxes.push_back(r);
            return QMessageBox::Ok;
        });
        const auto unhook = qScopeGuard([] { SetMessageBoxHook({}); });
        FMain->dxBarButton_File_DeleteSelectedFolderClick();
        return boxes;
    }

    void ExpectNothingDeleted(const std::vector<TMessageBoxRequest>& boxes, const TTempTree& tree,
                              const QStringList& names)
    {
        for (const QString& name : names)
            EXPECT_TRUE(tree.IsFolder(name.toStdString())) << name.toStdString();
        ASSERT_EQ(boxes.size(), 2u);
        // The reason follows, naming the store file.
        EXPECT_TRUE(boxes[1].FText.startsWith(D_RestorePointFailed + u"\n\n"_s))
            << boxes[1].FText.toStdString();
        EXPECT_TRUE(boxes[1].FText.contains(u"Restore.ini"_s)) << boxes[1].FText.toStdString();
        EXPECT_EQ(boxes[1].FIcon, QMessageBox::Warning);
        EXPECT_EQ(FMain->FListModel->Rows().size(), static_cast<std::size_t>(names.size()));
    }
};

TEST_F(UnrecordedDelete, OnAFullDiskNothingIsDeleted)
{
    ShowMain();
    TMountGuard mount(QFile::encodeName(FHome.DataFolder()).toStdString(), "64k");
    if (!mount.Mounted())
        GTEST_SKIP() << mount.Why();
    const QString restore = FHome.DataFolder() + u"/Restore.ini"_s;
    const QByteArray old = "[20.12.2026 10:00:00]\r\nOld0=/home/user/Old\r\n\r\n";
    PutFile(restore, old);
    ASSERT_TRUE(mount.FillUp()) << mount.Why();

    TTempTree tree;
    tree.Dir("A");
    tree.Dir("B");
    const QStringList names{u"A"_s, u"B"_s};
    ExpectNothingDeleted(DeleteAll(tree, names), tree, names);
    EXPECT_EQ(FileBytes(restore), old);
}

TEST_F(UnrecordedDelete, APathTheStoreCouldNotGiveBackIsNotDeleted)
{
    ShowMain();
    for (const char* name : {"trail ", "two\nlines", "tab\there"}) {
        SCOPED_TRACE(name);
        TTempTree tree;
        tree.Dir("fine");
        tree.Dir(name);
        const QStringList names{u"fine"_s, QString::fromUtf8(name)};
        ExpectNothingDeleted(DeleteAll(tree, names), tree, names);
        EXPECT_FALSE(QFileInfo::exists(FHome.DataFolder() + u"/Restore.ini"_s));
        FMain->FListModel->RemoveRowsWhere([](const auto&) { return true; });
    }
}

} // namespace
