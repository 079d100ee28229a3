// SPDX-License-Identifier: MIT
// How the real windows look offscreen: where they open, how small they may get, message box
// titles, the wizard's start folder and its banner texts under a dark palette.
#include "forms/MessageBoxes.h"
#include "forms/Unit_Exclusion.h"
#include "forms/Unit_Junk.h"
#include "forms/Unit_Main.h"
#include "forms/Unit_Restore.h"
#include "forms/Unit_ScanWizard.h"
#include "forms/WindowPlacement.h"

#include "tests/gui/ProgramFixture.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Checks the placement arithmetic on plain rectangles, without a window, so the numbers hold
// whatever screen the test runs on.
TEST(WindowPlacement, CentredFramesStayOnTheScreen)
{
    const QRect screen(0, 0, 1366, 768);
    struct TCase
    {
        const char* FName;
        QSize FFrame;
        QRect FOver;
        QPoint FTopLeft;
    };
    // Each expected point is the centring offset, then held to the screen. Case one: (1366 - 745)
    // / 2 = 310 and (768 - 512) / 2 = 128. Case three: x would be 1000 + (745 - 592) / 2 = 1076,
    // but the last x that fits is 1366 - 592 = 774; y stays 300 + 66 = 366. Case four: y would be
    // -400 + 66 = -334 and becomes 0.
    const TCase cases[] = {
        {"fits: centred, halves truncated", {745, 512}, screen, {310, 128}},
        {"larger than the screen: title bar at the top", {1490, 1060}, screen, {0, 0}},
        {"centred over a window near the right edge",
         {592, 380},
         {1000, 300, 745, 512},
         {774, 366}},
        {"centred over a window above the top", {592, 380}, {100, -400, 745, 512}, {176, 0}},
        {"centred over a window off the left", {400, 300}, {-700, 100, 745, 512}, {0, 206}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.FName);
        EXPECT_EQ(CentredTopLeft(c.FFrame, c.FOver, screen), c.FTopLeft);
    }
    // A null screen rectangle sets no limits: a frame as large as what it is centred over lands on
    // the same corner, even at negative coordinates.
    EXPECT_EQ(CentredTopLeft({100, 100}, {-50, -50, 100, 100}, QRect()), QPoint(-50, -50));
}

// Tests here start with the main window already shown, since they measure it or open dialogs and
// boxes over it.
class Look : public TProgramFixture
{
protected:
    void SetUp() override
    {
        TProgramFixture::SetUp();
        ShowMain();
    }
    void TearDown() override
    {
        // Emptied before the base teardown, so no hook outlives the test that set it.
        SetMessageBoxHook({});
        TProgramFixture::TearDown();
    }
};

TEST_F(Look, WindowsLargerThanTheScreenOpenWithTheirTitleBarOnIt)
{
    const QRect available = FMain->screen()->availableGeometry();
    // At twice the available size, plain centring would give a negative offset and push the title
    // bar off the top.
    FMain->resize(available.size() * 2);
    CentreWindow(FMain, available);
    EXPECT_EQ(FMain->frameGeometry().topLeft(), available.topLeft());

    // A dialog over a main window pushed half off the screen stays on the screen.
    FMain->resize(745, 512);
    // With a size of 745 x 512, the window's centre lies about 72 pixels past the right edge and
    // 56 below the bottom, so a dialog merely centred over it would leave the screen.
    FMain->move(available.right() - 300, available.bottom() - 200);
    FMain->CenterDialog(Quillet_FormRestore);
    const QRect dialog = Quillet_FormRestore->frameGeometry();
    EXPECT_TRUE(available.contains(dialog)) << dialog.x() << "," << dialog.y();
}

TEST_F(Look, ResizableDialogsKeepTheirLayoutAtTheirSmallestSize)
{
    for (QDialog* dialog : std::initializer_list<QDialog*>{
             Quillet_FormRestore, Quillet_FormExclusion, Quillet_FormJunk}) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        // A dialog without a minimum would make the size comparison below say nothing about the
        // layout.
        ASSERT_GT(dialog->minimumWidth(), 0);
        dialog->show();
        // Qt raises the request to the minimum size, which is the size under test.
        dialog->resize(1, 1);
        ASSERT_TRUE(Pump([&] { return dialog->size() == dialog->minimumSize(); }));
        QList<QWidget*> shown;
        // Only direct children: their geometry is in the dialog's coordinates, so it can be
        // compared with its rectangle and with each other.
        for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // A child that is a window of its own has its geometry in screen coordinates and is no
            // part of the layout.
            if (child->isWindow())
                continue;
            EXPECT_TRUE(dialog->rect().contains(child->geometry()))
                << child->objectName().toStdString();
            EXPECT_GT(child->width(), 40) << child->objectName().toStdString();
            shown.append(child);
        }
        // Only the buttons that share one place by design (Restore and Stop, or the progress
        // bar that replaces the Delete row while a restore runs) may overlap.
        for (QWidget* a : shown) {
            for (QWidget* b : shown) {
                // Comparing the pointers takes each pair once and skips a widget against itself;
                // an identical rectangle is how two controls sharing one place are recognised.
                if (a >= b || a->geometry() == b->geometry())
                    continue;
                const bool byDesign = a->objectName().startsWith(u"imgProgressBar"_s) ||
                                      b->objectName().startsWith(u"imgProgressBar"_s);
                if (!byDesign) {
                    EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                        << a->objectName().toStdString() << " / " << b->objectName().toStdString();
                }
            }
        }
        dialog->reject();
    }
}

TEST_F(Look, MessageBoxesAreWideEnoughForTheirTitles)
{
    QFont bold = QApplication::font();
    bold.setBold(true);
    for (const QString& title : {u"About Corvana Quillet and its restore points"_s, u"OK"_s}) {
        SCOPED_TRACE(title.toStdString());
        // Shown with show() rather than run modally, so the test keeps control and can measure the
        // box.
        const std::unique_ptr<QMessageBox> box = NewMessageBox(
            {FMain, QMessageBox::Information, title, u"Done."_s, QMessageBox::Ok, QMessageBox::Ok});
        box->show();
        ASSERT_TRUE(Pump([&] { return box->isVisible(); }));
        EXPECT_GT(box->width(), QFontMetrics(bold).horizontalAdvance(title) + 60);
        box->hide();
    }
}

TEST_F(Look, AnOwnerGoneWhileItsBoxIsUpTakesTheBoxAndGivesNoAnswer)
{
    // Deleted by the timer below while Confirm runs; it must not be touched after that call.
    auto* owner = new QWidget;
    owner->show();
    bool boxSeen = false;
    // Inside the box's own event loop: the owner goes, and its child box with it.
    QTimer::singleShot(0, qApp, [&] {
        // Looked up before the delete, which takes the box along. It proves that a real box was
        // up, so the false answer comes from the owner's going.
        boxSeen = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
        delete owner;
    });
    EXPECT_FALSE(Confirm(owner, u"Delete"_s, u"Delete the folders?"_s));
    EXPECT_TRUE(boxSeen);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(Look, TheWizardStartsInTheDesktopFolderOrElseTheHomeFolder)
{
    QTemporaryDir home;
    // The home folder is read from HOME on Unix, so a temporary one decides what the wizard finds.
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    struct TCase
    {
        const char* FName;
        bool FDesktop;
        QString FStart;
    };
    // The order matters: the first case needs a home without a Desktop folder, and the second
    // creates it in the same home.
    const TCase cases[] = {
        {"no desktop folder", false, home.path()},
        {"a desktop folder", true, home.path() + u"/Desktop"_s},
    };
    FCloseWizard = false;
    TQuillet_FormScanWizard* wizard = Quillet_FormScanWizard;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.FName);
        if (c.FDesktop) {
            ASSERT_TRUE(QDir(home.path()).mkdir(u"Desktop"_s));
        }
        wizard->show();
        ASSERT_TRUE(Pump([&] { return wizard->isVisible(); }));
        // The same wizard is shown twice, so this also checks that the start folder is worked out
        // at each showing, not once at creation.
        EXPECT_EQ(wizard->Edit_ScanPath->text(), c.FStart);
        wizard->RadioButton_ScanFolder->click();
        EXPECT_TRUE(Pump([&] { return wizard->Button_Scan->isEnabled(); }));
        wizard->reject();
    }
    qputenv("HOME", oldHome);
}

// The darkest pixel of `rect` in `image`, as luminance 0 to 255.
int Darkest(const QImage& image, const QRect& rect)
{
    // Starting at the lightest value, an empty rectangle yields 255 and fails the caller's upper
    // limit instead of passing unseen.
    int darkest = 255;
    // QRect's right() and bottom() are the last pixels inside, hence <=: left 10 and width 5 give
    // right 14.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

TEST_F(Look, BannerTextsStayDarkOnTheLightBannerUnderADarkPalette)
{
    // Fusion's dark colours, as a dark desktop theme sets them.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(42, 42, 42));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, QColor(53, 53, 53));
    dark.setColor(QPalette::ButtonText, Qt::white);
    TQuillet_FormScanWizard* wizard = Quillet_FormScanWizard;
    const QPalette old = wizard->palette();
    wizard->setPalette(dark);
    FCloseWizard = false;
    wizard->show();
    ASSERT_TRUE(Pump([&] { return wizard->isVisible(); }));
    const QImage shot = wizard->grab().toImage();
    const QString shots = QStringLiteral(QUILLET_SCREENSHOT_DIR);
    QDir().mkpath(shots);
    EXPECT_TRUE(shot.save(shots + u"/wizard-dark.png"_s));
    for (const char* name :
         {"Label_ScanWizard_Main", "Label_ScanWizard_Info", "Label_ScanWizard_Notice"}) {
        SCOPED_TRACE(name);
        auto* label = wizard->findChild<QLabel*>(QLatin1String(name));
        ASSERT_NE(label, nullptr);
        const QRect area(label->mapTo(wizard, QPoint(0, 0)), label->size());
        // Dark letters pull the minimum well down; white ones would leave it at the shade of the
        // light banner. The intersection keeps the pixel reads inside the image.
        EXPECT_LT(Darkest(shot, area & shot.rect()), 110);
    }
    wizard->reject();
    // The wizard object is used beyond this block, so its own palette is put back.
    wizard->setPalette(old);
}

} // namespace
