// SPDX-License-Identifier: MIT
// A second start finds the running copy by its named mutex and its window's class, and hands
// over its folders through the window; a real second process each time.
#include "platform/gui/SingleInstance.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <utility>

#include <windows.h>

namespace {

// Names of this test's own, so that a running Quillet is never disturbed.
// The process keeps a mutex it took until it ends: each case has one of its own.
QString MutexName()
{
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    return QStringLiteral("_Corvana_Quillet_test_%1_%2_")
        .arg(::GetCurrentProcessId())
        .arg(QString::fromUtf8(test->name()).left(40));
}

QString WindowClass()
{
    return QStringLiteral("TQuillet_FormMain_test_%1").arg(::GetCurrentProcessId());
}

// Runs a second start while this thread's events (and so the window's messages) run; its exit
// code. The guard only ends a hang.
int SecondStart(const QStringList& folders)
{
    QProcess process;
    process.setProgram(QStringLiteral(QUILLET_SECOND_START));
    process.setArguments(QStringList{MutexName(), WindowClass()} + folders);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(120000);
    process.start();
    loop.exec();
    EXPECT_EQ(process.state(), QProcess::NotRunning) << "the second start hung";
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The running copy: holds the mutex, has its window, and counts what second starts ask.
struct TRunningCopy
{
    TSingleInstance FInstance{MutexName(), WindowClass()};
    int FShows = 0;
    QStringList FFolders;

    bool Start()
    {
        QObject::connect(&FInstance, &TSingleInstance::ShowInstanceRequested, [this] { ++FShows; });
        QObject::connect(&FInstance, &TSingleInstance::FoldersHandedOver,
                         [this](const QList<THandedFolder>& folders) {
                             for (const THandedFolder& f : folders)
                                 FFolders.append(f.FPath);
                         });
        return FInstance.TryBecomeTheOnlyCopy() && FInstance.Listen();
    }
};

HWND CopysWindow()
{
    return ::FindWindowW(reinterpret_cast<LPCWSTR>(WindowClass().utf16()), nullptr);
}

} // namespace

TEST(WinSingleInstance, ASecondStartFindsTheCopyByItsMutexAndWindowAndHandsOverItsFolders)
{
    TRunningCopy first;
    ASSERT_TRUE(first.Start());
    EXPECT_NE(CopysWindow(), nullptr);

    EXPECT_EQ(SecondStart({}), 0);
    EXPECT_EQ(first.FShows, 1);
    EXPECT_TRUE(first.FFolders.isEmpty());

    const QStringList folders{QStringLiteral("C:/one"), QStringLiteral("C:/two/three"),
                              QString::fromUtf8("C:/\xc3\xa4rger")};
    EXPECT_EQ(SecondStart(folders), 0);
    EXPECT_EQ(first.FShows, 2);
    EXPECT_EQ(first.FFolders, folders);

    first.FFolders.clear();
    EXPECT_EQ(SecondStart({QStringLiteral("D:/alone")}), 0);
    EXPECT_EQ(first.FFolders, QStringList{QStringLiteral("D:/alone")});
}

TEST(WinSingleInstance, WithoutTheCopysWindowASecondStartEndsUnansweredAndWithoutTheMutexItRuns)
{
    EXPECT_EQ(SecondStart({}), 3); // nobody holds the mutex
    TSingleInstance first(MutexName(), WindowClass());
    ASSERT_TRUE(first.TryBecomeTheOnlyCopy());
    // The mutex is held, the window not made yet (as early in a start): nobody answers.
    EXPECT_EQ(SecondStart({QStringLiteral("C:/one")}), 1);
}

TEST(WinSingleInstance, AMalformedCopyDataMessageIsRefusedAndNothingHandedOver)
{
    TRunningCopy first;
    ASSERT_TRUE(first.Start());
    const HWND window = CopysWindow();
    ASSERT_NE(window, nullptr);
    // A folders message whose length says more than it carries, one of an unknown number, and a
    // sound one whose dwData names another message.
    const QByteArray shortBody("\x00\x02\x04\x9f\x00\x00\x00\x10\x00\x00\x00\x03C:/", 15);
    const QByteArray unknown("\x00\x09\x04\x9f", 4);
    const QByteArray sound("\x00\x01\x04\x9f\x00\x00\x00\x03"
                           "C:/",
                           11);
    const std::pair<QByteArray, ULONG_PTR> cases[] = {
        {shortBody, 0x0002049F}, {unknown, 0x0009049F}, {sound, 0x0002049F}};
    for (const auto& [bytes, number] : cases) {
        COPYDATASTRUCT data{};
        data.dwData = number;
        data.cbData = static_cast<DWORD>(bytes.size());
        data.lpData = const_cast<char*>(bytes.constData());
        EXPECT_EQ(::SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), FALSE);
    }
    EXPECT_EQ(first.FShows, 0);
    EXPECT_TRUE(first.FFolders.isEmpty());
}
