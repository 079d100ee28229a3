// SPDX-License-Identifier: MIT
// A session bus that takes connections and never answers: the probe tells it from one that
// answers, and the built program on an X display shows its window all the same.
#include "platform/gui/SessionBusProbe.h"

#include "tests/gui/ProgramHomes.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A bus that is hung: its socket listens, so connections go through, and nothing ever reads
// or answers them.
class TSilentBus
{
public:
    // `abstractName` empty: a socket file in a folder of its own.
    explicit TSilentBus(const std::string& abstractName = {})
    {
        FFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socklen_t length = sizeof address;
        if (abstractName.empty()) {
            const QByteArray path = QFile::encodeName(FDir.path() + u"/bus"_s);
            std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
            FAddress = "unix:path=" + path.toStdString();
        } else {
            std::memcpy(address.sun_path + 1, abstractName.data(), abstractName.size());
            length =
                static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + abstractName.size());
            FAddress = "unix:abstract=" + abstractName;
        }
        FListening = FFd >= 0 &&
                     ::bind(FFd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                     ::listen(FFd, 16) == 0;
    }
    ~TSilentBus()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    bool Listening() const { return FListening; }
    const std::string& Address() const { return FAddress; }

private:
    QTemporaryDir FDir;
    int FFd = -1;
    bool FListening = false;
    std::string FAddress;
};

TEST(SessionBusProbe, TellsASilentBusFromOneThatAnswers)
{
    const TSilentBus silentFile;
    const TSilentBus silentAbstract("quillet-test-bus-" + std::to_string(::getpid()));
    ASSERT_TRUE(silentFile.Listening() && silentAbstract.Listening());
    EXPECT_EQ(ProbeSessionBus(silentFile.Address(), 300), TBusAnswer::Silent);
    EXPECT_EQ(ProbeSessionBus(silentAbstract.Address(), 300), TBusAnswer::Silent);
    // The library tries the addresses in order: one that cannot be reached is passed over.
    EXPECT_EQ(ProbeSessionBus("unix:path=/nonexistent/bus;" + silentFile.Address(), 300),
              TBusAnswer::Silent);
    for (const char* alone :
         {"unix:path=/nonexistent/bus", "tcp:host=localhost,port=1", "", "unix:tmpdir=/tmp"})
        EXPECT_EQ(ProbeSessionBus(alone, 300), TBusAnswer::NotProbed) << alone;

    QProcess daemon;
    daemon.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
    if (!daemon.waitForStarted(5000))
        GTEST_SKIP() << "dbus-daemon cannot be started";
    while (!daemon.canReadLine())
        ASSERT_TRUE(daemon.waitForReadyRead(15000));
    const std::string real = daemon.readLine().trimmed().toStdString();
    // Generous: a loaded machine may take its time, and only silence counts.
    EXPECT_EQ(ProbeSessionBus(real, 30000), TBusAnswer::Answers) << real;
    EXPECT_EQ(ProbeSessionBus(silentFile.Address() + ";" + real, 300), TBusAnswer::Silent);
    daemon.kill();
    daemon.waitForFinished(5000);
}

// Qt's accessibility bridge would wait for the bus for ever before the first window.
TEST(SessionBusProbe, TheProgramShowsItsWindowWithASilentBus)
{
    TXSession x;
    if (const QString why = x.StartForTest(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    TProgramHomes homes;
    ASSERT_TRUE(homes.Ready());
    const TSilentBus bus;
    ASSERT_TRUE(bus.Listening());
    QProcessEnvironment env = ProgramEnv(x, homes);
    env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, QString::fromStdString(bus.Address()));
    TChild program(QString::fromUtf8(QUILLET_BIN), {}, env);
    const TFirstWindows windows = WaitForWizard(x, program.Pid());
    EXPECT_NE(windows.FMain, 0u) << program.Output().toStdString();
    EXPECT_TRUE(program.Output().contains(u"the session bus"_s)) << program.Output().toStdString();
}

} // namespace
