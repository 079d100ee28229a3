// SPDX-License-Identifier: MIT
#include "tools/shared/ToolStart.h"

#include "platform/InterruptFlag.h"

std::unique_ptr<QCoreApplication> StartTool(int& argc, char** argv, const char* name)
{
    platform::InstallInterruptFlag();
    auto app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QLatin1String(name));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLET_VERSION));
    return app;
}
