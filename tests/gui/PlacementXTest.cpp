// SPDX-License-Identifier: MIT
// Where the program's windows open under a real window manager (Xvfb with openbox, 1280 by
// 1024): centred by their frames, and on the screen even when scaled larger than it.
#include "tests/gui/ProgramHomes.h"

#include <QDir>
#include <QFile>
#include <QRect>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QRect KScreen(0, 0, 1280, 1024);

// The outer rectangle of `window`: its inside on the screen widened by the frame that the
// window manager announces; empty until the frame is announced.
QRect Frame(const TXSession& x, quint64 window)
{
    const QString info = x.Tool(u"xwininfo"_s, {u"-id"_s, QString::number(window)});
    const auto number = [&info](const QString& label) {
        return QRegularExpression(label + u": +(-?\\d+)"_s).match(info).captured(1).toInt();
    };
    const QRegularExpressionMatch extents =
        QRegularExpression(u"_NET_FRAME_EXTENTS\\(CARDINAL\\) = (\\d+), (\\d+), (\\d+), (\\d+)"_s)
            .match(x.Properties(window, {u"_NET_FRAME_EXTENTS"_s}));
    if (!extents.hasMatch())
        return {};
    const int left = extents.captured(1).toInt();
    const int right = extents.captured(2).toInt();
    const int top = extents.captured(3).toInt();
    const int bottom = extents.captured(4).toInt();
    return {number(u"Absolute upper-left X"_s) - left, number(u"Absolute upper-left Y"_s) - top,
            number(u"Width"_s) + left + right, number(u"Height"_s) + top + bottom};
}

bool Near(const QPoint& a, const QPoint& b)
{
    return std::abs(a.x() - b.x()) <= 1 && std::abs(a.y() - b.y()) <= 1;
}

struct TScale
{
    const char* FName;
    const char* FFactor;
};

class PlacementX : public testing::TestWithParam<TScale>
{
};

TEST_P(PlacementX, WindowsOpenCentredByTheirFramesAndOnTheScreen)
{
    auto x = std::make_unique<TXSession>();
    if (const QString why = x->StartForTest(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    TProgramHomes homes;
    ASSERT_TRUE(homes.Ready());
    QProcessEnvironment env = ProgramEnv(*x, homes);
    env.insert(u"QT_SCALE_FACTOR"_s, QString::fromLatin1(GetParam().FFactor));
    TChild program(QString::fromUtf8(QUILLET_BIN), {}, env);

    // The first activation opens the scan wizard over the main window.
    const TFirstWindows first = WaitForWizard(*x, program.Pid(), [&](quint64 main, quint64 wizard) {
        return !Frame(*x, main).isEmpty() && !Frame(*x, wizard).isEmpty();
    });
    ASSERT_NE(first.FWizard, 0u) << program.Output().toStdString();
    const quint64 main = first.FMain;
    const quint64 wizard = first.FWizard;

    const bool fits = QString::fromLatin1(GetParam().FFactor) == u"1"_s;
    QRect mainFrame;
    QRect wizardFrame;
    // Give a late re-centring its moment, but no more than that.
    const bool placed = WaitFor(
        [&] {
            mainFrame = Frame(*x, main);
            wizardFrame = Frame(*x, wizard);
            const QRect expectedMain =
                fits
                    ? QRect(QPoint(), mainFrame.size())
                          .translated(KScreen.center() - QRect(QPoint(), mainFrame.size()).center())
                    : QRect(KScreen.topLeft(), mainFrame.size());
            const bool mainRight = Near(mainFrame.topLeft(), expectedMain.topLeft());
            const bool wizardRight = fits ? Near(wizardFrame.center(), mainFrame.center())
                                          : KScreen.contains(wizardFrame);
            return mainRight && wizardRight;
        },
        3000);
    EXPECT_TRUE(placed) << "main " << mainFrame.x() << "," << mainFrame.y() << " "
                        << mainFrame.width() << "x" << mainFrame.height() << "; wizard "
                        << wizardFrame.x() << "," << wizardFrame.y() << " " << wizardFrame.width()
                        << "x" << wizardFrame.height();
    // Whatever the scale, both title bars are on the screen.
    EXPECT_GE(mainFrame.top(), 0);
    EXPECT_GE(wizardFrame.top(), 0);
}

INSTANTIATE_TEST_SUITE_P(X, PlacementX,
                         testing::Values(TScale{"Unscaled", "1"}, TScale{"ScaledTwice", "2"}),
                         [](const auto& info) { return std::string(info.param.FName); });

} // namespace
