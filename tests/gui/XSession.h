// SPDX-License-Identifier: MIT
#pragma once

// Real processes for the tests that run the built program: a child that is killed with its
// object, and a private X display (Xvfb) with a window manager (openbox), inspected and driven
// through xprop and xdotool.

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

inline constexpr int KWaitMs = 15000;

// Polls `condition` every 20 ms until it holds (true) or `timeoutMs` pass (false).
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = KWaitMs);

// A process that is killed when the object goes, whatever the test did.
class TChild
{
public:
    TChild(const QString& program, const QStringList& arguments, const QProcessEnvironment& env);
    ~TChild() { Kill(); }
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;

    bool Running() const { return FProcess.state() == QProcess::Running; }
    qint64 Pid() const { return FProcess.processId(); }
    // True when it ended within `ms`.
    bool Ends(int ms = KWaitMs) { return !Running() || FProcess.waitForFinished(ms); }
    bool EndedNormallyWith(int code) const;
    void Kill();
    // Everything it wrote so far (standard output and error).
    QString Output();

private:
    QProcess FProcess;
    QString FOutput;
};

class TXSession
{
public:
    // Names the first tool that is missing; empty when all are there.
    static QString MissingTool();

    // The screen the next Start() makes, as Xvfb takes it ("1280x1024x24" unless set).
    void SetScreen(const QString& geometry) { FScreen = geometry; }
    // Starts a server on a display it picks itself, and the window manager.
    bool Start();
    // Start(), tried a second time: a display server that does not come up (a loaded machine,
    // a display race between two tests) says nothing about the program under test.
    bool StartWithRetry();
    // For a test: StartWithRetry() after checking the tools; empty when the session runs, else
    // why it could not (the test then skips).
    QString StartForTest();
    ~TXSession();

    const QProcessEnvironment& Env() const { return FEnv; }
    QString Display() const { return FEnv.value(QStringLiteral("DISPLAY")); }

    // Runs `program` on this display; its standard output, empty on failure or time-out.
    QString Tool(const QString& program, const QStringList& arguments) const;
    QString Properties(quint64 window, const QStringList& names) const;

    // The window a property names ("window id # 0x..."), 0 when none.
    static quint64 WindowIn(const QString& xpropOutput);

    // The main window of the program with process `pid`: titled as it is, and, unlike the
    // dialogs with the same title, transient for nothing.
    quint64 MainWindow(qint64 pid) const;
    // The mapped window of process `pid` whose title matches `titlePattern` (a regular
    // expression) and that is transient for `owner`; 0 when there is none.
    quint64 DialogOf(qint64 pid, quint64 owner, const QString& titlePattern) const;
    bool Mapped(quint64 window) const;
    // Where the inside of `window` lies on the screen; empty when it cannot be read.
    QRect Geometry(quint64 window) const;
    // The inside size of `window`; empty when it cannot be read.
    QSize Size(quint64 window) const { return Geometry(window).size(); }

    bool Iconic(quint64 window) const;
    // Whether the active window is `window` or one of its dialogs.
    bool ActiveIsOrBelongsTo(quint64 window) const;
    quint64 ActiveWindow() const;

    // Input as a user gives it: a left click at (x, y) inside `window`, keys to the focused
    // window, text typed into it.
    void Click(quint64 window, int x, int y) const;
    void Keys(const QStringList& keys) const;
    void Type(const QString& text) const;

private:
    QStringList WindowsOf(qint64 pid, const QString& titlePattern, bool onlyVisible) const;

    QString FScreen = QStringLiteral("1280x1024x24");
    std::unique_ptr<TChild> FServer;
    std::unique_ptr<TChild> FManager;
    QProcessEnvironment FEnv;
};
