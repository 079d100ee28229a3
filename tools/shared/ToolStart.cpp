// SPDX-License-Identifier: MIT
#include "tools/shared/ToolStart.h"

#include "platform/InterruptFlag.h"
#include "platform/fs/Descriptors.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

const char* GToolName = "quillet";
bool GOutputFailed = false;

// For the ends that bypass main's last step: --help through std::exit, Qt's own --version.
void CheckOutputAtExit()
{
    if (!GOutputFailed && OutputFailed())
        ::_exit(KExitOutputFailed);
}

} // namespace

std::unique_ptr<QCoreApplication> StartTool(int& argc, char** argv, const char* name)
{
    platform::InstallInterruptFlag(); // before anything else: a Ctrl-C always ends cleanly
    platform::RaiseDescriptorLimit(); // deep trees need a descriptor per level
    GToolName = name;
    std::atexit(CheckOutputAtExit);
    auto app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QLatin1String(name));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLET_VERSION));
    return app;
}

bool OutputFailed()
{
    if (GOutputFailed)
        return true;
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (flushed && std::ferror(stdout) == 0)
        return false;
    GOutputFailed = true;
    // A write that failed earlier leaves only the stream's error flag, not its reason.
    std::fprintf(stderr, "%s: cannot write the result: %s\n", GToolName,
                 error != 0 ? std::strerror(error) : "a write to the output failed");
    std::fflush(stderr);
    return true;
}

int ToolExit(int exit)
{
    // A list cut short must not read as whole, nor as whole but for the folders named.
    constexpr int KPassedOver = 3;
    if (!OutputFailed())
        return exit;
    return exit == 0 || exit == KPassedOver ? KExitOutputFailed : exit;
}
