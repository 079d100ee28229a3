// SPDX-License-Identifier: MIT
#include "forms/ListLayout.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QListView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionHeader>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <vector>

namespace {

// A shown report list of three fixed columns in a fixed-size window, as the main window has.
class ListLayoutTest : public testing::Test
{
protected:
    void SetUp() override
    {
        FModel.setColumnCount(3);
        FHost.setFixedSize(420, 320);
        FList = new QTreeView(&FHost);
        FList->setGeometry(10, 40, 300, 200);
        FList->setRootIsDecorated(false);
        FList->setUniformRowHeights(true);
        FList->header()->setStretchLastSection(false);
        FList->setModel(&FModel);
        FHost.show();
        Settle();
    }

    static void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    void SetWidths(const std::vector<int>& widths)
    {
        for (int i = 0; i < static_cast<int>(widths.size()); ++i)
            FList->header()->resizeSection(i, widths[i]);
    }

    std::vector<int> Widths() const
    {
        std::vector<int> widths;
        for (int i = 0; i < FList->header()->count(); ++i)
            widths.push_back(FList->header()->sectionSize(i));
        return widths;
    }

    int Total() const
    {
        const std::vector<int> widths = Widths();
        return std::accumulate(widths.begin(), widths.end(), 0);
    }

    void AddRows(int count)
    {
        for (int i = 0; i < count; ++i) {
            QList<QStandardItem*> row;
            for (int c = 0; c < 3; ++c)
                row.append(new QStandardItem(QStringLiteral("cell")));
            FModel.appendRow(row);
        }
    }

    int ClientWidth() const { return FList->viewport()->width(); }
    bool ScrollsSideways() const { return FList->horizontalScrollBar()->isVisible(); }
    bool ScrollsDown() const { return FList->verticalScrollBar()->isVisible(); }
    int ScrollBarExtent() const
    {
        return FList->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                           FList->verticalScrollBar());
    }

    QStandardItemModel FModel; // outlives the list
    QWidget FHost;
    QTreeView* FList = nullptr;
};

// k = 1 widens the last column by what the two others leave of the client width.
TEST_F(ListLayoutTest, LastColumnTakesWhatIsLeftButNeverLessThanFive)
{
    AddRows(2); // rows that need no scroll bar
    Settle();
    ASSERT_FALSE(ScrollsDown());
    const int client = ClientWidth();

    struct TCase
    {
        int Left; // client width minus the two other columns
        int Expected;
    };
    const TCase cases[] = {
        {-40, 50}, // list narrower than its other columns: unchanged
        {0, 50},   // nothing left: unchanged
        {1, 5},    {4, 5}, {5, 5}, {6, 6}, {120, 120},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "left " << c.Left);
        SetWidths({100, client - c.Left - 100, 50});
        StretchColumn(FList, 1);
        EXPECT_EQ(Widths(), (std::vector<int>{100, client - c.Left - 100, c.Expected}));
        EXPECT_TRUE(FList->viewport()->updatesEnabled());
    }
}

// Whoever suspended the rows' repainting before a stretch resumes it after: the stretch never
// leaves it suspended, not even when it ran inside another suspension.
TEST_F(ListLayoutTest, StretchingLeavesRepaintingAsItFoundIt)
{
    AddRows(2);
    Settle();
    struct TCase
    {
        const char* FName;
        QWidget* FSuspended;
    };
    const TCase cases[] = {{"nothing suspended", nullptr},
                           {"the list suspended", FList},
                           {"its window suspended", &FHost},
                           {"the rows suspended", FList->viewport()}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.FName);
        if (c.FSuspended != nullptr)
            c.FSuspended->setUpdatesEnabled(false);
        StretchColumn(FList, 1);
        EXPECT_EQ(FList->viewport()->updatesEnabled(), c.FSuspended == nullptr);
        if (c.FSuspended != nullptr)
            c.FSuspended->setUpdatesEnabled(true);
        EXPECT_TRUE(FList->viewport()->updatesEnabled());
    }
}

TEST_F(ListLayoutTest, SecondFromRightFillsTheListAndTheOthersKeepTheirWidths)
{
    AddRows(2);
    Settle();
    SetWidths({120, 40, 60});
    StretchColumn(FList, 2);
    Settle();
    EXPECT_EQ(Widths(), (std::vector<int>{120, ClientWidth() - 180, 60}));
    EXPECT_FALSE(ScrollsSideways());
}

// The empty list keeps room for the scroll bar of the coming rows; a call right after rows come
// or go (before the list has shown or hidden its bar) fits the width the list settles on.
TEST_F(ListLayoutTest, FollowsTheScrollBarThatRowsBringAndTake)
{
    SetWidths({120, 40, 60});
    StretchColumn(FList, 2);
    Settle();
    EXPECT_EQ(Total(), ClientWidth() - ScrollBarExtent());

    AddRows(2);
    StretchColumn(FList, 2);
    Settle();
    ASSERT_FALSE(ScrollsDown());
    EXPECT_EQ(Total(), ClientWidth());
    EXPECT_FALSE(ScrollsSideways());

    AddRows(100);
    StretchColumn(FList, 2);
    Settle();
    ASSERT_TRUE(ScrollsDown());
    EXPECT_EQ(Total(), ClientWidth());
    EXPECT_FALSE(ScrollsSideways());

    FModel.removeRows(2, 100);
    StretchColumn(FList, 2);
    Settle();
    ASSERT_FALSE(ScrollsDown());
    EXPECT_EQ(Total(), ClientWidth());

    FModel.removeRows(0, 2);
    StretchColumn(FList, 2);
    Settle();
    EXPECT_EQ(Total(), ClientWidth() - ScrollBarExtent());
    EXPECT_EQ(Widths()[0], 120);
    EXPECT_EQ(Widths()[2], 60);
}

TEST_F(ListLayoutTest, ColumnOutsideTheListChangesNothing)
{
    AddRows(2);
    SetWidths({100, 40, 60});
    for (int k : {0, 4, -1}) {
        SCOPED_TRACE(testing::Message() << "k " << k);
        StretchColumn(FList, k);
        EXPECT_EQ(Widths(), (std::vector<int>{100, 40, 60}));
    }
}

// Lists without a column header or without columns: nothing to stretch, and they still repaint.
TEST(StretchColumn, ListsWithoutColumnsAreLeftAlone)
{
    QWidget host;
    auto* noModel = new QTreeView(&host);
    auto* noColumns = new QTreeView(&host);
    QStandardItemModel empty(3, 0);
    noColumns->setModel(&empty);
    auto* plain = new QListView(&host);
    QStringListModel names({QStringLiteral("a"), QStringLiteral("b")});
    plain->setModel(&names);
    host.resize(300, 600);
    noColumns->move(0, 200);
    plain->move(0, 400);
    host.show();

    for (QAbstractItemView* list :
         std::initializer_list<QAbstractItemView*>{noModel, noColumns, plain, nullptr}) {
        StretchColumn(list, 1);
        if (list != nullptr) {
            EXPECT_TRUE(list->viewport()->updatesEnabled());
        }
    }
    EXPECT_EQ(noColumns->header()->count(), 0);
    EXPECT_EQ(names.rowCount(), 2);
}

// A resize that reaches the list while it is being torn down must not touch its header.
TEST(StretchColumn, ListBeingDestroyedIsLeftAlone)
{
    QStandardItemModel model(2, 3);
    auto* list = new QTreeView;
    list->setModel(&model);
    list->show();
    QObject context;
    bool reached = false;
    QObject::connect(list, &QObject::destroyed, &context, [&reached, list] {
        StretchColumn(list, 1);
        reached = true;
    });
    delete list;
    EXPECT_TRUE(reached);
}

TEST_F(ListLayoutTest, CheckAllBoxSitsCentredOverTheHeader)
{
    // Beside the list, and with the list one level further down than the box.
    auto* inner = new QWidget(&FHost);
    inner->setGeometry(0, 25, 400, 280);
    auto* deeper = new QTreeView(inner);
    deeper->setModel(&FModel);
    deeper->setGeometry(10, 30, 300, 200);
    inner->show();
    Settle();

    struct TCase
    {
        const char* Name;
        QAbstractItemView* List;
        int ListTop; // in the box's parent
    };
    const TCase cases[] = {{"same parent", FList, 40}, {"nested", deeper, 55}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QCheckBox box(&FHost);
        box.setFixedSize(13, 13); // smaller than most styles' indicator
        PlaceCheckAllBox(&box, c.List);
        QHeaderView* header = static_cast<QTreeView*>(c.List)->header();
        const int headerTop = c.ListTop + header->y(); // below the list's frame
        const QSize indicator(box.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &box),
                              box.style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, &box));
        ASSERT_GT(header->height(), indicator.height());
        EXPECT_EQ(box.size(), indicator);
        EXPECT_EQ(box.y(), headerTop + (header->height() - indicator.height()) / 2);
    }
}

// Some styles draw a tick box larger than five blanks (Adwaita-Dark: 22 pixels): the title's
// first letter must still start to the right of the box, and the header must hold it whole.
TEST_F(ListLayoutTest, TheFirstTitleClearsTheCheckAllBoxInEveryStyle)
{
    const QString before = QApplication::style()->name();
    for (const char* name : {"Fusion", "Windows", "Adwaita", "Adwaita-Dark"}) {
        if (!QStyleFactory::keys().contains(QLatin1String(name), Qt::CaseInsensitive))
            continue; // not installed here
        SCOPED_TRACE(name);
        QApplication::setStyle(QLatin1String(name));
        Settle();
        QCheckBox box(&FHost);
        PlaceCheckAllBox(&box, FList);
        const QString title = CheckAllRoom(&box, FList, 5) + QStringLiteral("Folder Name");
        EXPECT_TRUE(title.startsWith(QStringLiteral("     ")));
        Settle();
        QHeaderView* header = FList->header();
        QStyleOptionHeader option;
        option.initFrom(header);
        option.rect =
            QRect(header->sectionViewportPosition(0), 0, header->sectionSize(0), header->height());
        option.text = title;
        const QRect label =
            header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
        const int firstLetter =
            label.left() + header->fontMetrics().horizontalAdvance(title.left(title.indexOf(u'F')));
        const QRect boxInHeader(header->mapFrom(&FHost, box.pos()), box.size());
        EXPECT_LT(boxInHeader.right(), firstLetter);
        EXPECT_GE(boxInHeader.top(), 0);
        EXPECT_LE(boxInHeader.bottom(), header->height() - 1);
    }
    QApplication::setStyle(before);
}

} // namespace
