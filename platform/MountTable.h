#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace platform {

// One line of the kernel's mount table (/proc/self/mountinfo).
struct MountEntry
{
    unsigned id = 0;        // the mount's own number: a copy in another namespace has another
    unsigned major = 0;     // device numbers of the mounted file system
    unsigned minor = 0;     // (0:N for FUSE and other anonymous devices)
    QString root = QStringLiteral("/");  // the folder of the file system seen there ("/" but for a bind mount of a folder)
    QString mountPoint;     // unescaped
    QString fsType;         // "ext4", "fuse.exfat", ...
    QString source;         // "/dev/sdb1", or whatever a FUSE driver named it
    QString options;        // per-mount options ("rw,nosuid,...")
    // Propagation: the peer group this mount shares events with ("shared:N")
    // and the one it receives them from ("master:N"); 0 for none. Group
    // numbers are the kernel's, the same in every mount namespace.
    unsigned peerGroup = 0;
    unsigned masterGroup = 0;

    bool readOnly() const;
};

// Parses mountinfo text; lines that do not parse are skipped.
QList<MountEntry> parseMountTable(const QByteArray& text);

// The current mount table of this process's namespace; empty when unreadable.
QList<MountEntry> readMountTable(const QString& path = QStringLiteral("/proc/self/mountinfo"));

// The mount this namespace sees at `mountPoint` (the last one made there)
// when it is the block device `deviceNode`'s, known by the device's numbers
// or, for a FUSE driver, by the node it names; nothing otherwise, and nothing
// for a path that is not absolute or holds a NUL. What a volume's own mount point
// is comes from here, never from a name.
std::optional<MountEntry> deviceMountAt(const QString& deviceNode, const QString& mountPoint,
                                        const QList<MountEntry>& table = readMountTable());

}  // namespace platform
