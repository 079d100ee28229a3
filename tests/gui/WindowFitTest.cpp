// SPDX-License-Identifier: MIT
// The built program at twice the scale on a small screen (Xvfb, 1600 by 1000 pixels): the main
// window and the scan wizard open whole on the screen, status bar included.
#include "tests/gui/ProgramHomes.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(WindowFit, AtScaleTwoOnASmallScreenEveryWindowOpensWholeOnIt)
{
    TXSession x;
    x.SetScreen(u"1600x1000x24"_s);
    if (const QString why = x.StartForTest(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    TProgramHomes homes;
    QTemporaryDir scratch;
    ASSERT_TRUE(homes.Ready() && scratch.isValid());
    QProcessEnvironment env = ProgramEnv(x, homes);
    env.insert(u"QT_SCALE_FACTOR"_s, u"2"_s);
    TChild program(QString::fromUtf8(QUILLET_BIN), {}, env);

    const TFirstWindows first = WaitForWizard(x, program.Pid(), [&](quint64 main, quint64 wizard) {
        return x.Mapped(main) && x.Mapped(wizard);
    });
    ASSERT_NE(first.FWizard, 0u) << program.Output().toStdString();
    const quint64 main = first.FMain;
    const quint64 wizard = first.FWizard;
    const QRect screen(0, 0, 1600, 1000);
    // Placed, framed and fitted: the window manager and the program settle within moments.
    QRect mainAt;
    QRect wizardAt;
    EXPECT_TRUE(WaitFor([&] {
        mainAt = x.Geometry(main);
        wizardAt = x.Geometry(wizard);
        return screen.contains(mainAt) && screen.contains(wizardAt);
    })) << "main "
        << mainAt.x() << "," << mainAt.y() << " " << mainAt.width() << "x" << mainAt.height()
        << ", wizard " << wizardAt.x() << "," << wizardAt.y() << " " << wizardAt.width() << "x"
        << wizardAt.height();
    // The wizard fits as designed, at twice its size.
    EXPECT_EQ(wizardAt.size(), QSize(1184, 760));

    const QString shots = QString::fromUtf8(QUILLET_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(shots));
    const QString own = scratch.filePath(u"screen.png"_s);
    x.Tool(QString::fromUtf8(QUILLET_SCREEN_GRAB), {own});
    EXPECT_FALSE(QImage(own).isNull());
    QFile::remove(shots + u"/window-fit-scale2.png"_s);
    EXPECT_TRUE(QFile::copy(own, shots + u"/window-fit-scale2.png"_s));
}

} // namespace
