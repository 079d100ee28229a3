// SPDX-License-Identifier: MIT
#pragma once

// The private folders and the environment a test gives each run of the built program, and the
// wait for the windows it opens first on an X session.

#include "tests/gui/XSession.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <functional>

// A runtime folder (owner only, as the single-instance lock wants it) and a config folder,
// both gone with the object.
struct TProgramHomes
{
    // Makes the runtime folder private; false when either folder is missing or that failed.
    bool Ready() const;
    // `base` with the two folders as XDG_RUNTIME_DIR and XDG_CONFIG_HOME.
    QProcessEnvironment Env(QProcessEnvironment base) const;

    QTemporaryDir FRuntime;
    QTemporaryDir FConfig;
};

// The environment for the built program on `x` (xcb) with the folders of `homes`.
QProcessEnvironment ProgramEnv(const TXSession& x, const TProgramHomes& homes);

struct TFirstWindows
{
    quint64 FMain = 0;
    quint64 FWizard = 0;
};

// Waits until process `pid` shows its main window and the scan wizard over it and `ready`
// holds for the two (by default: the wizard is active); both 0 when that does not come.
TFirstWindows WaitForWizard(const TXSession& x, qint64 pid,
                            const std::function<bool(quint64 main, quint64 wizard)>& ready = {});
