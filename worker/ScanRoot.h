// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Which folders the scan accepts as roots. The scan job applies it to every root and neither
// opens nor reports a refused one; the scan wizard and quillet-scan ask first, to say why.
enum class TScanRootVerdict
{
    Accepted,
    // A component of the path cannot be held exactly (a trailing blank, a control character,
    // an invalid encoding): no store could give the path back as it is.
    NotHeldExactly,
    // The folder lies on a filesystem the kernel makes up (proc, sysfs, cgroup and the like).
    PseudoFilesystem,
};

// `root` is an absolute folder path, with or without its trailing "/". Any thread.
TScanRootVerdict CheckScanRoot(const QString& root);
