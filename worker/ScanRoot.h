// SPDX-License-Identifier: MIT
#pragma once

#include "worker/FixedExclusion.h"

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

// The real path of a root given in any form (through a linked parent, or a link itself), with
// no trailing "/" but for "/" itself: a scan starts from it, so that every row, restore point
// and exclusion names the folder the removal will find there. `root` unchanged but cleaned
// when it does not resolve.
QString RealScanRoot(const QString& root);

// Why the fixed exclusion keeps a root, in one English clause for the command-line tools
// ("it is ..."); empty for TNote::None.
QString FixedRootReason(TFixedExclusion::TNote note);
