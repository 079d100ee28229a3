// SPDX-License-Identifier: MIT
// The disk rule on a sysfs tree of our own, laid out as the kernel lays out its own.
#include "platform/fs/DiskKind.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// A fake /sys with a virtio disk (vda, 252:0), a SATA disk (sda, 8:0) and an NVMe disk
// (nvme0n1, 259:0), each with a partition (minor 1) and a device-mapper volume over it
// (dm-N, 253:N); and a mount table with filesystems that have no block device of their own.
class DiskKind : public testing::Test
{
protected:
    void SetUp() override
    {
        Disk("devices/pci0000:00/0000:00:04.0/virtio1", "virtio_blk", "vda", "252", true);
        Disk("devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0", "sd", "sda", "8",
             true);
        Disk("devices/pci0000:00/0000:00:06.0/nvme/nvme0", "nvme", "nvme0n1", "259", false);
        // Host adapters of paravirtual SCSI: the disk's own driver is "sd", the host's tells.
        Disk("devices/vmbus/f8b3781b/host2/target2:0:0/2:0:0:0", "sd", "sdb", "8", true, 16);
        Driver("devices/vmbus/f8b3781b", "hv_storvsc");
        Disk("devices/pci0000:00/0000:00:10.0/host3/target3:0:0/3:0:0:0", "sd", "sdc", "8", true,
             32);
        Driver("devices/pci0000:00/0000:00:10.0", "vmw_pvscsi");
        Volume(0, "vda1");
        Volume(1, "sda1");
        Volume(2, "nvme0n1p1");
        Volume(3, "nvme0n1p1", "sda1"); // one volume over two disks
        FSystem.FSysfs = FTree.RootBytes();
        FSystem.FMountInfo = FTree.Bytes("mountinfo");
    }

    void Write(const std::string& relative, const std::string& text)
    {
        FTree.File(relative, QByteArray::fromStdString(text));
    }
    void Symlink(const std::string& relative, const std::string& target)
    {
        FTree.Link(relative, target);
    }
    void Driver(const std::string& device, const std::string& driver)
    {
        FTree.Dir("bus/drivers/" + driver);
        Symlink(device + "/driver", FTree.Bytes("bus/drivers/" + driver));
    }

    // A disk whose sysfs folder lies below its bus device, with one partition.
    void Disk(const std::string& device, const std::string& driver, const std::string& name,
              const std::string& major, bool rotational, int minor = 0)
    {
        const std::string folder = device + "/block/" + name;
        Write(folder + "/queue/rotational", rotational ? "1\n" : "0\n");
        Driver(device, driver);
        Symlink(folder + "/device", FTree.Bytes(device));
        const std::string part = name + (name.rfind("nvme", 0) == 0 ? "p1" : "1");
        Write(folder + "/" + part + "/partition", "1\n");
        Block(folder, major + ":" + std::to_string(minor), name);
        Block(folder + "/" + part, major + ":" + std::to_string(minor + 1), part);
    }
    void Block(const std::string& folder, const std::string& number, const std::string& name)
    {
        FTree.Dir("dev/block");
        FTree.Dir("class/block");
        Symlink("dev/block/" + number, FTree.Bytes(folder));
        Symlink("class/block/" + name, FTree.Bytes(folder));
    }
    // A device-mapper volume over the given block devices; the kernel says it does not rotate
    // whatever it lies on.
    void Volume(int n, const std::string& below, const std::string& alsoBelow = {})
    {
        const std::string folder = "devices/virtual/block/dm-" + std::to_string(n);
        Write(folder + "/queue/rotational", "0\n");
        for (const std::string& b : {below, alsoBelow})
            if (!b.empty())
                Symlink(folder + "/slaves/" + b, FTree.Bytes("class/block/" + b));
        Block(folder, "253:" + std::to_string(n), "dm-" + std::to_string(n));
    }

    bool Spins(unsigned major, unsigned minor) const
    {
        return platform::IsOnSpinningDisk(makedev(major, minor), FSystem);
    }

    TTempTree FTree;
    platform::TSystemFiles FSystem;
};

struct TDeviceCase
{
    const char* FName;
    unsigned FMajor;
    unsigned FMinor;
    bool FSpins;
};

class DiskKindDevices : public DiskKind, public testing::WithParamInterface<TDeviceCase>
{
};

TEST_P(DiskKindDevices, OnlyAPhysicalSpinningDiskSpins)
{
    const TDeviceCase& c = GetParam();
    EXPECT_EQ(Spins(c.FMajor, c.FMinor), c.FSpins);
}

const TDeviceCase KDevices[] = {
    {"VirtioSaysRotational", 252, 0, false},
    {"VirtioPartition", 252, 1, false},
    {"VolumeOverVirtio", 253, 0, false},
    {"SataRotational", 8, 0, true},
    {"SataPartition", 8, 1, true},
    {"VolumeOverSata", 253, 1, true},
    {"Nvme", 259, 0, false},
    {"NvmePartition", 259, 1, false},
    {"VolumeOverNvme", 253, 2, false},
    {"VolumeOverNvmeAndSata", 253, 3, true},
    {"HyperVDisk", 8, 16, false},
    {"VmwareParavirtualDisk", 8, 33, false},
    {"UnknownDevice", 7, 0, false},
};
INSTANTIATE_TEST_SUITE_P(Disks, DiskKindDevices, testing::ValuesIn(KDevices),
                         [](const auto& info) { return std::string(info.param.FName); });

TEST_F(DiskKind, AFilesystemWithoutABlockDeviceIsJudgedByWhatItStandsOn)
{
    // Overlay folders on a real disk of ours: this test's own tree, whose device is then
    // given a SATA or an NVMe disk in the fake sysfs.
    struct stat st;
    ASSERT_EQ(::stat(FTree.RootBytes().c_str(), &st), 0);
    const std::string own =
        std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    FTree.Dir("upper");
    FTree.Dir("lower");
    Write("mountinfo", "50 1 0:45 / /mnt/sub rw - btrfs /dev/sda1 rw,subvol=/home\n"
                       "51 1 0:46 / /mnt/fast rw - btrfs /dev/nvme0n1p1 rw\n"
                       "52 1 0:47 / /merged rw - overlay overlay rw,lowerdir=" +
                           FTree.Bytes("lower") + ",upperdir=" + FTree.Bytes("upper") +
                           ",workdir=/w\n"
                           "53 1 0:48 / /net rw - nfs4 server:/export rw\n"
                           "54 1 0:49 / /tank rw - zfs tank/data rw\n"
                           "55 1 0:50 / /mnt/lv rw - ext4 /dev/mapper/gone rw\n");
    EXPECT_TRUE(Spins(0, 45));  // a subvolume of a filesystem on a SATA disk
    EXPECT_FALSE(Spins(0, 46)); // the same on NVMe
    EXPECT_FALSE(Spins(0, 48)); // the network's disks are not ours to seek
    EXPECT_FALSE(Spins(0, 49));
    EXPECT_FALSE(Spins(0, 50)); // a source the sysfs does not know
    EXPECT_FALSE(Spins(0, 99)); // not mounted at all

    // The overlay's folders lie on our own device: once on a spinning disk, once not.
    Symlink("dev/block/" + own, FTree.Bytes("class/block/sda"));
    EXPECT_TRUE(Spins(0, 47));
    ::unlink(FTree.Bytes("dev/block/" + own).c_str());
    Symlink("dev/block/" + own, FTree.Bytes("class/block/nvme0n1"));
    EXPECT_FALSE(Spins(0, 47));
}

TEST_F(DiskKind, ReadersLeaveTheWalkAProcessorAndOneSpinningDiskMeansOne)
{
    const std::uint64_t nvme = makedev(259, 0);
    const std::uint64_t sata = makedev(8, 1);
    EXPECT_EQ(platform::DefaultReaderCount({nvme}, 1, FSystem), 1); // taskset -c 0
    EXPECT_EQ(platform::DefaultReaderCount({nvme}, 2, FSystem), 1);
    EXPECT_EQ(platform::DefaultReaderCount({nvme}, 3, FSystem), 2);
    EXPECT_EQ(platform::DefaultReaderCount({nvme}, 6, FSystem), 5);
    EXPECT_EQ(platform::DefaultReaderCount({nvme}, 16, FSystem), 15);
    EXPECT_EQ(platform::DefaultReaderCount({nvme}, 64, FSystem), 16);
    EXPECT_EQ(platform::DefaultReaderCount({nvme, sata}, 64, FSystem), 1);
    EXPECT_EQ(platform::DefaultReaderCount({makedev(252, 1)}, 15, FSystem), 14); // virtio
}

// A share's reads wait on the other side: many readers whatever the processors, unless a
// spinning disk is among the roots.
TEST_F(DiskKind, AShareGetsManyReadersAndIsToldFromALocalFilesystem)
{
    Write("mountinfo", "60 1 0:60 / /net rw - nfs4 server:/export rw\n"
                       "61 1 0:61 / /ssh rw - fuse.sshfs me@host:/ rw\n"
                       "62 1 0:62 / /smb rw - cifs //host/share rw\n"
                       "63 1 0:63 / /plain rw - fuse /dev/fuse rw\n"
                       "64 1 0:64 / /merged rw - overlay overlay rw\n"
                       "65 1 0:65 / /tank rw - zfs tank/data rw\n"
                       "66 1 8:1 / /disk rw - ext4 /dev/sda1 rw\n");
    for (const unsigned minor : {60u, 61u, 62u, 63u}) {
        EXPECT_TRUE(platform::IsOnSharedFilesystem(makedev(0, minor), FSystem)) << minor;
        EXPECT_EQ(platform::DefaultReaderCount({makedev(0, minor)}, 2, FSystem),
                  platform::KShareReaders);
    }
    for (const unsigned minor : {64u, 65u, 99u})
        EXPECT_FALSE(platform::IsOnSharedFilesystem(makedev(0, minor), FSystem)) << minor;
    EXPECT_FALSE(platform::IsOnSharedFilesystem(makedev(8, 1), FSystem));
}

TEST(UsableProcessors, CountsTheAffinityMaskNotTheMachine)
{
    cpu_set_t old;
    ASSERT_EQ(::sched_getaffinity(0, sizeof(old), &old), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &old)) {
            CPU_SET(c, &one);
            break;
        }
    ASSERT_EQ(::sched_setaffinity(0, sizeof(one), &one), 0);
    const int alone = platform::UsableProcessorCount();
    ::sched_setaffinity(0, sizeof(old), &old);
    EXPECT_EQ(alone, 1);
    EXPECT_EQ(platform::UsableProcessorCount(), CPU_COUNT(&old));
}

} // namespace
