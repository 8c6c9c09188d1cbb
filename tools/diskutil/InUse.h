#pragma once
#include "Devices.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace diskutil {

// Whether the mounts of this process's own mount namespace are uses.
enum class OurMounts
{
    // After unmounting here: nothing may be left anywhere.
    Count,
    // Before unmounting here: what that unmount ends is no use. That is the
    // mounts of this namespace, the copies of them the kernel unmounts along
    // (their peers and slaves, in namespaces of this user namespace: a copy
    // in a namespace of another user namespace is locked and stays), and a
    // FUSE driver while one of the devices is FUSE-mounted here.
    Ignore,
};

// Who else uses the devices (the first is the one acted on, "it" in the
// answer; its partitions may follow): a mount of one in any mount namespace
// (by its numbers, or by its node as a FUSE driver names it), or a process
// of this system holding one open. This process does not count. A clause
// saying who ("it is mounted at /mnt in the mount namespace of process 7
// (sleep)", "process 9 (dd) has sdb1 open"), or empty when nobody does.
QString otherUsersOf(const QList<BlockDevice>& devices, OurMounts ours,
                     const QString& procRoot = QStringLiteral("/proc"));

// The same, asked again for two seconds while it is only a process: a probe
// that opens a device just set free lets go of it at once, a user's program
// does not.
QString otherUsersAfterProbes(const QList<BlockDevice>& devices, OurMounts ours);

// The kernel names of the volumes stacked on a device (device-mapper, RAID,
// bcache): /sys/class/block/<name>/holders.
QStringList holdersOf(const QString& kernelName);

// Whether something is mounted at `path` or below it in any mount namespace
// (every /proc/<pid>/mountinfo, once per namespace). Removing such a folder
// would detach those mounts, and mounting there would hide them.
bool mountedAtOrBelowAnywhere(const QString& path, const QString& procRoot = QStringLiteral("/proc"));

// Whether a process of this system (not a kernel thread) is in a mount
// namespace other than ours, or might be (one whose namespace cannot be read).
bool otherMountNamespaceExists(const QString& procRoot = QStringLiteral("/proc"));

// What a block device is a view of, as far as its bytes go: a partition of
// a disk, a loop device over a file or over another block device, or a
// device of its own.
struct DeviceLayer
{
    QString name;
    quint64 dev = 0;             // its numbers (makedev)
    qint64 size = 0;             // bytes
    quint64 parent = 0;          // a partition's disk
    qint64 start = 0;            // where a partition or a loop device starts in what is under it
    bool isLoop = false;         // an attached loop device
    quint64 backingDevice = 0;   // a loop device over a block device, by its numbers
    quint64 backingFileDevice = 0;  // a loop device over a file: its device and inode
    quint64 backingInode = 0;
};

// Every block device's layer, from sysfs and from each attached loop device
// itself (the file or device it holds, whatever its path now leads to).
QList<DeviceLayer> readDeviceLayers(const QString& sysClassBlock = QStringLiteral("/sys/class/block"));

// Loop devices that read or write bytes of the devices without any holder
// link or claim: any whose file or block device, from its offset over its
// size, overlaps the bytes of one of them, however many partitions and loop
// devices lie between (an offset into the same image, the image attached
// twice, a device node since removed). The devices' own disks and images do
// not count. A clause ("the loop device loop7 is attached to it"), or empty.
QString loopDevicesOver(const QList<BlockDevice>& devices, const QList<DeviceLayer>& layers);
inline QString loopDevicesOn(const QList<BlockDevice>& devices) { return loopDevicesOver(devices, readDeviceLayers()); }

// Who keeps the devices in use once their mounts here are gone: a volume
// stacked on one, a mount elsewhere that unmounting here does not reach, a
// program holding one open. Asked before anything is unmounted, so that a
// refusal leaves every mount as it was found. A clause as above, or empty.
QString usersBeyondOurMounts(const QList<BlockDevice>& devices);

}  // namespace diskutil
