// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>

// A local fixed volume, the Linux stand-in for a fixed drive.
struct TFixedDrive
{
    QString FRoot;        // the mount point with a trailing "/", e.g. "/" or "/mnt/data/"
    QString FLabel;       // the volume label; empty when it has none
    bool FSystem = false; // the volume holding "/"
};

// The mounted local fixed volumes: valid and ready, on a device under /dev/, not removable
// (nor on USB), not optical, network, FUSE, squashfs, overlay or tmpfs, one entry per device
// (bind mounts and repeated mounts dropped, the shortest mount point kept). The volume of "/"
// is always listed, first. GUI thread.
QList<TFixedDrive> ListFixedDrives();
