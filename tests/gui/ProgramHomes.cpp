// SPDX-License-Identifier: MIT
#include "tests/gui/ProgramHomes.h"

#include <QFile>

using namespace Qt::StringLiterals;

// Gives a program run its own XDG folders on top of the X session's environment, then polls that
// session for the main window and its wizard.
bool TProgramHomes::Ready() const
{
    return FRuntime.isValid() && FConfig.isValid() &&
           QFile::setPermissions(FRuntime.path(),
                                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QProcessEnvironment TProgramHomes::Env(QProcessEnvironment base) const
{
    base.insert(u"XDG_RUNTIME_DIR"_s, FRuntime.path());
    base.insert(u"XDG_CONFIG_HOME"_s, FConfig.path());
    return base;
}

QProcessEnvironment ProgramEnv(const TXSession& x, const TProgramHomes& homes)
{
    QProcessEnvironment env = homes.Env(x.Env());
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    return env;
}

TFirstWindows WaitForWizard(const TXSession& x, qint64 pid,
                            const std::function<bool(quint64 main, quint64 wizard)>& ready)
{
    TFirstWindows windows;
    const bool came = WaitFor([&] {
        windows.FMain = x.MainWindow(pid);
        // Without a main window there is nothing to search from, so the wizard stays 0 and polling
        // goes on.
        windows.FWizard =
            windows.FMain != 0 ? x.DialogOf(pid, windows.FMain, u"^Corvana Quillet$"_s) : 0;
        if (windows.FWizard == 0)
            return false;
        return ready ? ready(windows.FMain, windows.FWizard) : x.ActiveWindow() == windows.FWizard;
    });
    // A time-out can leave a main window found without its wizard, so zeros replace the partial
    // pair.
    return came ? windows : TFirstWindows{};
}
