// SPDX-License-Identifier: MIT
// A small program for CrashReporterTest: it sets up the program's application object and crash
// reporter as the entry does, then fails on purpose in the way its argument names:
//   segv, abort, overflow   a fatal signal (raised, from abort(), from a stack overflow)
//   throw                   a command throws a standard exception, then a posted one throws
//                           something else
//   thread                  an event handler in a worker thread throws
//   nested                  the dialog hook runs a command that throws, then a third throws
// It prints one line per dialog it answers, "box <title>|<text>" for a message box and
// "hook <text>" for the hook (line breaks as "\n"), and "done" when it ends normally.
#include "common/AppFrame_New.h"
#include "platform/gui/CrashReporter.h"

#include <QAbstractButton>
#include <QEvent>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>

namespace {

const QEvent::Type KFailEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Throws `what` as a standard exception; an empty `what` throws an int.
class TFailEvent : public QEvent
{
public:
    explicit TFailEvent(const char* what) : QEvent(KFailEvent), FWhat(what) {}
    const char* FWhat;
};

class TThrower : public QObject
{
public:
    bool event(QEvent* event) override
    {
        if (event->type() != KFailEvent)
            return QObject::event(event);
        const char* what = static_cast<TFailEvent*>(event)->FWhat;
        if (*what == '\0')
            throw 42;
        throw std::runtime_error(what);
    }
};

void Print(const QString& line)
{
    QString text = line;
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Answers every message box that opens, as a user pressing its button would.
class TBoxAnswerer : public QObject
{
public:
    std::function<void()> FAnswered;

    TBoxAnswerer()
    {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &TBoxAnswerer::Look);
        timer->start(10);
    }

private:
    void Look()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box == nullptr || !box->isVisible() || box->property("answered").toBool())
                continue;
            box->setProperty("answered", true);
            Print(QStringLiteral("box ") + box->windowTitle() + QLatin1Char('|') + box->text());
            QAbstractButton* button = box->buttons().value(0);
            if (button != nullptr)
                button->click();
            else
                box->reject();
            if (FAnswered)
                FAnswered();
        }
    }
};

[[gnu::noinline]] int Recurse(volatile char* below, long depth)
{
    volatile char frame[4096];
    frame[0] = below != nullptr ? below[0] : 1;
    frame[1] = 0;
    if (depth == 0)
        return frame[0];
    return Recurse(frame, depth - 1) + frame[1]; // not a tail call: every frame stays
}

} // namespace

int main(int argc, char* argv[])
{
    TQuilletApplication app(argc, argv);
    TQuilletApplication::SetReportFolder(TAppFrame().DataFolder());
    QCoreApplication::setApplicationName(QStringLiteral("Quillet"));
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    InstallFatalSignalReport();

    if (mode == QLatin1String("segv")) {
        std::raise(SIGSEGV);
    } else if (mode == QLatin1String("abort")) {
        std::abort();
    } else if (mode == QLatin1String("overflow")) {
        // A depth no stack holds, read at run time so that nothing folds it away.
        Print(QString::number(Recurse(nullptr, std::strtol("100000000", nullptr, 10))));
    } else if (mode == QLatin1String("throw")) {
        TBoxAnswerer answerer;
        TThrower thrower;
        TFailEvent sent("disk on fire");
        QCoreApplication::sendEvent(&thrower, &sent);
        QCoreApplication::postEvent(&thrower, new TFailEvent(""));
        QCoreApplication::processEvents();
    } else if (mode == QLatin1String("thread")) {
        TBoxAnswerer answerer;
        answerer.FAnswered = [] {
            QCoreApplication::quit();
        };
        QThread thread;
        TThrower thrower;
        thrower.moveToThread(&thread);
        thread.start();
        QCoreApplication::postEvent(&thrower, new TFailEvent("worker on fire"));
        QTimer::singleShot(10000, &app, &QCoreApplication::quit); // never hang the test
        QCoreApplication::exec();
        thread.quit();
        thread.wait();
    } else if (mode == QLatin1String("nested")) {
        TThrower thrower;
        bool first = true;
        TQuilletApplication::SetDialogHook([&thrower, &first](const QString& text) {
            Print(QStringLiteral("hook ") + text);
            if (!first)
                return;
            first = false;
            TFailEvent second("second failure");
            QCoreApplication::sendEvent(&thrower, &second);
        });
        TFailEvent firstEvent("first failure");
        QCoreApplication::sendEvent(&thrower, &firstEvent);
        TFailEvent third("third failure");
        QCoreApplication::sendEvent(&thrower, &third);
    } else {
        Print(QStringLiteral("unknown mode"));
        return 2;
    }
    Print(QStringLiteral("done"));
    return 0;
}
