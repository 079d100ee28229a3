// SPDX-License-Identifier: MIT
#include "controls/ImageLists.h"
#include "controls/Skin.h"

#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QPalette>
#include <QPixmap>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeView>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Pixels a user can see: without the SVG image plug-ins an icon still "exists" but renders
// fully transparent.
int VisiblePixels(const QIcon& icon, int size)
{
    const QImage image =
        icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
    int visible = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            visible += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    return visible;
}

QImage Render(const QIcon& icon, int size)
{
    return icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
}

struct TList
{
    const char* Name;
    QIcon (*Image)(int);
    int Count;
    int Size;
};
const TList KLists[] = {{"ImageList_Tool", ImageList_Tool, 17, 16},
                        {"ImageList_Tool24", ImageList_Tool24, 4, 24}};

// The resources come in with the static GUI library, without any start-up call.
TEST(ImageLists, EveryImageIsCompiledInAndDrawsSomething)
{
    ASSERT_TRUE(QFile::exists(QStringLiteral(":/icons/tool16_00.svg")));
    for (const TList& list : KLists) {
        for (int i = 0; i < list.Count; ++i) {
            SCOPED_TRACE(testing::Message() << list.Name << " " << i);
            const QIcon icon = list.Image(i);
            ASSERT_FALSE(icon.isNull());
            // A flat picture of at least a quarter of the square, not a stray pixel or two.
            EXPECT_GE(VisiblePixels(icon, list.Size), list.Size * list.Size / 4);
        }
    }
}

TEST(ImageLists, NoTwoEntriesOfAListLookTheSame)
{
    for (const TList& list : KLists) {
        std::vector<QImage> images;
        for (int i = 0; i < list.Count; ++i)
            images.push_back(Render(list.Image(i), list.Size));
        for (int i = 0; i < list.Count; ++i) {
            for (int j = i + 1; j < list.Count; ++j)
                EXPECT_NE(images[i], images[j]) << list.Name << " " << i << " and " << j;
        }
    }
}

TEST(ImageLists, IndexOutsideAListGivesNoImage)
{
    for (const TList& list : KLists) {
        SCOPED_TRACE(list.Name);
        EXPECT_TRUE(list.Image(-1).isNull());
        EXPECT_TRUE(list.Image(list.Count).isNull());
        EXPECT_TRUE(list.Image(1000).isNull());
    }
}

TEST(ImageLists, ProgramIconDrawsAtWindowAndDesktopSizes)
{
    const QIcon icon = ProgramIcon();
    ASSERT_FALSE(icon.isNull());
    for (int size : {16, 32, 48, 64, 128}) {
        SCOPED_TRACE(size);
        EXPECT_GE(VisiblePixels(icon, size), size * size / 4);
    }
}

// The skin colours the three bars and leaves the rest of the window as the style draws it.
TEST(OfficeSkin, ColoursTheBarsButNotTheList)
{
    QMainWindow window;
    window.menuBar()->setObjectName(QStringLiteral("dxBarManager_MainBar_Menu"));
    window.menuBar()->addMenu(QStringLiteral("File"));
    auto* tool = new QToolBar(&window);
    tool->setObjectName(QStringLiteral("dxBarManager_MainBar_Tool"));
    tool->setIconSize(QSize(24, 24));
    tool->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tool->addAction(ImageList_Tool24(0), QStringLiteral("Scan"));
    window.addToolBar(tool);
    auto* status = new QStatusBar(&window);
    status->setObjectName(QStringLiteral("dxStatusBar_Main"));
    window.setStatusBar(status);
    auto* list = new QTreeView(&window);
    window.setCentralWidget(list);
    window.resize(500, 300);

    ApplyOffice2007BlueSkin(&window);
    window.show();

    // Pale blue: blue clearly above red, and light.
    const auto isPaleBlue = [](QRgb pixel) {
        return qBlue(pixel) > qRed(pixel) + 20 && qBlue(pixel) > 200;
    };
    for (QWidget* bar : std::initializer_list<QWidget*>{window.menuBar(), tool, status}) {
        SCOPED_TRACE(bar->objectName().toStdString());
        const QImage image = bar->grab().toImage();
        // Right of every item: bare bar.
        const QRgb pixel = image.pixel(image.width() - 30, image.height() / 2);
        EXPECT_TRUE(isPaleBlue(pixel)) << std::hex << pixel;
    }
    // The tool button still shows its 24-pixel image above the caption.
    EXPECT_GE(tool->widgetForAction(tool->actions().first())->height(), 24 + 12);
    const QImage rows = list->viewport()->grab().toImage();
    EXPECT_EQ(QColor(rows.pixel(rows.width() / 2, rows.height() / 2)),
              list->palette().color(QPalette::Base));
}

} // namespace
