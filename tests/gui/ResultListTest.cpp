// SPDX-License-Identifier: MIT
// The result list of the real main window: rows from scan results, the title, sorting, ticks,
// the check-all box and the selection.
#include "controls/ImageLists.h"
#include "controls/StatusBarPanels.h"
#include "forms/Unit_Main.h"

#include "tests/gui/ProgramFixture.h"
#include "tests/support/WorkerHarness.h"

#include <QAction>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Drives the main window's result list the way a user would and reads the outcome back from its
// model, title, buttons and status bar. Tests load rows through AddScanResults, then tick rows,
// click column headers or change the selection, and the helpers turn what the window shows into
// plain lists and flags to compare. The tests on this fixture work on the window that SetUp has
// shown, so the steps inside a test build on each other and their order matters. CompareDates, the
// date order itself, is tested alone without a window.
class ResultList : public TProgramFixture
{
protected:
    void SetUp() override
    {
        TProgramFixture::SetUp();
        ShowMain();
    }

    // What the list shows in one column, read from its model, so that a new column needs
    // nothing here.
    QStringList Column(int column) const
    {
        const QAbstractItemModel* model = FMain->FListModel;
        QStringList out;
        for (int row = 0; row < model->rowCount(); ++row)
            out.append(model->data(model->index(row, column), Qt::DisplayRole).toString());
        return out;
    }
    QString Title() const
    {
        return FMain->FListModel->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    bool Enabled(const char* name) const
    {
        return FMain->Command(QLatin1String(name))->isEnabled();
    }
    // The four commands that act on ticked rows must switch together, so three are compared with
    // the first. A mismatch is reported as a failure but does not end the test, and the first
    // command's state is returned either way.
    bool TickCommandsEnabled() const
    {
        const bool first = Enabled("dxBarButton_Tool_Delete");
        EXPECT_EQ(Enabled("dxBarButton_File_DeleteSelectedFolder"), first);
        EXPECT_EQ(Enabled("dxBarButton_Edit_ExclusionCheckedFolder"), first);
        EXPECT_EQ(Enabled("dxBarButton_ExclusionCheckedFolder"), first);
        return first;
    }
    // Goes through the model's check state role, as a view does, instead of setting FChecked, so
    // the check-all box and the commands get the chance to follow.
    void Tick(int row, bool on)
    {
        FMain->FListModel->setData(FMain->FListModel->index(row, 0),
                                   on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }
    // The names and dates are picked so that the two orders differ: by name a, b, c, by date c
    // (2011), a (2012), b (2013). A sort on the wrong column therefore shows.
    void AddThree()
    {
        ASSERT_TRUE(FMain->AddScanResults(
            FoundFolders({u"/d/b/"_s, u"/d/a/"_s, u"/d/c/"_s},
                         {u"01/05/2013"_s, u"12/31/2012"_s, u"02/01/2011"_s})));
    }
};

TEST_F(ResultList, ScanResultsBecomeOneUntickedRowPerEmptyTree)
{
    int calls = 0;
    // Sub lies inside Temp, so the two become one row. Temp2 merely begins with the same letters
    // and keeps its own row, which makes 2 rows out of 3 folders.
    ASSERT_TRUE(
        FMain->AddScanResults(FoundFolders({u"/c/Temp/Sub/"_s, u"/c/Temp/"_s, u"/c/Temp2/"_s},
                                           {u"01/01/2020"_s, u"02/02/2020"_s, u"03/03/2020"_s}),
                              [&](int done, int total, const QString&) {
                                  EXPECT_EQ(total, 2);
                                  EXPECT_EQ(done, ++calls);
                                  return true;
                              }));
    EXPECT_EQ(Column(0), (QStringList{u"Temp"_s, u"Temp2"_s}));
    EXPECT_EQ(Column(1), (QStringList{u"/c/Temp"_s, u"/c/Temp2"_s}));
    // The merged row has the date of its top folder, 02/02/2020, not that of Sub.
    EXPECT_EQ(Column(2), (QStringList{u"02/02/2020"_s, u"03/03/2020"_s}));
    for (const auto& row : FMain->FListModel->Rows())
        EXPECT_FALSE(row.FChecked);
    const QIcon icon = FMain->FListModel->index(0, 0).data(Qt::DecorationRole).value<QIcon>();
    // QIcon has no equality operator, so both icons are drawn at 16 pixels and the images
    // compared.
    EXPECT_EQ(icon.pixmap(16).toImage(), ImageList_Tool(6).pixmap(16).toImage());
    FMain->UpdateListCaption();
    EXPECT_EQ(Title(), u"     Folder Name(Total:2)"_s);
}

TEST_F(ResultList, AStopWhileLoadingLeavesNoRows)
{
    // The callback accepts step 1 and refuses step 2. The call must then return false and leave
    // the list empty, not half filled.
    EXPECT_FALSE(FMain->AddScanResults(FoundFolders({u"/a/"_s, u"/b/"_s, u"/c/"_s}, {{}, {}, {}}),
                                       [](int done, int, const QString&) { return done < 2; }));
    EXPECT_EQ(FMain->FListModel->rowCount(), 0);
}

TEST_F(ResultList, AnEmptyListHasABareTitleAnUntickedBoxAndNoTickCommands)
{
    FMain->UpdateListCaption();
    FMain->ListView_MainItemChecked();
    EXPECT_EQ(Title(), u"     Folder Name"_s);
    EXPECT_FALSE(FMain->CheckBox_CheckAll->isChecked());
    EXPECT_FALSE(TickCommandsEnabled());
    // The commands turn on here although there is no row to tick, so an enabled command does not
    // prove that a ticked row exists.
    FMain->CheckBox_CheckAll->setChecked(true); // a click on the box of an empty list
    EXPECT_TRUE(TickCommandsEnabled());
}

TEST_F(ResultList, TheSortDirectionRuleClickByClick)
{
    AddThree();
    // The entries are one running sequence on the same list and can't be reordered. Each column
    // remembers its own last direction: column 0 goes descending, then ascending, and after a
    // click on column 2 it turns descending again.
    const struct
    {
        int FColumn;
        QStringList FNames;
    } clicks[] = {
        {0, {u"c"_s, u"b"_s, u"a"_s}}, // the first column counts as sorted ascending already
        {0, {u"a"_s, u"b"_s, u"c"_s}},
        {2, {u"c"_s, u"a"_s, u"b"_s}}, // dates ascending: the year decides first
        {0, {u"c"_s, u"b"_s, u"a"_s}}, // back to names: opposite to how they were last shown
        {2, {u"b"_s, u"a"_s, u"c"_s}},
        {1, {u"a"_s, u"b"_s, u"c"_s}}, // a column never sorted before sorts ascending
    };
    for (const auto& click : clicks) {
        FMain->ListView_MainColumnClick(click.FColumn);
        EXPECT_EQ(Column(0), click.FNames) << "after a click on column " << click.FColumn;
    }
    // Every row kept its own path and date.
    EXPECT_EQ(Column(1), (QStringList{u"/d/a"_s, u"/d/b"_s, u"/d/c"_s}));
    EXPECT_EQ(Column(2), (QStringList{u"12/31/2012"_s, u"01/05/2013"_s, u"02/01/2011"_s}));
}

TEST(CompareDates, YearThenMonthThenDayAndOtherLengthsAreEqual)
{
    // Compared as plain text, 12/31/2012 would come after 01/05/2013, but the year decides and
    // gives -1. "1/5/2013" has 8 characters instead of 10 and yields 0, as the empty string does,
    // so 0 does not prove that two dates are the same.
    const struct
    {
        QString FA, FB;
        int FSign;
    } cases[] = {
        {u"12/31/2012"_s, u"01/05/2013"_s, -1}, {u"01/05/2013"_s, u"12/31/2012"_s, 1},
        {u"03/02/2013"_s, u"02/03/2013"_s, 1},  {u"02/03/2013"_s, u"02/04/2013"_s, -1},
        {u"02/03/2013"_s, u"02/03/2013"_s, 0},  {u""_s, u"01/01/2000"_s, 0},
        {u"1/5/2013"_s, u"12/31/2012"_s, 0},
    };
    for (const auto& c : cases) {
        const int r = CompareDates(c.FA, c.FB);
        // Reduces the result to its sign, since only that matters: 7 would become 1 - 0 = 1.
        EXPECT_EQ((r > 0) - (r < 0), c.FSign) << c.FA.toStdString() << " vs " << c.FB.toStdString();
    }
}

TEST_F(ResultList, TicksAndTheCheckAllBoxFollowEachOther)
{
    AddThree();
    Tick(0, true);
    Tick(1, true);
    EXPECT_TRUE(TickCommandsEnabled());
    EXPECT_FALSE(FMain->CheckBox_CheckAll->isChecked());
    Tick(2, true); // the last unticked row: the box follows, no row changes
    EXPECT_TRUE(FMain->CheckBox_CheckAll->isChecked());
    for (const auto& row : FMain->FListModel->Rows())
        EXPECT_TRUE(row.FChecked);
    Tick(1, false); // one row unticked: the box goes off, the others stay ticked
    EXPECT_FALSE(FMain->CheckBox_CheckAll->isChecked());
    // If the box took its own change for a click, it would clear these two rows as well.
    EXPECT_TRUE(FMain->FListModel->Rows()[0].FChecked);
    EXPECT_TRUE(FMain->FListModel->Rows()[2].FChecked);
    FMain->CheckBox_CheckAll->setChecked(true); // a click on the box ticks every row
    for (const auto& row : FMain->FListModel->Rows())
        EXPECT_TRUE(row.FChecked);
    FMain->CheckBox_CheckAll->setChecked(false);
    for (const auto& row : FMain->FListModel->Rows())
        EXPECT_FALSE(row.FChecked);
    EXPECT_FALSE(TickCommandsEnabled());
}

TEST_F(ResultList, TheSelectedRowShowsItsPathAndEnablesOpen)
{
    AddThree();
    FMain->ListView_MainSelectItem();
    EXPECT_FALSE(Enabled("dxBarButton_Tool_OpenFolder"));
    EXPECT_FALSE(Enabled("dxBarButton_File_OpenFolder"));
    EXPECT_TRUE(FMain->dxStatusBar_Main->PanelText(0).isEmpty());
    FMain->ListView_Main->selectionModel()->select(FMain->FListModel->index(1, 0),
                                                   QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
    EXPECT_TRUE(Enabled("dxBarButton_Tool_OpenFolder"));
    EXPECT_TRUE(Enabled("dxBarButton_File_OpenFolder"));
    // The rows were added as b, a, c, but the list shows them by name, so row 1 is b. The panel
    // puts two spaces before the path.
    EXPECT_EQ(FMain->dxStatusBar_Main->PanelText(0), u"  /d/b"_s);
    FMain->ListView_MainColumnClick(0); // the selection follows its row through a sort
    EXPECT_EQ(FMain->dxStatusBar_Main->PanelText(0), u"  /d/b"_s);
    FMain->ListView_Main->selectionModel()->clearSelection();
    EXPECT_FALSE(Enabled("dxBarButton_File_OpenFolder"));
    EXPECT_TRUE(FMain->dxStatusBar_Main->PanelText(0).isEmpty());
}

} // namespace
