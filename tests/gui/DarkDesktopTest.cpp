// SPDX-License-Identifier: MIT
// The program's windows as three kinds of desktop paint them, on Xvfb: a light one, GTK's dark
// Adwaita through Qt's GTK theme, and a dark qt6ct scheme. Measured on the pixels: every row's
// tick box stands out from its row by at least 3:1, the bars and dialogs take the palette's
// darkness instead of a fixed light blue, every control Tab reaches shows a focus frame, and
// the about box is wide enough for its title, in English, in German and at twice the scale.
// The pictures that show it go to screenshots/finished.
#include "controls/Contrast.h"

#include "tests/gui/ProgramHomes.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QLibraryInfo>
#include <QMap>
#include <QRegularExpression>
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
    const char* FStyle = ""; // QT_STYLE_OVERRIDE, empty for none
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

struct TFocusLine
{
    QString FWindow;
    QString FControl;
    int FChanged = 0;
    double FContrast = 1;
};

QList<TFocusLine> ReadFocus(const QString& path)
{
    QList<TFocusLine> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return lines;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QStringList f = in.readLine().split(u' ');
        if (f.size() == 5 && f[0] == u"focus"_s)
            lines.append({f[1], f[2], f[3].toInt(), f[4].toDouble()});
    }
    return lines;
}

QString ThemeMissing(const TLookCase& c)
{
    if (*c.FStyle != '\0' &&
        !QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) + u"/styles/adwaita.so"_s))
        return u"the Adwaita style is not installed (tools/install-deps.sh installs it)"_s;
    if (*c.FTheme == '\0' ||
        QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) + u"/platformthemes/lib"_s +
                      QString::fromLatin1(c.FTheme == QByteArrayView("gtk3") ? "qgtk3" : c.FTheme) +
                      u".so"_s))
        return {};
    return QString::fromLatin1(c.FTheme) +
           u" is not installed (tools/install-deps.sh installs it)"_s;
}

// Copies `file` of `shots` into screenshots/finished as `name`.
void Finished(const QString& shots, const QString& file, const QString& name)
{
    const QString finished = QString::fromUtf8(QUILLET_SCREENSHOT_DIR) + u"/finished"_s;
    ASSERT_TRUE(QDir().mkpath(finished));
    QFile::remove(finished + u'/' + name);
    EXPECT_TRUE(QFile::copy(shots + u'/' + file, finished + u'/' + name)) << file.toStdString();
}

// Runs the look helper on `x` for case `c` into `shots`; `extra` goes into its environment
// last, and `language` names the language file it reads ("" for the default).
void RunLookHelper(const TXSession& x, const TLookCase& c, const QString& shots,
                   const QProcessEnvironment& extra = {}, const QString& language = {})
{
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
    if (*c.FStyle != '\0')
        env.insert(u"QT_STYLE_OVERRIDE"_s, QString::fromLatin1(c.FStyle));
    if (*c.FScheme != '\0') {
        ASSERT_TRUE(QDir().mkpath(homes.FConfig.path() + u"/qt6ct"_s));
        QFile settings(homes.FConfig.path() + u"/qt6ct/qt6ct.conf"_s);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Text));
        settings.write("[Appearance]\ncustom_palette=true\ncolor_scheme_path=");
        settings.write(c.FScheme);
        settings.write("\nstyle=Fusion\n");
        settings.close();
    }
    if (!language.isEmpty()) {
        const QString suite = homes.FConfig.path() + u"/Corvana/Brightwell V6"_s;
        ASSERT_TRUE(QDir().mkpath(suite));
        QFile settings(suite + u"/Main.ini"_s);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Text));
        settings.write("[Main]\nLanguage=" + language.toUtf8() + "\n");
        settings.close();
    }
    for (const QString& key : extra.keys())
        env.insert(key, extra.value(key));
    QDir(shots).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(shots));
    TChild helper(QString::fromUtf8(QUILLET_LOOK_HELPER), {shots}, env);
    ASSERT_TRUE(helper.Ends(60000));
    ASSERT_TRUE(helper.EndedNormallyWith(0)) << helper.Output().toStdString();
}

// The about box's width against the room its title needs, from the helper's geometry.
void ExpectAboutTitleFits(const QString& shots)
{
    QFile file(shots + u"/geometry.txt"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    bool seen = false;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QStringList f = in.readLine().split(u' ');
        if (f.size() == 3 && f[0] == u"about_title"_s) {
            seen = true;
            EXPECT_GE(f[2].toInt(), f[1].toInt()) << "the window manager would cut the title";
        }
    }
    EXPECT_TRUE(seen) << "the about box did not open";
    EXPECT_FALSE(QImage(shots + u"/about.png"_s).isNull());
}

class DarkDesktop : public testing::TestWithParam<TLookCase>
{
protected:
    // Runs the look helper for this case into screenshots/<prefix><case>, which `shots` then
    // names; skips where the theme or an X session is missing.
    void Look(const char* prefix, QString& shots)
    {
        const TLookCase& c = GetParam();
        if (const QString why = ThemeMissing(c); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        TXSession x;
        if (const QString why = x.StartForTest(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        shots = QString::fromUtf8(QUILLET_SCREENSHOT_DIR) + u'/' + QLatin1String(prefix) +
                QString::fromLatin1(c.FName);
        RunLookHelper(x, c, shots);
    }
};

TEST_P(DarkDesktop, TickBoxesStandOutAndTheColoursFollowThePalette)
{
    const TLookCase& c = GetParam();
    QString shots;
    Look("desktop-", shots);
    if (IsSkipped() || HasFatalFailure())
        return;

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

    // Menu titles read "File(F)" with the F underlined, and the tool bar's drop-down shows its
    // arrow, as on every desktop: each adds pixels to what the style draws without it.
    QFile geometry(shots + u"/geometry.txt"_s);
    ASSERT_TRUE(geometry.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString lines = QString::fromUtf8(geometry.readAll());
    for (const char* mark : {"underline", "arrow"}) {
        SCOPED_TRACE(mark);
        const QRegularExpressionMatch match =
            QRegularExpression(QLatin1String(mark) + u" (\\d+)"_s).match(lines);
        ASSERT_TRUE(match.hasMatch());
        EXPECT_GE(match.captured(1).toInt(), 3);
    }
    ExpectAboutTitleFits(shots);
}

// Tab alone walks every window's controls in their order, and each one Tab reaches looks
// different with the focus: a frame of enough pixels that stands out 3:1 from the unfocused
// control's same pixels.
TEST_P(DarkDesktop, EveryControlTabReachesShowsItsFocus)
{
    const TLookCase& c = GetParam();
    QString shots;
    Look("focus-", shots);
    if (IsSkipped() || HasFatalFailure())
        return;
    QMap<QString, QStringList> order;
    for (const TFocusLine& line : ReadFocus(shots + u"/focus.txt"_s)) {
        SCOPED_TRACE(line.FWindow.toStdString() + " " + line.FControl.toStdString());
        order[line.FWindow].append(line.FControl);
        EXPECT_GE(line.FChanged, 60);
        EXPECT_GE(line.FContrast, 3.0);
    }
    // The enabled controls of each window as it first shows (no restore points, no
    // exclusions, drive mode, then folder mode chosen by arrow key), in their tab order from
    // the first focus.
    const QMap<QString, QStringList> expected{
        {u"Quillet_FormScanWizard"_s,
         {u"RadioButton_ScanDrive"_s, u"ListView_Drive"_s, u"CheckBox_ScanJunk"_s, u"Button_Scan"_s,
          u"Button_Close"_s}},
        {u"Quillet_FormScanWizard-folder"_s,
         {u"RadioButton_ScanFolder"_s, u"Edit_ScanPath"_s, u"Button_SelectFolder"_s,
          u"CheckBox_ScanJunk"_s, u"Button_Scan"_s, u"Button_Close"_s}},
        {u"AboutBox"_s, {u"AboutBox_Close"_s}},
        {u"Quillet_FormMain"_s, {u"ListView_Main"_s, u"CheckBox_CheckAll"_s}},
        {u"Quillet_FormRestore"_s,
         {u"ListView_Details"_s, u"ListView_Restore"_s, u"Button_Restroe_Cancel"_s}},
        {u"Quillet_FormExclusion"_s,
         {u"ListView_ExclusionList"_s, u"Button_Add"_s, u"Button_Cancel"_s}},
    };
    EXPECT_EQ(order, expected);
    const QString name = QString::fromLatin1(c.FName);
    for (const QString& file : QDir(shots).entryList({u"focus-*.png"_s}))
        Finished(shots, file, name + u'-' + file);
}

INSTANTIATE_TEST_SUITE_P(
    , DarkDesktop,
    testing::Values(TLookCase{"light", "", "", "", false},
                    TLookCase{"gtk3-adwaita-dark", "gtk3", "Adwaita:dark", "", true},
                    TLookCase{"qt6ct-dark", "qt6ct", "", "/usr/share/qt6ct/colors/darker.conf",
                              true},
                    TLookCase{"adwaita-dark-style", "", "", "", true, "Adwaita-Dark"}),
    [](const testing::TestParamInfo<TLookCase>& info) {
        std::string name = info.param.FName;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// The about box names the program, its version, what it does, its licence, its homepage, the
// Qt it runs on and its data folder, and is wide enough for its title in English, in German
// and at twice the scale.
TEST(AboutBox, ItsTitleFitsInEnglishInGermanAndAtTwiceTheScale)
{
    TXSession x;
    x.SetScreen(u"1600x1000x24"_s);
    if (const QString why = x.StartForTest(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const TLookCase light{"light", "", "", "", false};
    QProcessEnvironment twice;
    twice.insert(u"QT_SCALE_FACTOR"_s, u"2"_s);
    struct TRun
    {
        const char* FName;
        QProcessEnvironment FEnv;
        const char* FLanguage;
    };
    for (const TRun& run :
         {TRun{"english", {}, ""}, TRun{"german", {}, "Deutsch"}, TRun{"scale2", twice, ""}}) {
        SCOPED_TRACE(run.FName);
        const QString shots = QString::fromUtf8(QUILLET_SCREENSHOT_DIR) + u"/about-"_s +
                              QString::fromLatin1(run.FName);
        RunLookHelper(x, light, shots, run.FEnv, QString::fromLatin1(run.FLanguage));
        if (HasFatalFailure())
            return;
        ExpectAboutTitleFits(shots);
        Finished(shots, u"about.png"_s, u"about-"_s + QString::fromLatin1(run.FName) + u".png"_s);
    }
}

} // namespace
