// SPDX-License-Identifier: MIT
// The delete command with the data folder on a full disk: the restore point cannot be written,
// so nothing is deleted, the user is told, and the store file keeps its old points.
#include "common/Messages.h"
#include "forms/MessageBoxes.h"
#include "forms/Unit_Main.h"

#include "tests/gui/ProgramFixture.h"
#include "tests/support/MountGuard.h"
#include "tests/support/TempTree.h"

#include <QFile>
#include <QScopeGuard>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using FullDiskDelete = TProgramFixture;

TEST_F(FullDiskDelete, NothingIsDeletedWithoutARestorePointOnDisk)
{
    ShowMain();
    std::vector<TMessageBoxRequest> boxes;
    SetMessageBoxHook([&](const TMessageBoxRequest& r) {
        boxes.push_back(r);
        return QMessageBox::Ok;
    });
    const auto unhook = qScopeGuard([] { SetMessageBoxHook({}); });
    TTempTree tree;
    tree.Dir("A");
    tree.Dir("B");
    ASSERT_TRUE(FMain->AddScanResults({tree.Path(u"A"_s) + u'/', tree.Path(u"B"_s) + u'/'},
                                      {u"12/20/2026"_s, u"12/20/2026"_s}));
    for (int i = 0; i < 2; ++i)
        FMain->FListModel->SetChecked(i, true);

    TMountGuard mount(QFile::encodeName(FHome.DataFolder()).toStdString(), "64k");
    if (!mount.Mounted())
        GTEST_SKIP() << mount.Why();
    const QString restore = FHome.DataFolder() + u"/Restore.ini"_s;
    const QByteArray old = "[20.12.2026 10:00:00]\r\nOld0=/home/user/Old\r\n\r\n";
    PutFile(restore, old);
    ASSERT_TRUE(mount.FillUp()) << mount.Why();

    FMain->dxBarButton_File_DeleteSelectedFolderClick();
    EXPECT_TRUE(tree.IsFolder("A"));
    EXPECT_TRUE(tree.IsFolder("B"));
    EXPECT_EQ(FileBytes(restore), old);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].FText, D_RestorePointFailed);
    EXPECT_EQ(boxes[1].FIcon, QMessageBox::Warning);
    EXPECT_EQ(FMain->FListModel->Rows().size(), 2u);
}

} // namespace
