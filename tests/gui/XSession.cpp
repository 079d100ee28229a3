// SPDX-License-Identifier: MIT
#include "tests/gui/XSession.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// The xprop and xwininfo calls get the id in this form, so 255 goes out as 0xff; xdotool gives and
// takes plain decimal.
QString Hex(quint64 id)
{
    return u"0x"_s + QString::number(id, 16);
}

} // namespace

// The condition runs before the deadline is looked at, so it is tried at least once, and once more
// after the last sleep. No event loop turns in between: the condition itself has to fetch whatever
// it waits for.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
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

TChild::TChild(const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
{
    FProcess.setProcessEnvironment(env);
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    FProcess.start(program, arguments);
    FProcess.waitForStarted(KWaitMs);
}

// A child ended by a signal counts as a crash exit, so after Kill() this is false whatever the
// code.
bool TChild::EndedNormallyWith(int code) const
{
    return !Running() && FProcess.exitStatus() == QProcess::NormalExit &&
           FProcess.exitCode() == code;
}

void TChild::Kill()
{
    if (Running()) {
        FProcess.kill();
        FProcess.waitForFinished(KWaitMs);
    }
}

QString TChild::Output()
{
    // Without an event loop nothing reads the pipe, so this wait does, for at most 10 ms when the
    // child is silent.
    if (Running())
        FProcess.waitForReadyRead(10);
    // readAll() empties the buffer, so the text is gathered here and each call returns everything
    // since the start.
    FOutput += QString::fromUtf8(FProcess.readAll());
    return FOutput;
}

QString TXSession::MissingTool()
{
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "xmessage"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return QString::fromLatin1(tool);
    }
    return {};
}

bool TXSession::Start()
{
    // The window manager is a client of the server, so it goes before the server is replaced.
    FManager.reset();
    FServer =
        std::make_unique<TChild>(u"Xvfb"_s,
                                 QStringList{u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, FScreen,
                                             u"-dpi"_s, u"96"_s, u"-nolisten"_s, u"tcp"_s},
                                 QProcessEnvironment::systemEnvironment());
    QString display;
    if (!WaitFor([&] {
            const QString output = FServer->Output();
            // The server picks a free display and prints its number on a line of its own, possibly
            // among warnings. Asking for the line end avoids taking half a number: "12\n" gives
            // 12, hence DISPLAY ":12".
            const QRegularExpressionMatch m =
                QRegularExpression(u"^(\\d+)\\n"_s, QRegularExpression::MultilineOption)
                    .match(output);
            display = m.captured(1);
            // A server that has died ends the wait early; the display is then empty and the start
            // fails.
            return m.hasMatch() || !FServer->Running();
        }) ||
        display.isEmpty())
        return false;
    FEnv = QProcessEnvironment::systemEnvironment();
    FEnv.insert(u"DISPLAY"_s, u':' + display);
    // The surrounding session's authority file does not belong to this server.
    FEnv.remove(u"XAUTHORITY"_s);
    FManager = std::make_unique<TChild>(u"openbox"_s, QStringList{u"--sm-disable"_s}, FEnv);
    // The manager sets this property on the root window once it is in charge. Tool() runs with
    // FEnv, which must be complete by now.
    return WaitFor([&] {
        return Tool(u"xprop"_s, {u"-root"_s, u"_NET_SUPPORTING_WM_CHECK"_s})
            .contains(u"window id"_s);
    });
}

bool TXSession::StartWithRetry()
{
    return Start() || Start();
}

QString TXSession::StartForTest()
{
    const QString missing = MissingTool();
    if (!missing.isEmpty())
        return missing + u" is not installed (tools/install-deps.sh installs it)"_s;
    if (!StartWithRetry())
        return u"Xvfb with openbox did not come up twice in a row"_s;
    return {};
}

TXSession::~TXSession()
{
    FManager.reset();
    FServer.reset();
}

QString TXSession::Tool(const QString& program, const QStringList& arguments) const
{
    QProcess process;
    process.setProcessEnvironment(FEnv);
    process.start(program, arguments);
    // A tool that hangs or cannot start gives an empty text, which the callers read as no window
    // or no match.
    if (!process.waitForFinished(KWaitMs)) {
        process.kill();
        process.waitForFinished(KWaitMs);
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString TXSession::Properties(quint64 window, const QStringList& names) const
{
    return Tool(u"xprop"_s, QStringList{u"-id"_s, Hex(window)} + names);
}

// Takes the first id, so "window id # 0x1a00007" gives 27262983; 0 stands for no window.
quint64 TXSession::WindowIn(const QString& xpropOutput)
{
    const QRegularExpressionMatch m =
        QRegularExpression(u"window id # 0x([0-9a-f]+)"_s).match(xpropOutput);
    return m.hasMatch() ? m.captured(1).toULongLong(nullptr, 16) : 0;
}

QStringList TXSession::WindowsOf(qint64 pid, const QString& titlePattern, bool onlyVisible) const
{
    // With --all a window must match both the pid and the name; otherwise either would do.
    QStringList arguments{u"search"_s, u"--all"_s, u"--pid"_s, QString::number(pid)};
    if (onlyVisible)
        arguments << u"--onlyvisible"_s;
    arguments << u"--name"_s << titlePattern;
    return Tool(u"xdotool"_s, arguments).split(u'\n', Qt::SkipEmptyParts);
}

quint64 TXSession::MainWindow(qint64 pid) const
{
    for (const QString& id : WindowsOf(pid, u"^Corvana Quillet$"_s, false)) {
        const quint64 window = id.toULongLong();
        // A dialog can bear the same title, but it names an owner; the main window has none.
        // Hidden windows are searched too.
        if (WindowIn(Properties(window, {u"WM_TRANSIENT_FOR"_s})) == 0)
            return window;
    }
    return 0;
}

// The owner must be a real id: 0 would match windows without an owner.
quint64 TXSession::DialogOf(qint64 pid, quint64 owner, const QString& titlePattern) const
{
    for (const QString& id : WindowsOf(pid, titlePattern, true)) {
        const quint64 window = id.toULongLong();
        if (WindowIn(Properties(window, {u"WM_TRANSIENT_FOR"_s})) == owner)
            return window;
    }
    return 0;
}

bool TXSession::Mapped(quint64 window) const
{
    return Tool(u"xwininfo"_s, {u"-id"_s, Hex(window)}).contains(u"Map State: IsViewable"_s);
}

QRect TXSession::Geometry(quint64 window) const
{
    const QString info = Tool(u"xwininfo"_s, {u"-id"_s, Hex(window)});
    const auto number = [&info](const QString& label) {
        // A missing line counts as 0, so a window that is gone yields an empty rectangle. The
        // minus sign allows for positions off the screen.
        return QRegularExpression(label + u": +(-?\\d+)"_s).match(info).captured(1).toInt();
    };
    return {number(u"Absolute upper-left X"_s), number(u"Absolute upper-left Y"_s),
            number(u"Width"_s), number(u"Height"_s)};
}

bool TXSession::Iconic(quint64 window) const
{
    const QString state = Properties(window, {u"WM_STATE"_s, u"_NET_WM_STATE"_s});
    // Anything but a reported Normal state counts as iconic, an empty answer included.
    return !state.contains(u"window state: Normal"_s) || state.contains(u"_NET_WM_STATE_HIDDEN"_s);
}

bool TXSession::ActiveIsOrBelongsTo(quint64 window) const
{
    const quint64 active = ActiveWindow();
    // Only the direct owner is compared, so a dialog of a dialog does not count. The test for 0
    // keeps "nothing active" from matching.
    return active != 0 &&
           (active == window || WindowIn(Properties(active, {u"WM_TRANSIENT_FOR"_s})) == window);
}

quint64 TXSession::ActiveWindow() const
{
    return WindowIn(Tool(u"xprop"_s, {u"-root"_s, u"_NET_ACTIVE_WINDOW"_s}));
}

void TXSession::Click(quint64 window, int x, int y) const
{
    // The pointer comes from a pixel away, as a hand moves it: a click where it already rests
    // after a window over it closed is lost by the toolkit, which saw no pointer come in.
    const QString id = QString::number(window);
    // One call does all steps in order, and --sync waits for each move to take effect before the
    // click. For 50, 20 the pointer goes to 49, 19 first.
    Tool(u"xdotool"_s, {u"mousemove"_s, u"--sync"_s, u"--window"_s, id, QString::number(x - 1),
                        QString::number(y - 1), u"mousemove"_s, u"--sync"_s, u"--window"_s, id,
                        QString::number(x), QString::number(y), u"click"_s, u"1"_s});
}

void TXSession::Keys(const QStringList& keys) const
{
    // No window is named, so the keys go to whichever has the focus; the same holds for Type().
    Tool(u"xdotool"_s, QStringList{u"key"_s, u"--delay"_s, u"60"_s} + keys);
}

void TXSession::Type(const QString& text) const
{
    Tool(u"xdotool"_s, {u"type"_s, u"--delay"_s, u"20"_s, text});
}
