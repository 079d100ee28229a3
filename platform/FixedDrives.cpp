// SPDX-License-Identifier: MIT
#include "platform/FixedDrives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

namespace {

// Lists the mounted volumes that count as fixed drives. The volume of "/" goes in first without
// any filtering; the others are sorted by mount point length and then pass the device, type and
// removable tests. A set of device names, seeded with the system device, carries the
// one-entry-per-device rule through the loop.
bool IsExcludedType(const QByteArray& type)
{
    static const QSet<QByteArray> excluded{
        "tmpfs", "devtmpfs", "ramfs",  "squashfs", "overlay", "iso9660",  "udf",
        "nfs",   "nfs4",     "cifs",   "smb3",     "smbfs",   "sshfs",    "9p",
        "proc",  "sysfs",    "cgroup", "cgroup2",  "autofs",  "efivarfs", "fuseblk-removable"};
    // The prefix also catches subtypes such as "fuse.sshfs", and "fuseblk".
    return excluded.contains(type) || type.startsWith("fuse");
}

QString ReadSysFlag(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed()
                                          : QString();
}

// Removable media and USB disks are not fixed drives. A partition's flag sits on its disk.
bool IsRemovable(const QString& device)
{
    // Resolves links first, since a name such as /dev/mapper/x differs from the kernel's name
    // (dm-0) used under /sys.
    const QString name = QFileInfo(QFileInfo(device).canonicalFilePath()).fileName();
    if (name.startsWith(QLatin1String("sr")))
        return true; // optical
    const QString sys = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
    // A device unknown to sysfs counts as fixed.
    if (sys.isEmpty())
        return false;
    if (sys.contains(QLatin1String("/usb")))
        return true;
    QString flag = ReadSysFlag(sys + QStringLiteral("/removable"));
    // A partition has no flag file: for .../block/sda/sda1 the first read is empty, so
    // .../block/sda/removable decides.
    if (flag.isEmpty())
        flag = ReadSysFlag(QFileInfo(sys).absolutePath() + QStringLiteral("/removable"));
    return flag == QLatin1String("1");
}

QString WithSlash(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

} // namespace

QList<TFixedDrive> ListFixedDrives()
{
    const QStorageInfo system = QStorageInfo::root();
    QList<TFixedDrive> drives;
    drives.append({QStringLiteral("/"), system.name(), true});
    QSet<QByteArray> devices{system.device()};

    QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    // Shorter mount points first, so a device's own mount wins over its bind mounts.
    std::sort(volumes.begin(), volumes.end(), [](const QStorageInfo& a, const QStorageInfo& b) {
        return a.rootPath().size() < b.rootPath().size();
    });
    for (const QStorageInfo& v : volumes) {
        if (!v.isValid() || !v.isReady() || v.rootPath() == QLatin1String("/"))
            continue;
        const QByteArray device = v.device();
        if (!device.startsWith("/dev/") || devices.contains(device) ||
            IsExcludedType(v.fileSystemType()) || IsRemovable(QFile::decodeName(device)))
            continue;
        // Recorded only after every test passes, so a skipped mount does not hide a later one of
        // the same device.
        devices.insert(device);
        drives.append({WithSlash(v.rootPath()), v.name(), false});
    }
    return drives;
}
