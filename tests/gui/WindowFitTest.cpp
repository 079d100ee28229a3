// SPDX-License-Identifier: MIT
// The built program at twice the scale on a small screen (Xvfb, 1600 by 1000 pixels): the main
// window and the scan wizard open whole on the screen, status bar included.
#include "tests/gui/XSession.h"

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
    QTemporaryDir runtime;
    QTemporaryDir config;
    QTemporaryDir scratch;
    ASSERT_TRUE(runtime.isValid() && config.isValid() && scratch.isValid());
    ASSERT_TRUE(QFile::setPermissions(runtime.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment env = x.Env();
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    env.insert(u"QT_SCALE_FACTOR"_s, u"2"_s);
    env.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    env.insert(u"XDG_CONFIG_HOME"_s, config.path());
    TChild program(QString::fromUtf8(QUILLET_BIN), {}, env);

    quint64 main = 0;
    quint64 wizard = 0;
    ASSERT_TRUE(WaitFor([&] {
        main = x.MainWindow(program.Pid());
        wizard = main != 0 ? x.DialogOf(program.Pid(), main, u"^Corvana Quillet$"_s) : 0;
        return wizard != 0 && x.Mapped(main) && x.Mapped(wizard);
    })) << program.Output().toStdString();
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
