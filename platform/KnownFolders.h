// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace platform {

// The folders Windows keeps for every user and for itself.
enum class TKnownFolder
{
    RoamingAppData, // the user's roaming application data: where the suite keeps its data
    Desktop,
    Windows, // the system's own folder
};

// The folder's path with "/" separators; empty where the system has none (on Linux the XDG
// folders and "/" stand in for them, chosen by the callers).
QString KnownFolderPath(TKnownFolder folder);

} // namespace platform
