// SPDX-License-Identifier: MIT
#include "tools/shared/ToolStart.h"

#include "platform/InterruptFlag.h"
#include "platform/fs/Descriptors.h"

std::unique_ptr<QCoreApplication> StartTool(int& argc, char** argv, const char* name)
{
    platform::InstallInterruptFlag(); // before anything else: a Ctrl-C always ends cleanly
    platform::RaiseDescriptorLimit();  // deep trees need a descriptor per level
    auto app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QLatin1String(name));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLET_VERSION));
    return app;
}
