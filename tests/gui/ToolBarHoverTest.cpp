// SPDX-License-Identifier: MIT
// The tool bar's "Excluded Folder List" drop-down on Xvfb, as a mouse user meets it: clicked, its
// entry chosen, the pointer moved on to the dialog and the dialog closed. The button must not
// stay lit as if the pointer were still on it (its menu and the dialog took the pointer's
// leaving from it).
#include "forms/Unit_Main.h"

#include "tests/gui/ProgramFixture.h"
#include "tests/gui/ProgramHomes.h"
#include "tests/gui/XSession.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// How many pixels of `rect` show the skin's gold of a lit or pressed button.
int LitPixels(const QImage& image, const QRect& rect)
{
    int lit = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c(image.pixel(x, y));
            lit += c.red() > 235 && c.green() > 150 && c.blue() < 200 && c.red() - c.blue() > 60
                       ? 1
                       : 0;
        }
    }
    return lit;
}

class ToolBarHover : public TProgramFixture
{
};

TEST_F(ToolBarHover, TheExclusionDropDownIsNotLeftLitAfterItsDialog)
{
    // Where the button lies in the main window: the program lays its bar out the same way on
    // any display with the same fonts.
    ShowMain();
    auto* menu = FMain->findChild<QMenu*>(u"dxBarSubItem_ExclusionFolder"_s);
    ASSERT_NE(menu, nullptr);
    QWidget* button = FMain->dxBarManager_MainBar_Tool->widgetForAction(menu->menuAction());
    ASSERT_NE(button, nullptr);
    const QRect buttonAt(button->mapTo(FMain, QPoint(0, 0)), button->size());

    TXSession x;
    if (const QString why = x.StartForTest(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    TProgramHomes homes;
    QTemporaryDir scratch;
    ASSERT_TRUE(homes.Ready() && scratch.isValid());
    TChild program(QString::fromUtf8(QUILLET_BIN), {}, ProgramEnv(x, homes));
    const quint64 main = WaitForWizard(x, program.Pid()).FMain;
    ASSERT_NE(main, 0u) << program.Output().toStdString();
    x.Keys({u"Escape"_s});
    ASSERT_TRUE(WaitFor([&] { return x.ActiveWindow() == main; }));

    const auto screenOf = [&](const char* name) {
        const QString own = scratch.filePath(QString::fromLatin1(name));
        x.Tool(QString::fromUtf8(QUILLET_SCREEN_GRAB), {own});
        const QString shots = QString::fromUtf8(QUILLET_SCREENSHOT_DIR);
        QDir().mkpath(shots);
        QFile::remove(shots + u'/' + QString::fromLatin1(name));
        QFile::copy(own, shots + u'/' + QString::fromLatin1(name));
        return QImage(own);
    };
    const QPoint origin = x.Geometry(main).topLeft();
    const QRect onScreen = buttonAt.translated(origin);
    const int idle = LitPixels(screenOf("toolbar-idle.png"), onScreen);

    // The menu is one more mapped window of the program's.
    const auto shown = [&] {
        return x
            .Tool(u"xdotool"_s, {u"search"_s, u"--all"_s, u"--onlyvisible"_s, u"--pid"_s,
                                 QString::number(program.Pid()), u"--name"_s, u".*"_s})
            .count(u'\n');
    };
    const qsizetype before = shown();
    x.Click(main, buttonAt.center().x(), buttonAt.center().y());
    ASSERT_TRUE(WaitFor([&] { return shown() > before; })) << "the drop-down's menu did not open";
    x.Keys({u"Down"_s, u"Return"_s}); // past the disabled first entry to the list's dialog
    quint64 dialog = 0;
    ASSERT_TRUE(WaitFor([&] {
        dialog = x.DialogOf(program.Pid(), main, u"^Excluded Folders$"_s);
        return dialog != 0 && x.ActiveWindow() == dialog;
    }));
    const QSize dialogSize = x.Size(dialog);
    x.Tool(u"xdotool"_s,
           {u"mousemove"_s, u"--sync"_s, u"--window"_s, QString::number(dialog),
            QString::number(dialogSize.width() / 2), QString::number(dialogSize.height() / 2)});
    x.Keys({u"Escape"_s});
    ASSERT_TRUE(WaitFor([&] { return !x.Mapped(dialog) && x.ActiveWindow() == main; }));

    // The program repaints the button within moments; a lit button stays lit.
    int after = 0;
    WaitFor(
        [&] {
            after = LitPixels(screenOf("toolbar-after-dialog.png"), onScreen);
            return after <= idle + 50;
        },
        3000);
    EXPECT_LE(after, idle + 50) << "the button is still lit: " << after << " gold pixels, " << idle
                                << " before";
}

} // namespace
