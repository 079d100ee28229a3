// SPDX-License-Identifier: MIT
// One copy per user, tried with real copies of the built program: a second start hands over to
// the running copy and leaves; the running copy's socket answers only the show-instance
// message; a killed copy leaves nothing in the way. Under Xvfb with a window manager, the
// running copy's main window comes back from minimised and from behind another window.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString KSocketName = u"TQuillet_FormMain"_s;
const QString KLockName = u"_Corvana_Quillet_.lock"_s;
const QByteArray KMessage("\x00\x00\x04\x9f", 4);
constexpr int KWaitMs = 15000;

bool WaitFor(const std::function<bool()>& condition, int timeoutMs = KWaitMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (condition())
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
}

// A process that is killed when the object goes, whatever the test did.
class TChild
{
public:
    TChild(const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
    {
        FProcess.setProcessEnvironment(env);
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        FProcess.start(program, arguments);
        FProcess.waitForStarted(KWaitMs);
    }
    ~TChild() { Kill(); }
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;

    bool Running() const { return FProcess.state() == QProcess::Running; }
    qint64 Pid() const { return FProcess.processId(); }
    // True when it ended within `ms`.
    bool Ends(int ms = KWaitMs) { return !Running() || FProcess.waitForFinished(ms); }
    bool EndedNormallyWith(int code) const
    {
        return !Running() && FProcess.exitStatus() == QProcess::NormalExit &&
               FProcess.exitCode() == code;
    }
    void Kill()
    {
        if (Running()) {
            FProcess.kill();
            FProcess.waitForFinished(KWaitMs);
        }
    }
    // Everything it wrote so far (standard output and error).
    QString Output()
    {
        if (Running())
            FProcess.waitForReadyRead(10);
        FOutput += QString::fromUtf8(FProcess.readAll());
        return FOutput;
    }

private:
    QProcess FProcess;
    QString FOutput;
};

// Under offscreen, the only trace of the main window's show-instance step is the platform's
// note that it cannot raise a window; nothing else in the program raises one.
qsizetype ShowInstanceCount(TChild& copy)
{
    return copy.Output().count(u"This plugin does not support raise()"_s);
}

struct TExchange
{
    bool Connected = false;
    QByteArray Answer;
    bool ClosedByCopy = false;
};

// Connects to the copy's socket, writes `chunks` (pausing between them) and reads until the
// copy closes the connection.
TExchange Exchange(const QString& socketPath, const std::vector<QByteArray>& chunks)
{
    TExchange result;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    result.Connected = socket.waitForConnected(KWaitMs);
    if (!result.Connected)
        return result;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        if (i > 0)
            QThread::msleep(100); // so that the copy sees the parts apart
        socket.write(chunks[i]);
        socket.waitForBytesWritten(KWaitMs);
    }
    const QDeadlineTimer deadline(KWaitMs);
    while (socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired()) {
        socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
        result.Answer += socket.readAll();
    }
    result.Answer += socket.readAll();
    result.ClosedByCopy = socket.state() != QLocalSocket::ConnectedState;
    return result;
}

class SingleInstanceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FRuntime.isValid() && FConfig.isValid());
        ASSERT_TRUE(QFile::setPermissions(FRuntime.path(),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        FEnv = QProcessEnvironment::systemEnvironment();
        FEnv.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        FEnv.insert(u"XDG_RUNTIME_DIR"_s, FRuntime.path());
        FEnv.insert(u"XDG_CONFIG_HOME"_s, FConfig.path());
    }

    QString SocketPath() const { return FRuntime.path() + u'/' + KSocketName; }
    QString LockPath() const { return FRuntime.path() + u'/' + KLockName; }
    QStringList RuntimeEntryList() const
    {
        return QDir(FRuntime.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }
    // The runtime folder's entries, sorted, as one line.
    std::string RuntimeEntries() const { return RuntimeEntryList().join(u' ').toStdString(); }

    std::unique_ptr<TChild> Start() const
    {
        return std::make_unique<TChild>(QString::fromUtf8(QUILLET_BIN), QStringList(), FEnv);
    }

    // Starts a copy and waits until its socket is in place: the copy is the running one.
    std::unique_ptr<TChild> StartRunningCopy() const
    {
        auto copy = Start();
        EXPECT_TRUE(copy->Running());
        // Qt makes the socket in a folder of its own and moves it into place: wait for that
        // folder to go too.
        EXPECT_TRUE(WaitFor([this] {
            return QFileInfo::exists(SocketPath()) &&
                   RuntimeEntryList().filter(QRegularExpression(u"^\\."_s)).isEmpty();
        })) << copy->Output().toStdString();
        return copy;
    }

    QTemporaryDir FRuntime;
    QTemporaryDir FConfig;
    QProcessEnvironment FEnv;
};

TEST_F(SingleInstanceTest, SecondStartHandsOverToTheRunningCopyAndLeaves)
{
    auto first = StartRunningCopy();
    ASSERT_TRUE(first->Running());
    const std::string entries = RuntimeEntries();
    EXPECT_EQ(entries, (KSocketName + u' ' + KLockName).toStdString());
    // Only this user gets through: a private folder, a socket only its owner may use.
    const auto othersMay = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                           QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_FALSE(QFileInfo(SocketPath()).permissions() & othersMay);
    EXPECT_FALSE(QFileInfo(FRuntime.path()).permissions() & othersMay);
    EXPECT_EQ(ShowInstanceCount(*first), 0);

    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        auto second = Start();
        ASSERT_TRUE(second->Ends());
        EXPECT_TRUE(second->EndedNormallyWith(0));
        // No window of its own, no socket or lock of its own.
        EXPECT_EQ(second->Output().toStdString(), "");
        EXPECT_EQ(RuntimeEntries(), entries);
        EXPECT_TRUE(WaitFor([&] { return ShowInstanceCount(*first) == start; }))
            << first->Output().toStdString();
        EXPECT_TRUE(first->Running());
    }
    EXPECT_EQ(Exchange(SocketPath(), {KMessage}).Answer.size(), 1);
}

// The socket is open to the user's other programs: it must take nothing but the message.
TEST_F(SingleInstanceTest, RunningCopyAnswersOnlyTheShowInstanceMessage)
{
    struct TCase
    {
        const char* Name;
        std::vector<QByteArray> Chunks;
        bool Answered;
    };
    const std::vector<TCase> cases{
        {"the message", {KMessage}, true},
        {"the message in two parts", {KMessage.left(2), KMessage.mid(2)}, true},
        {"the other byte order", {QByteArray("\x9f\x04\x00\x00", 4)}, false},
        {"another number", {QByteArray("\x00\x00\x04\xa0", 4)}, false},
        {"the message and more", {KMessage + KMessage}, false},
        {"a long line", {QByteArray(4096, 'a')}, false},
        {"half the message, then silence", {KMessage.left(2)}, false},
    };
    auto copy = StartRunningCopy();
    ASSERT_TRUE(copy->Running());
    qsizetype answered = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TExchange exchange = Exchange(SocketPath(), c.Chunks);
        ASSERT_TRUE(exchange.Connected);
        EXPECT_TRUE(exchange.ClosedByCopy);
        EXPECT_EQ(exchange.Answer.size(), c.Answered ? 1 : 0);
        if (c.Answered)
            ++answered;
        ASSERT_TRUE(copy->Running());
        // The window is asked to show itself exactly once per message, never otherwise.
        EXPECT_TRUE(WaitFor([&] { return ShowInstanceCount(*copy) >= answered; }));
        EXPECT_EQ(ShowInstanceCount(*copy), answered);
    }
}

TEST_F(SingleInstanceTest, KilledCopyLeavesNothingThatStopsTheNextStart)
{
    auto first = StartRunningCopy();
    ASSERT_TRUE(first->Running());
    first->Kill();
    // What it leaves behind: the lock, naming a process that is gone, and a dead socket.
    ASSERT_TRUE(QFileInfo::exists(LockPath()));
    ASSERT_TRUE(QFileInfo::exists(SocketPath()));

    auto next = Start();
    ASSERT_TRUE(next->Running());
    // It listens: a fresh socket answers.
    EXPECT_TRUE(WaitFor([&] { return Exchange(SocketPath(), {KMessage}).Answer.size() == 1; }))
        << next->Output().toStdString();
    EXPECT_TRUE(next->Running());

    auto third = Start();
    ASSERT_TRUE(third->Ends());
    EXPECT_TRUE(third->EndedNormallyWith(0));
    EXPECT_TRUE(WaitFor([&] { return ShowInstanceCount(*next) == 2; }))
        << next->Output().toStdString();
    EXPECT_TRUE(next->Running());
}

// Without a runtime folder there is no lock to share: every start runs as the only copy.
TEST_F(SingleInstanceTest, NoRuntimeFolderStillStarts)
{
    // Neither the variable nor Qt's fallback under the temp folder can be a folder.
    const QString notAFolder = FConfig.path() + u"/not-a-folder"_s;
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    FEnv.insert(u"XDG_RUNTIME_DIR"_s, notAFolder);
    FEnv.insert(u"TMPDIR"_s, notAFolder);

    auto first = Start();
    auto second = Start();
    // A second start that wrongly hands over would be gone within its retry time.
    EXPECT_FALSE(first->Ends(3000)) << first->Output().toStdString();
    EXPECT_FALSE(second->Ends(100)) << second->Output().toStdString();
}

// ---- Under Xvfb with a window manager

QString Hex(quint64 id)
{
    return u"0x"_s + QString::number(id, 16);
}

class TXSession
{
public:
    // Names the first tool that is missing; empty when all are there.
    static QString MissingTool()
    {
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop", "xmessage"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                return QString::fromLatin1(tool);
        }
        return {};
    }

    // Starts a server on a display it picks itself, and the window manager.
    bool Start()
    {
        FServer =
            std::make_unique<TChild>(u"Xvfb"_s,
                                     QStringList{u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s,
                                                 u"1280x1024x24"_s, u"-nolisten"_s, u"tcp"_s},
                                     QProcessEnvironment::systemEnvironment());
        QString display;
        if (!WaitFor([&] {
                const QString output = FServer->Output();
                const QRegularExpressionMatch m =
                    QRegularExpression(u"^(\\d+)\\n"_s, QRegularExpression::MultilineOption)
                        .match(output);
                display = m.captured(1);
                return m.hasMatch() || !FServer->Running();
            }) ||
            display.isEmpty())
            return false;
        FEnv = QProcessEnvironment::systemEnvironment();
        FEnv.insert(u"DISPLAY"_s, u':' + display);
        FEnv.remove(u"XAUTHORITY"_s);
        FManager = std::make_unique<TChild>(u"openbox"_s, QStringList{u"--sm-disable"_s}, FEnv);
        return WaitFor([&] {
            return Tool(u"xprop"_s, {u"-root"_s, u"_NET_SUPPORTING_WM_CHECK"_s})
                .contains(u"window id"_s);
        });
    }

    ~TXSession()
    {
        FManager.reset();
        FServer.reset();
    }

    const QProcessEnvironment& Env() const { return FEnv; }

    QString Tool(const QString& program, const QStringList& arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(FEnv);
        process.start(program, arguments);
        if (!process.waitForFinished(KWaitMs)) {
            process.kill();
            process.waitForFinished(KWaitMs);
            return {};
        }
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    QString Properties(quint64 window, const QStringList& names) const
    {
        return Tool(u"xprop"_s, QStringList{u"-id"_s, Hex(window)} + names);
    }

    // The window a property names ("window id # 0x..."), 0 when none.
    static quint64 WindowIn(const QString& xpropOutput)
    {
        const QRegularExpressionMatch m =
            QRegularExpression(u"window id # 0x([0-9a-f]+)"_s).match(xpropOutput);
        return m.hasMatch() ? m.captured(1).toULongLong(nullptr, 16) : 0;
    }

    // The main window of the program with process `pid`: titled as it is, and, unlike the
    // dialogs with the same title, transient for nothing.
    quint64 MainWindow(qint64 pid) const
    {
        const QStringList ids =
            Tool(u"xdotool"_s, {u"search"_s, u"--all"_s, u"--pid"_s, QString::number(pid),
                                u"--name"_s, u"^Corvana Quillet$"_s})
                .split(u'\n', Qt::SkipEmptyParts);
        for (const QString& id : ids) {
            const quint64 window = id.toULongLong();
            if (WindowIn(Properties(window, {u"WM_TRANSIENT_FOR"_s})) == 0)
                return window;
        }
        return 0;
    }

    bool Iconic(quint64 window) const
    {
        const QString state = Properties(window, {u"WM_STATE"_s, u"_NET_WM_STATE"_s});
        return !state.contains(u"window state: Normal"_s) ||
               state.contains(u"_NET_WM_STATE_HIDDEN"_s);
    }

    // Whether the active window is `window` or one of its dialogs.
    bool ActiveIsOrBelongsTo(quint64 window) const
    {
        const quint64 active = WindowIn(Tool(u"xprop"_s, {u"-root"_s, u"_NET_ACTIVE_WINDOW"_s}));
        return active != 0 && (active == window ||
                               WindowIn(Properties(active, {u"WM_TRANSIENT_FOR"_s})) == window);
    }

    quint64 ActiveWindow() const
    {
        return WindowIn(Tool(u"xprop"_s, {u"-root"_s, u"_NET_ACTIVE_WINDOW"_s}));
    }

private:
    std::unique_ptr<TChild> FServer;
    std::unique_ptr<TChild> FManager;
    QProcessEnvironment FEnv;
};

enum class EWhereIsTheWindow
{
    Minimised,
    BehindAnotherWindow
};

std::string Name(EWhereIsTheWindow where)
{
    return where == EWhereIsTheWindow::Minimised ? "Minimised" : "BehindAnotherWindow";
}

void PrintTo(EWhereIsTheWindow where, std::ostream* os)
{
    *os << Name(where);
}

class SingleInstanceXTest : public SingleInstanceTest,
                            public testing::WithParamInterface<EWhereIsTheWindow>
{
};

TEST_P(SingleInstanceXTest, SecondStartBringsTheMainWindowBack)
{
    const QString missing = TXSession::MissingTool();
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString()
                     << " is not installed (tools/install-deps.sh installs it)";
    // A display server that does not come up (a loaded machine, a display race between two
    // tests) says nothing about the program: try twice, then skip with the reason.
    auto x = std::make_unique<TXSession>();
    if (!x->Start()) {
        x = std::make_unique<TXSession>();
        if (!x->Start())
            GTEST_SKIP() << "Xvfb with openbox did not come up twice in a row";
    }
    FEnv.insert(u"DISPLAY"_s, x->Env().value(u"DISPLAY"_s));
    FEnv.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);

    auto first = StartRunningCopy();
    ASSERT_TRUE(first->Running());
    // The first activation opens the scan wizard over the main window: wait for it, so that
    // the window manager minimises the two together (a main window minimised before its modal
    // dialog appears would leave that dialog on screen, which is another case).
    quint64 main = 0;
    ASSERT_TRUE(WaitFor([&] {
        main = x->MainWindow(first->Pid());
        return main != 0 && !x->Iconic(main) && x->ActiveIsOrBelongsTo(main) &&
               x->ActiveWindow() != main;
    })) << first->Output().toStdString();

    std::unique_ptr<TChild> cover;
    if (GetParam() == EWhereIsTheWindow::Minimised) {
        x->Tool(u"xdotool"_s, {u"windowminimize"_s, QString::number(main)});
        ASSERT_TRUE(WaitFor([&] { return x->Iconic(main); }));
    } else {
        // A window of another program over the whole screen, with the focus.
        cover = std::make_unique<TChild>(
            u"xmessage"_s, QStringList{u"-geometry"_s, u"1280x1024+0+0"_s, u"cover"_s}, x->Env());
        ASSERT_TRUE(WaitFor([&] {
            const quint64 active = x->ActiveWindow();
            return active != 0 && !x->ActiveIsOrBelongsTo(main);
        }));
    }

    auto second = Start();
    ASSERT_TRUE(second->Ends());
    EXPECT_TRUE(second->EndedNormallyWith(0));
    EXPECT_TRUE(WaitFor([&] { return !x->Iconic(main) && x->ActiveIsOrBelongsTo(main); }))
        << x->Properties(main, {u"WM_STATE"_s, u"_NET_WM_STATE"_s}).toStdString();
    EXPECT_TRUE(first->Running());
}

INSTANTIATE_TEST_SUITE_P(X, SingleInstanceXTest,
                         testing::Values(EWhereIsTheWindow::Minimised,
                                         EWhereIsTheWindow::BehindAnotherWindow),
                         [](const auto& info) { return Name(info.param); });

} // namespace
