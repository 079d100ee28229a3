// SPDX-License-Identifier: MIT
// One copy per user, tried with real copies of the built program: a second start hands over to
// the running copy and leaves; the running copy's socket answers only the show-instance
// message; a killed copy leaves nothing in the way. Under Xvfb with a window manager, the
// running copy's main window comes back from minimised and from behind another window.
#include "tests/gui/ProgramHomes.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The folder form: its number, the path's length, the path.
QByteArray FolderMessage(const QByteArray& path, quint32 length)
{
    QByteArray bytes("\x00\x01\x04\x9f", 4);
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(static_cast<char>((length >> shift) & 0xff));
    return bytes + path;
}
QByteArray FolderMessage(const QByteArray& path)
{
    return FolderMessage(path, static_cast<quint32>(path.size()));
}
QByteArray BigEndian(quint32 number)
{
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(static_cast<char>((number >> shift) & 0xff));
    return bytes;
}
// The form for several folders: its number, the length of the rest, then each path's length
// and the path; `extra` is added to the length that the header gives.
QByteArray FoldersMessage(const QList<QByteArray>& paths, int extra = 0)
{
    QByteArray body;
    for (const QByteArray& path : paths)
        body += BigEndian(static_cast<quint32>(path.size())) + path;
    return QByteArray("\x00\x02\x04\x9f", 4) +
           BigEndian(static_cast<quint32>(body.size() + extra)) + body;
}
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
        ASSERT_TRUE(FHomes.Ready());
        FEnv = FHomes.Env(QProcessEnvironment::systemEnvironment());
        FEnv.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    }

    QString SocketPath() const { return FHomes.FRuntime.path() + u'/' + KSocketName; }
    QString LockPath() const { return FHomes.FRuntime.path() + u'/' + KLockName; }
    QStringList RuntimeEntryList() const
    {
        return QDir(FHomes.FRuntime.path())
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

    TProgramHomes FHomes;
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
    EXPECT_FALSE(QFileInfo(FHomes.FRuntime.path()).permissions() & othersMay);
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
        {"a folder", {FolderMessage("/no/such/folder")}, true},
        {"a folder in three parts",
         {FolderMessage("/no/such/folder").left(3), FolderMessage("/no/such/folder").mid(3, 7),
          FolderMessage("/no/such/folder").mid(10)},
         true},
        {"a folder of the longest length", {FolderMessage("/" + QByteArray(4094, 'a'))}, true},
        {"a folder too long", {FolderMessage("/" + QByteArray(4095, 'a'))}, false},
        {"word of a folder too long to hand over", {QByteArray("\x00\x03\x04\x9f", 4)}, true},
        {"a folder of no length", {FolderMessage("")}, false},
        {"a relative folder", {FolderMessage("no/such/folder")}, false},
        {"a folder with a NUL", {FolderMessage(QByteArray("/no\0such", 8))}, false},
        {"a folder and more", {FolderMessage("/no/such/folder") + "x"}, false},
        {"a folder shorter than its length, then silence", {FolderMessage("/no/such", 20)}, false},
        {"a length beyond any folder", {FolderMessage("/x", 0xffffffffu)}, false},
        {"folders", {FoldersMessage({"/no/such", "/nor/this"})}, true},
        {"folders in two parts",
         {FoldersMessage({"/no/such", "/nor/this"}).left(9),
          FoldersMessage({"/no/such", "/nor/this"}).mid(9)},
         true},
        {"folders, one relative", {FoldersMessage({"/no/such", "nor/this"})}, false},
        {"folders, one empty", {FoldersMessage({"/no/such", ""})}, false},
        {"folders, one too long", {FoldersMessage({"/no", "/" + QByteArray(4095, 'a')})}, false},
        {"folders, one with a NUL", {FoldersMessage({"/no", QByteArray("/a\0b", 4)})}, false},
        {"folders cut short, then silence", {FoldersMessage({"/no/such"}, 4)}, false},
        {"folders and more", {FoldersMessage({"/no/such"}) + "x"}, false},
        {"folders of no length", {FoldersMessage({})}, false},
        {"folders beyond any length", {FoldersMessage({"/x"}, 0x7fffffff)}, false},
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

// Plays a copy of an older build holding the lock at `lockPath` and listening on `socketPath`:
// it answers only the messages `takes` accepts and closes the connection on anything else,
// unanswered. Starts the built program with `arguments` as a second start and returns every
// message it sent, once it has ended with 0.
std::vector<QByteArray> MessagesToAnOlderCopy(const QString& lockPath, const QString& socketPath,
                                              const QProcessEnvironment& env,
                                              const QStringList& arguments,
                                              const std::function<bool(const QByteArray&)>& takes)
{
    QLockFile lock(lockPath);
    EXPECT_TRUE(lock.tryLock(0));
    QLocalServer older;
    older.setSocketOptions(QLocalServer::UserAccessOption);
    EXPECT_TRUE(older.listen(socketPath));
    std::vector<QByteArray> received;
    QObject::connect(&older, &QLocalServer::newConnection, &older, [&] {
        while (QLocalSocket* client = older.nextPendingConnection()) {
            QObject::connect(client, &QLocalSocket::readyRead, client, [&, client] {
                // Every message's header is whole by then: its number, and a length if any.
                const QByteArray head = client->peek(8);
                if (head.size() < 4 || (head != KMessage && head.size() < 8))
                    return;
                const QByteArray bytes = client->readAll();
                received.push_back(bytes);
                if (takes(bytes))
                    client->write("\x01", 1);
                client->disconnectFromServer();
            });
        }
    });
    auto second = std::make_unique<TChild>(QString::fromUtf8(QUILLET_BIN), arguments, env);
    QEventLoop loop;
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, &loop, [&] {
        if (!second->Running())
            loop.quit();
    });
    turn.start(10);
    QTimer::singleShot(KWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(second->Running());
    EXPECT_TRUE(second->EndedNormallyWith(0));
    return received;
}

// A copy of an older build knows only the plain message: a second start with a folder still
// brings its window forward, with the plain message after the folder message was refused.
TEST_F(SingleInstanceTest, SecondStartWithAFolderFallsBackForAnOlderCopy)
{
    QTemporaryDir folder;
    const std::vector<QByteArray> received =
        MessagesToAnOlderCopy(LockPath(), SocketPath(), FEnv, {folder.path()},
                              [](const QByteArray& bytes) { return bytes == KMessage; });
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], FolderMessage(QFile::encodeName(folder.path())));
    EXPECT_EQ(received[1], KMessage);
}

// A copy that takes one folder but not several (an older build) still gets the first folder of
// a start with several, after the message with all of them was refused.
TEST_F(SingleInstanceTest, SecondStartWithFoldersFallsBackToTheFirstForAnOlderCopy)
{
    QTemporaryDir first;
    QTemporaryDir second;
    const std::vector<QByteArray> received = MessagesToAnOlderCopy(
        LockPath(), SocketPath(), FEnv, {first.path(), second.path()}, [](const QByteArray& bytes) {
            return bytes.startsWith(QByteArray("\x00\x01\x04\x9f", 4));
        });
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0],
              FoldersMessage({QFile::encodeName(first.path()), QFile::encodeName(second.path())}));
    EXPECT_EQ(received[1], FolderMessage(QFile::encodeName(first.path())));
}

// Without a runtime folder there is no lock to share: every start runs as the only copy.
TEST_F(SingleInstanceTest, NoRuntimeFolderStillStarts)
{
    // Neither the variable nor Qt's fallback under the temp folder can be a folder.
    const QString notAFolder = FHomes.FConfig.path() + u"/not-a-folder"_s;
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

// Store and settings files that are not files (a FIFO would block the open for ever, a device
// would be read without end) leave a program that starts and answers.
TEST_F(SingleInstanceTest, OddStoreFilesDoNotStopTheStart)
{
    const QString suite = FHomes.FConfig.path() + u"/Corvana/Brightwell V6"_s;
    ASSERT_TRUE(QDir().mkpath(suite + u"/Quillet"_s));
    for (const QString& fifo : {suite + u"/Quillet/Exclusion.ini"_s, suite + u"/Main.ini"_s})
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(suite + u"/Quillet/Restore.ini"_s)), 0);

    auto copy = Start();
    EXPECT_TRUE(WaitFor([&] { return Exchange(SocketPath(), {KMessage}).Answer.size() == 1; }))
        << copy->Output().toStdString();
    EXPECT_TRUE(copy->Running());
    EXPECT_EQ(QFileInfo(suite + u"/Quillet/Restore.ini"_s).symLinkTarget(), u"/dev/zero"_s);
}

// ---- What may stand in the lock's place

enum class ELockInTheWay
{
    EmptyFile,
    Garbage,
    DanglingLink,
    Folder,
    Fifo,          // opening it to read would wait for a writer for ever
    LinkToDevZero, // reading it would never end
    OtherHost,     // names a copy on another machine, which cannot be holding this folder
};

std::string Name(ELockInTheWay what)
{
    switch (what) {
    case ELockInTheWay::EmptyFile:
        return "EmptyFile";
    case ELockInTheWay::Garbage:
        return "Garbage";
    case ELockInTheWay::DanglingLink:
        return "DanglingLink";
    case ELockInTheWay::Folder:
        return "Folder";
    case ELockInTheWay::Fifo:
        return "Fifo";
    case ELockInTheWay::LinkToDevZero:
        return "LinkToDevZero";
    case ELockInTheWay::OtherHost:
        return "OtherHost";
    }
    return "?";
}

void PrintTo(ELockInTheWay what, std::ostream* os)
{
    *os << Name(what);
}

class SingleInstanceLockTest : public SingleInstanceTest,
                               public testing::WithParamInterface<ELockInTheWay>
{
};

// A lock that names no running copy never keeps the user out: it is taken over, and where it
// cannot be used at all the program starts anyway and says why.
TEST_P(SingleInstanceLockTest, ALockNamingNoCopyNeverStopsTheStart)
{
    const QByteArray lock = QFile::encodeName(LockPath());
    switch (GetParam()) {
    case ELockInTheWay::EmptyFile:
        ASSERT_TRUE(QFile(LockPath()).open(QIODevice::WriteOnly));
        break;
    case ELockInTheWay::Garbage: {
        QFile file(LockPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a process id\n\x01\x02\n");
        break;
    }
    case ELockInTheWay::DanglingLink:
        ASSERT_EQ(::symlink("/nonexistent/quillet.lock", lock.constData()), 0);
        break;
    case ELockInTheWay::Folder:
        ASSERT_TRUE(QDir().mkpath(LockPath() + u"/inside"_s));
        break;
    case ELockInTheWay::Fifo:
        ASSERT_EQ(::mkfifo(lock.constData(), 0600), 0);
        break;
    case ELockInTheWay::LinkToDevZero:
        ASSERT_EQ(::symlink("/dev/zero", lock.constData()), 0);
        break;
    case ELockInTheWay::OtherHost: {
        // A live process id, so that only the host tells it from a running copy's.
        QFile file(LockPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(::getpid()) + "\nQuillet\nfar-away.example\n");
        break;
    }
    }

    auto first = Start();
    ASSERT_FALSE(first->Ends(3000)) << first->Output().toStdString();
    // Taken over: the copy holds a lock of its own and listens, and the next start hands over.
    // A folder cannot be taken over: the copy listens without a lock, and says so.
    EXPECT_TRUE(WaitFor([&] { return Exchange(SocketPath(), {KMessage}).Answer.size() == 1; }))
        << first->Output().toStdString();
    if (GetParam() == ELockInTheWay::Folder) {
        EXPECT_TRUE(first->Output().contains(u"cannot be used"_s)) << first->Output().toStdString();
        EXPECT_TRUE(QFileInfo(LockPath() + u"/inside"_s).isDir());
    } else {
        EXPECT_TRUE(QFileInfo(LockPath()).isFile() && !QFileInfo(LockPath()).isSymLink());
        EXPECT_FALSE(first->Output().contains(u"cannot be used"_s));
    }
    auto second = Start();
    ASSERT_TRUE(second->Ends());
    EXPECT_TRUE(second->EndedNormallyWith(0));
    EXPECT_TRUE(WaitFor([&] { return ShowInstanceCount(*first) == 2; }))
        << first->Output().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Lock, SingleInstanceLockTest,
                         testing::Values(ELockInTheWay::EmptyFile, ELockInTheWay::Garbage,
                                         ELockInTheWay::DanglingLink, ELockInTheWay::Folder,
                                         ELockInTheWay::Fifo, ELockInTheWay::LinkToDevZero,
                                         ELockInTheWay::OtherHost),
                         [](const auto& info) { return Name(info.param); });

sockaddr_un SocketAddress(const QString& socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(),
                std::min<std::size_t>(path.size(), sizeof address.sun_path - 1));
    return address;
}

// What a client running as another user gets from the socket, in a child process: 1 answered,
// 0 closed unanswered, 2 anything else.
int ExchangeAsNobody(const QString& socketPath)
{
    const sockaddr_un address = SocketAddress(socketPath);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 ||
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            ::_exit(2);
        if (::write(fd, KMessage.constData(), 4) != 4)
            ::_exit(2);
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, KWaitMs) != 1)
            ::_exit(2);
        char answer = 0;
        // Closed with the message unread, the connection reads as reset.
        const ssize_t got = ::read(fd, &answer, 1);
        ::_exit(got == 1 ? 1 : got == 0 || errno == ECONNRESET ? 0 : 2);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST_F(SingleInstanceTest, RunningCopyRefusesAnotherUserEvenThroughAnOpenSocket)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "running a client as another user needs root";
    auto copy = StartRunningCopy();
    ASSERT_TRUE(copy->Running());
    // As if the folder's and the socket's modes had been widened by mistake.
    ASSERT_EQ(::chmod(QFile::encodeName(FHomes.FRuntime.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(SocketPath()).constData(), 0777), 0);
    EXPECT_EQ(ExchangeAsNobody(SocketPath()), 0);
    EXPECT_EQ(ShowInstanceCount(*copy), 0);
    // The user's own second start still gets through.
    EXPECT_EQ(Exchange(SocketPath(), {KMessage}).Answer.size(), 1);
    EXPECT_TRUE(WaitFor([&] { return ShowInstanceCount(*copy) == 1; }));
}

// Opens up to `count` idle connections to the socket and keeps them; how many got through.
std::vector<int> IdleConnections(const QString& socketPath, int count)
{
    const sockaddr_un address = SocketAddress(socketPath);
    std::vector<int> open;
    const QDeadlineTimer deadline(KWaitMs);
    while (static_cast<int>(open.size()) < count && !deadline.hasExpired()) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            break;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            open.push_back(fd);
            continue;
        }
        const int error = errno;
        ::close(fd);
        if (error != EAGAIN)
            break;          // the socket is gone
        QThread::msleep(1); // the copy's queue is full: let it take some
    }
    return open;
}

TEST_F(SingleInstanceTest, AFloodOfIdleConnectionsDoesNotHoldUpTheHandOver)
{
    // A copy with the usual desktop limit of open files, which the flood goes well past.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    if (old.rlim_max < 4096)
        GTEST_SKIP() << "the flood needs more open files than this process may have";
    rlimit small = old;
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &small), 0);
    auto copy = StartRunningCopy();
    rlimit raised = old;
    raised.rlim_cur = std::max<rlim_t>(old.rlim_cur, 4096);
    ::setrlimit(RLIMIT_NOFILE, &raised);
    const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_NOFILE, &old); });
    ASSERT_TRUE(copy->Running());

    const std::vector<int> flood = IdleConnections(SocketPath(), 1500);
    const auto close = qScopeGuard([&] {
        for (const int fd : flood)
            ::close(fd);
    });
    EXPECT_EQ(flood.size(), 1500u);
    auto second = Start();
    ASSERT_TRUE(second->Ends());
    EXPECT_TRUE(second->EndedNormallyWith(0));
    EXPECT_TRUE(WaitFor([&] { return ShowInstanceCount(*copy) == 1; }))
        << copy->Output().toStdString();
    EXPECT_TRUE(copy->Running());
}

// ---- Under Xvfb with a window manager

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
    auto x = std::make_unique<TXSession>();
    if (const QString why = x->StartForTest(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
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

    // A state counts once it has held a while: an activation Qt still has queued for the new
    // wizard would otherwise undo it unseen, and the second start would have nothing to do.
    const auto holds = [](const std::function<bool()>& state) {
        return WaitFor(state, 1000) && !WaitFor([&] { return !state(); }, 300);
    };
    std::unique_ptr<TChild> cover;
    if (GetParam() == EWhereIsTheWindow::Minimised) {
        // Asked again until it holds, for the same reason.
        ASSERT_TRUE(WaitFor([&] {
            x->Tool(u"xdotool"_s, {u"windowminimize"_s, QString::number(main)});
            return holds([&] { return x->Iconic(main); });
        })) << x->Properties(main, {u"WM_STATE"_s, u"_NET_WM_STATE"_s}).toStdString();
    } else {
        // A window of another program over the whole screen, with the focus.
        cover = std::make_unique<TChild>(
            u"xmessage"_s, QStringList{u"-geometry"_s, u"1280x1024+0+0"_s, u"cover"_s}, x->Env());
        const auto covered = [&] {
            const quint64 active = x->ActiveWindow();
            return active != 0 && !x->ActiveIsOrBelongsTo(main);
        };
        ASSERT_TRUE(WaitFor([&] {
            if (holds(covered))
                return true;
            x->Tool(u"xdotool"_s, {u"search"_s, u"--name"_s, u"^xmessage$"_s, u"windowactivate"_s});
            return false;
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
