// SPDX-License-Identifier: MIT
#include "platform/fs/FileSystemKind.h"

#include "platform/fs/MountTable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

namespace platform {

namespace {

// Filesystem magic numbers (statfs f_type) of the kernel's own filesystems. Some are missing
// from older <linux/magic.h>, so they are spelled out here.
constexpr unsigned long KPseudoMagics[] = {
    0x9fa0,     // proc
    0x62656572, // sysfs
    0x27e0eb,   // cgroup
    0x63677270, // cgroup2
    0x64626720, // debugfs
    0x74726163, // tracefs
    0x73636673, // securityfs
    0x6165676c, // pstore
    0xcafe4a11, // bpf
    0x62656570, // configfs
    0x65735543, // fusectl
    0x19800202, // mqueue
    0x958458f6, // hugetlbfs
    0x0187,     // autofs
    0x1cd1,     // devpts
    0xde5e81e4, // efivarfs
    0x42494e4d, // binfmt_misc
    0xf97cff8c, // selinuxfs
    0x43415d53, // smackfs
    0x6e736673, // nsfs
    0x7655821,  // resctrl
    0x5a3c69f0, // apparmorfs
    0x6c6f6f70, // binderfs
};
constexpr unsigned long KTmpfsMagic = 0x01021994;

// devtmpfs reports the tmpfs magic: tell it apart by the type the mount table gives the
// filesystem with this device number.
bool IsDevtmpfs(dev_t device)
{
    TMountEntry mount;
    return FindMount(device, mount) && mount.FType == "devtmpfs";
}

} // namespace

bool IsOnPseudoFilesystem(const char* path)
{
    struct statfs fs;
    if (::statfs(path, &fs) != 0)
        return false;
    const auto magic = static_cast<unsigned long>(fs.f_type);
    for (unsigned long pseudo : KPseudoMagics)
        if (magic == pseudo)
            return true;
    if (magic != KTmpfsMagic)
        return false;
    struct stat st;
    return ::stat(path, &st) == 0 && IsDevtmpfs(st.st_dev);
}

} // namespace platform
