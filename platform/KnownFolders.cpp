// SPDX-License-Identifier: MIT
#include "platform/KnownFolders.h"

namespace platform {

QString KnownFolderPath(TKnownFolder folder)
{
    (void)folder;
    return {};
}

} // namespace platform
