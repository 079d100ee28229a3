// SPDX-License-Identifier: MIT
// The program's windows as three kinds of desktop paint them, on Xvfb: a light one, GTK's dark
// Adwaita through Qt's GTK theme, and a dark qt6ct scheme. Measured on the pixels: every row's
// tick box stands out from its row by at least 3:1, and the bars and dialogs take the
// palette's darkness instead of a fixed light blue.
#include "controls/Contrast.h"

#include "tests/gui/ProgramHomes.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QLibraryInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

using namespace Qt::StringLiterals;

namespace {

struct TLookCase
{
    const char* FName;
    const char* FTheme;  // QT_QPA_PLATFORMTHEME, empty for none
    const char* FGtk;    // GTK_THEME, empty for none
    const char* FScheme; // qt6ct colour scheme file, empty for none
    bool FDark;
};

// Names the case in the test list, rather than its bytes.
void PrintTo(const TLookCase& c, std::ostream* out)
{
    *out << c.FName;
}

// The colour most of `rect` shows, leaving out `hole`.
QColor Commonest(const QImage& image, const QRect& rect, const QRect& hole)
{
    QHash<QRgb, int> counts;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (!hole.contains(x, y))
                ++counts[image.pixel(x, y) & 0xffffff];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return QColor(best);
}

// The highest contrast against `behind` of any pixel in `rect`.
double Standout(const QImage& image, const QRect& rect, const QColor& behind)
{
    double best = 1;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            best = std::max(best, ContrastRatio(QColor(image.pixel(x, y)), behind));
    return best;
}

double Lightness(const QImage& image, const QRect& rect)
{
    return Commonest(image, rect, QRect()).lightnessF();
}

QMap<QString, QRect> ReadGeometry(const QString& path, bool& dark)
{
    QMap<QString, QRect> places;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return places;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QStringList f = in.readLine().split(u' ');
        if (f.size() == 2 && f[0] == u"dark"_s)
            dark = f[1] == u"1"_s;
        else if (f.size() == 5)
            places[f[0]] = QRect(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt());
    }
    return places;
}

class DarkDesktop : public testing::TestWithParam<TLookCase>
{
};

TEST_P(DarkDesktop, TickBoxesStandOutAndTheColoursFollowThePalette)
{
    const TLookCase& c = GetParam();
    if (*c.FTheme != '\0' &&
        !QFile::exists(
            QLibraryInfo::path(QLibraryInfo::PluginsPath) + u"/platformthemes/lib"_s +
            QString::fromLatin1(c.FTheme == QByteArrayView("gtk3") ? "qgtk3" : c.FTheme) +
            u".so"_s))
        GTEST_SKIP() << c.FTheme << " is not installed (tools/install-deps.sh installs it)";
    TXSession x;
    if (const QString why = x.StartForTest(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    TProgramHomes homes;
    ASSERT_TRUE(homes.Ready());
    QProcessEnvironment env = ProgramEnv(x, homes);
    env.remove(u"QT_QPA_PLATFORMTHEME"_s);
    env.remove(u"GTK_THEME"_s);
    env.remove(u"QT_STYLE_OVERRIDE"_s);
    if (*c.FTheme != '\0')
        env.insert(u"QT_QPA_PLATFORMTHEME"_s, QString::fromLatin1(c.FTheme));
    if (*c.FGtk != '\0')
        env.insert(u"GTK_THEME"_s, QString::fromLatin1(c.FGtk));
    if (*c.FScheme != '\0') {
        ASSERT_TRUE(QDir().mkpath(homes.FConfig.path() + u"/qt6ct"_s));
        QFile settings(homes.FConfig.path() + u"/qt6ct/qt6ct.conf"_s);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Text));
        settings.write("[Appearance]\ncustom_palette=true\ncolor_scheme_path=");
        settings.write(c.FScheme);
        settings.write("\nstyle=Fusion\n");
        settings.close();
    }
    const QString shots =
        QString::fromUtf8(QUILLET_SCREENSHOT_DIR) + u"/desktop-"_s + QString::fromLatin1(c.FName);
    QDir(shots).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(shots));
    TChild helper(QString::fromUtf8(QUILLET_LOOK_HELPER), {shots}, env);
    ASSERT_TRUE(helper.Ends(60000));
    ASSERT_TRUE(helper.EndedNormallyWith(0)) << helper.Output().toStdString();

    bool dark = false;
    const QMap<QString, QRect> at = ReadGeometry(shots + u"/geometry.txt"_s, dark);
    EXPECT_EQ(dark, c.FDark) << "the desktop's palette did not arrive";
    const QImage main(shots + u"/main.png"_s);
    ASSERT_FALSE(main.isNull());
    for (const char* row : {"0", "1"}) {
        SCOPED_TRACE(row);
        const QRect tick = at.value(u"tick"_s + QLatin1String(row));
        const QRect cell = at.value(u"cell"_s + QLatin1String(row));
        ASSERT_TRUE(main.rect().contains(tick) && main.rect().contains(cell));
        const QColor behind = Commonest(main, cell, tick);
        EXPECT_GE(Standout(main, tick, behind), 3.0) << "behind " << behind.name().toStdString();
    }
    // The bars and the dialogs are as dark as the desktop, or the skin's light blue on a light
    // one.
    const QImage restore(shots + u"/restore.png"_s);
    ASSERT_FALSE(restore.isNull());
    for (const char* bar : {"menubar", "toolbar", "statusbar"}) {
        SCOPED_TRACE(bar);
        EXPECT_EQ(Lightness(main, at.value(QLatin1String(bar))) < 0.5, c.FDark);
    }
    EXPECT_EQ(Lightness(restore, restore.rect()) < 0.5, c.FDark);
    const QImage wizard(shots + u"/wizard.png"_s);
    ASSERT_FALSE(wizard.isNull());
    EXPECT_EQ(Lightness(wizard, QRect(0, 0, wizard.width(), 90)) < 0.5, c.FDark) << "banner";
}

INSTANTIATE_TEST_SUITE_P(, DarkDesktop,
                         testing::Values(TLookCase{"light", "", "", "", false},
                                         TLookCase{"gtk3-adwaita-dark", "gtk3", "Adwaita:dark", "",
                                                   true},
                                         TLookCase{"qt6ct-dark", "qt6ct", "",
                                                   "/usr/share/qt6ct/colors/darker.conf", true}),
                         [](const testing::TestParamInfo<TLookCase>& info) {
                             std::string name = info.param.FName;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
