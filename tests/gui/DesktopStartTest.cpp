// SPDX-License-Identifier: MIT
// The built program started as a desktop starts it: without any display it says so in one line
// and exits 1; under Wayland (weston's headless back end) it starts, and a second start hands
// over to it and leaves.
#include "tests/gui/ProgramHomes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Starts the built program as a child process in an environment stripped of display variables,
// then judges it by its exit code, its output and the socket it creates. Each test case copies
// FEnv, adds only the variables it needs and passes the copy to Start. The Wayland test must have
// TWeston running on that same FEnv first, because the compositor and the program find each other
// through one runtime folder.
class DesktopStart : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no child starts without its
        // homes.
        ASSERT_TRUE(FHomes.Ready());
        FEnv = FHomes.Env(QProcessEnvironment::systemEnvironment());
        // Left in place, the variables of the session running the tests would give the "nothing
        // set" case a display.
        for (const QString& name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
            FEnv.remove(name);
    }

    std::unique_ptr<TChild> Start(const QProcessEnvironment& env,
                                  const QStringList& arguments = {}) const
    {
        return std::make_unique<TChild>(QString::fromUtf8(QUILLET_BIN), arguments, env);
    }

    TProgramHomes FHomes;
    QProcessEnvironment FEnv;
};

TEST_F(DesktopStart, WithoutADisplayItSaysSoInOneLineAndExits1)
{
    struct TCase
    {
        const char* FName;
        QStringList FSet; // NAME=value
        QStringList FArguments;
    };
    // The second case sets WAYLAND_DISPLAY and still expects failure: the platform named is xcb,
    // which needs DISPLAY.
    const TCase cases[] = {
        {"nothing set", {}, {}},
        {"X11 named, no DISPLAY", {u"QT_QPA_PLATFORM=xcb"_s, u"WAYLAND_DISPLAY=wl-0"_s}, {}},
        {"Wayland named, no socket", {u"QT_QPA_PLATFORM=wayland"_s}, {}},
        {"X11 named on the command line", {}, {u"-platform"_s, u"xcb"_s}},
        {"a list, neither there", {u"QT_QPA_PLATFORM=wayland;xcb"_s}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.FName);
        QProcessEnvironment env = FEnv;
        // Splits at the first '=' only: "QT_QPA_PLATFORM=wayland;xcb" gives that name and the
        // value "wayland;xcb", and a value may itself hold a '='.
        for (const QString& pair : c.FSet)
            env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        auto copy = Start(env, c.FArguments);
        ASSERT_TRUE(copy->Ends());
        EXPECT_TRUE(copy->EndedNormallyWith(1));
        // The whole output is compared, so an extra line from Qt fails the case too.
        EXPECT_EQ(copy->Output().toStdString(),
                  "cannot open a display: set DISPLAY or WAYLAND_DISPLAY\n");
    }
}

// A headless Wayland compositor on a socket of its own in the test's runtime folder.
class TWeston
{
public:
    // Returns the reason to skip the test, or an empty string when both weston and the plugin are
    // found.
    static QString Missing()
    {
        if (QStandardPaths::findExecutable(u"weston"_s).isEmpty())
            return u"weston is not installed (tools/install-deps.sh installs it)"_s;
        const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath) + u"/platforms"_s);
        if (plugins.entryList({u"libqwayland*"_s}).isEmpty())
            return u"Qt's Wayland plugin is not installed (qt6-wayland)"_s;
        return {};
    }
    bool Start(const QProcessEnvironment& env)
    {
        // A Wayland server creates its socket in XDG_RUNTIME_DIR, so this name must match the
        // --socket argument below.
        FSocket = env.value(u"XDG_RUNTIME_DIR"_s) + u"/quillet-wayland"_s;
        FServer =
            std::make_unique<TChild>(u"weston"_s,
                                     QStringList{u"--backend=headless-backend.so"_s,
                                                 u"--socket=quillet-wayland"_s, u"--idle-time=0"_s},
                                     env);
        // Either outcome ends the wait, so a weston that exits early fails at once; the second
        // Running() tells the two apart.
        return WaitFor([this] { return QFileInfo::exists(FSocket) || !FServer->Running(); }) &&
               FServer->Running();
    }
    QString Output() { return FServer != nullptr ? FServer->Output() : QString(); }

private:
    QString FSocket;
    std::unique_ptr<TChild> FServer;
};

TEST_F(DesktopStart, UnderWaylandItStartsAndASecondStartHandsOver)
{
    if (const QString missing = TWeston::Missing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    struct TCase
    {
        const char* FName;
        // When false, the program has to choose Wayland from WAYLAND_DISPLAY alone.
        bool FNamePlatform;
    };
    const TCase cases[] = {
        {"QT_QPA_PLATFORM=wayland", true},
        {"only WAYLAND_DISPLAY set", false},
    };
    TWeston weston;
    ASSERT_TRUE(weston.Start(FEnv)) << weston.Output().toStdString();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.FName);
        QProcessEnvironment env = FEnv;
        env.insert(u"WAYLAND_DISPLAY"_s, u"quillet-wayland"_s);
        if (c.FNamePlatform)
            env.insert(u"QT_QPA_PLATFORM"_s, u"wayland"_s);
        auto first = Start(env);
        const QString socket = FHomes.FRuntime.path() + u"/TQuillet_FormMain"_s;
        // The second copy may start only once this socket exists; earlier, it could find nobody to
        // hand over to.
        ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(socket) || !first->Running(); }));
        ASSERT_TRUE(first->Running()) << first->Output().toStdString();

        auto second = Start(env);
        ASSERT_TRUE(second->Ends()) << second->Output().toStdString() << "\nfirst:\n"
                                    << first->Output().toStdString();
        EXPECT_TRUE(second->EndedNormallyWith(0)) << second->Output().toStdString();
        EXPECT_TRUE(first->Running()) << first->Output().toStdString();
        // It ran on Wayland, not on a fallback.
        EXPECT_FALSE(first->Output().contains(u"qt.qpa"_s)) << first->Output().toStdString();
        first->Kill();
        // The first copy must be gone before the next case starts, or that case's first start
        // could hand over to it and leave.
        ASSERT_TRUE(WaitFor([&] { return !first->Running(); }));
        // The next case waits for the socket to appear: the killed copy's must not count.
        QFile::remove(socket);
    }
}

} // namespace
