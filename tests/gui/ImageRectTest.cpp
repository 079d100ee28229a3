// SPDX-License-Identifier: MIT
// The image strip panel offscreen: item rectangles, new items, picture copies and real painting.
#include "controls/PImageRect.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QImage>
#include <QTimer>

#include "tests/support/EventPump.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace Qt::StringLiterals;

// GoogleTest finds PrintTo by argument-dependent lookup, and QRect belongs to the global
// namespace, so this overload has to stand outside the unnamed one below.
[[maybe_unused]] static void PrintTo(const QRect& rect, std::ostream* os)
{
    *os << '(' << rect.x() << ", " << rect.y() << ", " << rect.width() << " x " << rect.height()
        << ')';
}
[[maybe_unused]] static void PrintTo(const QColor& colour, std::ostream* os)
{
    *os << colour.name(QColor::HexArgb).toStdString();
}

namespace {

// The four colours differ and are opaque, so one exact pixel comparison tells which item, or the
// bare panel, was painted there.
const QColor KBackground(10, 20, 30);
const QColor KRed(220, 0, 0);
const QColor KBlue(0, 0, 220);
const QColor KGreen(0, 200, 0);

// Needs a running QGuiApplication, as any QPixmap does. The content of a new pixmap is undefined
// until it is filled.
QPixmap Solid(int width, int height, const QColor& colour)
{
    QPixmap picture(width, height);
    picture.fill(colour);
    return picture;
}

// A new item starts out with the panel's current size, so the bounds are always written over it.
// An empty picture is allowed and gives an item with a rectangle but nothing to draw.
TImageItem* AddItem(TImageRect& panel, const QPixmap& picture, QRect bounds,
                    TAlign align = TAlign::alNone, bool stretch = false)
{
    TImageItem* item = panel.Items()->Add();
    item->SetPicture(picture);
    item->SetLeft(bounds.x());
    item->SetTop(bounds.y());
    item->SetWidth(bounds.width());
    item->SetHeight(bounds.height());
    item->SetAlign(align);
    item->SetStretch(stretch);
    return item;
}

// grab() paints the widget even when it was never shown, so most tests here need no show(). It
// also sends the panel a paint event, which matters wherever paints are counted.
QImage Grab(TImageRect& panel)
{
    return panel.grab().toImage();
}

// Counts the paint events a widget receives.
class TPaintCounter : public QObject
{
public:
    int FPaints = 0;

protected:
    // Only looks on: the base class returns false, so the event still reaches the panel and gets
    // painted.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++FPaints;
        return QObject::eventFilter(watched, event);
    }
};

// Each test gets a fresh panel, 100 x 40, with a background that none of the pictures uses.
class TImageRectPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FPanel.resize(100, 40);
        FPanel.SetColor(KBackground);
    }

    TImageRect FPanel;
};

// --- Item rectangles ----------------------------------------------------------------------------

struct TRectCase
{
    TAlign FAlign;
    QRect FExpected;
};

[[maybe_unused]] void PrintTo(const TRectCase& c, std::ostream* os)
{
    *os << "align " << static_cast<int>(c.FAlign);
}

class TImageItemRect : public ::testing::TestWithParam<TRectCase>
{
};

TEST_P(TImageItemRect, FollowsTheAlignmentAtTheControlsSize)
{
    TImageRect panel;
    panel.resize(200, 100);
    // The picture stays empty because the rectangle must come from bounds, alignment and panel
    // size alone.
    TImageItem* item = AddItem(panel, {}, {10, 20, 30, 40}, GetParam().FAlign);
    EXPECT_EQ(panel.GetItemRect(*item), GetParam().FExpected);
}

// Top and bottom keep only the item's height, left and right only its width, and client keeps
// neither. The far edges are measured from the 200 x 100 panel: alBottom starts at 100 - 40 = 60,
// alRight at 200 - 30 = 170.
INSTANTIATE_TEST_SUITE_P(Aligns, TImageItemRect,
                         ::testing::Values(TRectCase{TAlign::alNone, {10, 20, 30, 40}},
                                           TRectCase{TAlign::alCustom, {10, 20, 30, 40}},
                                           TRectCase{TAlign::alTop, {0, 0, 200, 40}},
                                           TRectCase{TAlign::alBottom, {0, 60, 200, 40}},
                                           TRectCase{TAlign::alLeft, {0, 0, 30, 100}},
                                           TRectCase{TAlign::alRight, {170, 0, 30, 100}},
                                           TRectCase{TAlign::alClient, {0, 0, 200, 100}}));

// --- Construction, new items, copies ------------------------------------------------------------

TEST(ImageRect, NewControlAndNewItemsTakeTheirDefaults)
{
    TImageRect fresh;
    EXPECT_EQ(fresh.size(), QSize(105, 105));
    EXPECT_EQ(fresh.Color(), fresh.palette().color(QPalette::Base));
    EXPECT_EQ(fresh.Align(), TAlign::alNone);
    EXPECT_EQ(fresh.Items()->Count(), 0);
    EXPECT_EQ(fresh.Items()->Owner(), &fresh);

    TImageRect panel;
    panel.resize(537, 17);
    TImageCollection& items = *panel.Items();
    items.Add();
    TImageItem* second = items.Add();
    // The size is taken when the item is made, not followed afterwards.
    panel.resize(300, 40);

    EXPECT_EQ(items.GetImageItem(0)->Name(), u"Image_0"_s);
    EXPECT_EQ(second->Name(), u"Image_1"_s);
    EXPECT_EQ(second->GetDisplayName(), u"Image_1"_s);
    EXPECT_EQ(second->Index(), 1);
    EXPECT_EQ(second->OwnerControl(), &panel);
    EXPECT_EQ(QRect(second->Left(), second->Top(), second->Width(), second->Height()),
              QRect(0, 0, 537, 17));
    EXPECT_FALSE(second->Stretch());
    EXPECT_EQ(second->Align(), TAlign::alNone);
    EXPECT_TRUE(second->Visible());
    EXPECT_TRUE(second->Picture().isNull());
    // Two items exist, so index 2 is just past the end and gives null.
    EXPECT_EQ(items.GetImageItem(2), nullptr);

    // Removing the first item moves the second from index 1 to 0, yet its name stays Image_1:
    // names are given once and do not follow the index. The pointer to the second item must stay
    // valid.
    items.Delete(0);
    EXPECT_EQ(items.Count(), 1);
    EXPECT_EQ(second->Index(), 0);
    EXPECT_EQ(second->Name(), u"Image_1"_s);
}

TEST(ImageRect, AssignToCopiesOnlyThePictureAndRefusesOtherDestinations)
{
    TImageRect panel;
    // Source and destination differ in bounds, alignment, stretch and visibility, so anything
    // copied besides the picture would show up below.
    TImageItem* source = AddItem(panel, Solid(7, 3, KRed), {1, 2, 3, 4}, TAlign::alClient, true);
    TImageItem* destination = AddItem(panel, Solid(2, 2, KBlue), {5, 6, 7, 8}, TAlign::alRight);
    destination->SetVisible(false);

    ASSERT_TRUE(source->AssignTo(destination));
    // QPixmap has no equality operator, so the pictures are compared as images.
    EXPECT_EQ(destination->Picture().toImage(), source->Picture().toImage());
    EXPECT_EQ(
        QRect(destination->Left(), destination->Top(), destination->Width(), destination->Height()),
        QRect(5, 6, 7, 8));
    EXPECT_EQ(destination->Align(), TAlign::alRight);
    EXPECT_FALSE(destination->Stretch());
    EXPECT_FALSE(destination->Visible());

    QObject other;
    EXPECT_FALSE(source->AssignTo(&other));
    EXPECT_FALSE(source->AssignTo(&panel));
    EXPECT_FALSE(source->AssignTo(nullptr));
}

// --- Painting -----------------------------------------------------------------------------------

TEST_F(TImageRectPanel, WithoutItemsShowsOnlyTheBackground)
{
    const QImage image = Grab(FPanel);
    for (int y = 0; y < image.height(); ++y) {
        // ASSERT ends the test at the first wrong pixel instead of reporting up to 4000 of them.
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixelColor(x, y), KBackground) << x << ", " << y;
    }
}

TEST_F(TImageRectPanel, ClientItemCoversTheControlOnlyWhenStretched)
{
    TImageItem* item = AddItem(FPanel, Solid(10, 8, KRed), {}, TAlign::alClient, true);
    // One size is smaller than the fixture's 100 x 40 and one larger, so a picture stretched to an
    // outdated size would miss the far corners or the colour.
    for (const QSize size : {QSize(60, 30), QSize(200, 90)}) {
        FPanel.resize(size);
        const QImage image = Grab(FPanel);
        for (const QPoint corner :
             {QPoint(0, 0), QPoint(size.width() - 1, 0), QPoint(0, size.height() - 1),
              QPoint(size.width() - 1, size.height() - 1)})
            EXPECT_EQ(image.pixelColor(corner), KRed) << size.width() << " at " << corner.x();
    }

    item->SetStretch(false);
    const QImage image = Grab(FPanel);
    // Unstretched, the 10 x 8 picture sits at the top left: (9, 7) is its last pixel, while column
    // 10 and row 8 are already background.
    EXPECT_EQ(image.pixelColor(9, 7), KRed);
    EXPECT_EQ(image.pixelColor(10, 0), KBackground);
    EXPECT_EQ(image.pixelColor(0, 8), KBackground);
}

TEST_F(TImageRectPanel, NaturalSizePictureReachesPastItsRectangle)
{
    // The 3 x 3 bounds only place the picture; they neither clip nor scale it. From (5, 5) its 20
    // x 10 pixels cover columns 5 to 24 and rows 5 to 14.
    AddItem(FPanel, Solid(20, 10, KBlue), {5, 5, 3, 3});
    const QImage image = Grab(FPanel);
    EXPECT_EQ(image.pixelColor(5, 5), KBlue);
    EXPECT_EQ(image.pixelColor(24, 14), KBlue);
    EXPECT_EQ(image.pixelColor(25, 5), KBackground);
    EXPECT_EQ(image.pixelColor(4, 5), KBackground);
    EXPECT_EQ(image.pixelColor(5, 15), KBackground);
}

TEST_F(TImageRectPanel, RightItemFollowsTheRightEdgeAndAFreeItemStays)
{
    AddItem(FPanel, Solid(10, 40, KRed), {0, 0, 10, 0}, TAlign::alRight);
    AddItem(FPanel, Solid(10, 10, KBlue), {20, 5, 10, 10});
    // The items were added at width 100. After widening, the red strip must start at 160 - 10 =
    // 150, and its former place at column 90 must be bare.
    FPanel.resize(160, 40);

    const QImage image = Grab(FPanel);
    EXPECT_EQ(image.pixelColor(150, 20), KRed);
    EXPECT_EQ(image.pixelColor(159, 39), KRed);
    EXPECT_EQ(image.pixelColor(149, 20), KBackground);
    EXPECT_EQ(image.pixelColor(90, 20), KBackground);
    EXPECT_EQ(image.pixelColor(20, 5), KBlue);
    EXPECT_EQ(image.pixelColor(29, 14), KBlue);
}

TEST_F(TImageRectPanel, LaterItemsCoverEarlierOnesAndSkippedItemsStopNothing)
{
    AddItem(FPanel, {}, {0, 0, 100, 40}, TAlign::alNone, true); // no picture
    AddItem(FPanel, Solid(20, 20, KBlue), {0, 0, 20, 20});
    AddItem(FPanel, Solid(10, 10, KRed), {0, 0, 10, 10});
    // Were it drawn, this item would turn the first three points checked below green.
    AddItem(FPanel, Solid(30, 30, KGreen), {0, 0, 30, 30})->SetVisible(false);
    AddItem(FPanel, Solid(5, 5, KGreen), {60, 0, 5, 5});

    const QImage image = Grab(FPanel);
    // (5, 5) lies in both red and blue, and the later red wins. (15, 15) is past the red but
    // inside the blue, and (25, 25) is past both.
    EXPECT_EQ(image.pixelColor(5, 5), KRed);
    EXPECT_EQ(image.pixelColor(15, 15), KBlue);
    EXPECT_EQ(image.pixelColor(25, 25), KBackground);
    // The last item shows that painting went on after the item without a picture and the hidden
    // one.
    EXPECT_EQ(image.pixelColor(62, 2), KGreen);
}

TEST_F(TImageRectPanel, HidingAnItemShowsAtTheNextPaintWithoutARepaintOfItsOwn)
{
    TImageItem* item = AddItem(FPanel, Solid(10, 10, KRed), {0, 0, 10, 10});
    TPaintCounter counter;
    FPanel.installEventFilter(&counter);
    FPanel.show();
    ASSERT_TRUE(PumpUntil([&] { return counter.FPaints > 0; }));
    // Lets any further paints caused by showing the window arrive before the count is taken.
    PumpFor(50);
    EXPECT_EQ(Grab(FPanel).pixelColor(5, 5), KRed);

    // Read after the grab above, whose own paint is counted too; taken earlier, the comparison
    // below would fail.
    const int paints = counter.FPaints;
    item->SetVisible(false);
    PumpFor(100);
    EXPECT_EQ(counter.FPaints, paints);

    // The owner has to ask for the repaint; only then does the hidden item vanish from the screen.
    FPanel.update();
    ASSERT_TRUE(PumpUntil([&] { return counter.FPaints > paints; }));
    EXPECT_EQ(Grab(FPanel).pixelColor(5, 5), KBackground);
}

} // namespace
