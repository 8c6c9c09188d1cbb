#include "InUse.h"

#include "platform/MountTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <limits>
#include <optional>

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace diskutil {

namespace {

QString processName(const QString& procRoot, const QString& pid)
{
    QFile f(procRoot + '/' + pid + QStringLiteral("/comm"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

// The text of a namespace link ("mnt:[4026531832]"): the same text is the
// same namespace. readlink, since a resolved path would differ per process.
QString namespaceOf(const QString& procRoot, const QString& pid, const char* kind)
{
    const QByteArray link = QFile::encodeName(QStringLiteral("%1/%2/ns/%3").arg(procRoot, pid, QLatin1String(kind)));
    char target[128];
    const ssize_t n = ::readlink(link.constData(), target, sizeof target);
    return n > 0 ? QString::fromLatin1(target, int(n)) : QString();
}

// The processes under `procRoot`, by their folders' names.
QStringList processIds(const QString& procRoot)
{
    QStringList pids;
    for (const QString& entry : QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        entry.toUInt(&isPid);
        if (isPid)
            pids << entry;
    }
    return pids;
}

QByteArray readProcFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();  // proc files have no size
}

// One mount of one of the devices.
struct DeviceMount
{
    platform::MountEntry entry;
    int device = 0;  // index into the devices asked about
    QString pid;     // a process of the namespace it was seen in
    bool sameUserNamespace = true;
};

QList<DeviceMount> mountsOf(const QByteArray& mountinfo, const QList<BlockDevice>& devices)
{
    QList<DeviceMount> found;
    for (const platform::MountEntry& m : platform::parseMountTable(mountinfo)) {
        const QString source = canonicalDevice(m.source);
        for (int i = 0; i < devices.size(); ++i) {
            const BlockDevice& d = devices.at(i);
            // Kernel mounts carry the device's numbers; FUSE drivers name the
            // device as their source instead.
            if ((m.major != 0 && m.major == d.major && m.minor == d.minor) || (!source.isEmpty() && source == d.node())) {
                found.append({m, i, {}, true});
                break;
            }
        }
    }
    return found;
}

bool isFuse(const platform::MountEntry& m) { return m.fsType.startsWith(QLatin1String("fuse")); }

}  // namespace

QString otherUsersOf(const QList<BlockDevice>& devices, OurMounts ours, const QString& procRoot)
{
    if (devices.isEmpty())
        return {};
    auto named = [&devices](int i) { return i == 0 ? QStringLiteral("it") : devices.at(i).name; };
    const QString self = QString::number(::getpid());
    const QString ownNamespace = namespaceOf(procRoot, QStringLiteral("self"), "mnt");
    const QString ownUsers = namespaceOf(procRoot, QStringLiteral("self"), "user");

    // The peer groups our unmounts reach, starting with those of our own mounts.
    QSet<unsigned> reached;
    bool fuseHere = false;
    // A FUSE mount here is served by a driver of this namespace, one each.
    int fuseMountsHere = 0;
    // Our own mounts by their numbers, which no copy shares: a process whose
    // namespace link cannot be read may still be of ours.
    QSet<unsigned> ourMountIds;
    QList<DeviceMount> elsewhere;
    for (DeviceMount m : mountsOf(readProcFile(procRoot + QStringLiteral("/self/mountinfo")), devices)) {
        if (ours == OurMounts::Count) {
            m.pid = self;
            elsewhere.append(m);
            continue;
        }
        ourMountIds.insert(m.entry.id);
        if (m.entry.peerGroup != 0)
            reached.insert(m.entry.peerGroup);
        if (isFuse(m.entry)) {
            fuseHere = true;
            ++fuseMountsHere;
        }
    }
    QSet<QString> namespacesSeen{ownNamespace};
    struct stat fuseDevice{};
    const bool haveFuse = ::stat("/dev/fuse", &fuseDevice) == 0 && S_ISCHR(fuseDevice.st_mode);

    QString openedBy;
    int driversOfOurs = 0;
    for (const QString& pid : processIds(procRoot)) {
        if (pid == self)
            continue;
        // Mounts, once per mount namespace.
        const QString ns = namespaceOf(procRoot, pid, "mnt");
        if (ns.isEmpty() || !namespacesSeen.contains(ns)) {
            namespacesSeen.insert(ns);
            // Unknown counts as another: its copies would stay.
            const bool sameUsers = !ownUsers.isEmpty() && namespaceOf(procRoot, pid, "user") == ownUsers;
            for (DeviceMount m : mountsOf(readProcFile(procRoot + '/' + pid + QStringLiteral("/mountinfo")), devices)) {
                if (ourMountIds.contains(m.entry.id))
                    continue;
                m.pid = pid;
                m.sameUserNamespace = sameUsers;
                elsewhere.append(m);
            }
        }
        // Open descriptors.
        if (!openedBy.isEmpty())
            continue;
        const QString fdDir = procRoot + '/' + pid + QStringLiteral("/fd");
        int held = -1;
        bool holdsFuse = false;
        for (const QString& fd : QDir(fdDir).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
            struct stat st{};
            if (::stat(QFile::encodeName(fdDir + '/' + fd).constData(), &st) != 0)
                continue;
            if (haveFuse && S_ISCHR(st.st_mode) && st.st_rdev == fuseDevice.st_rdev)
                holdsFuse = true;
            if (!S_ISBLK(st.st_mode) || held >= 0)
                continue;
            for (int i = 0; i < devices.size(); ++i)
                if (st.st_rdev == makedev(devices.at(i).major, devices.at(i).minor))
                    held = i;
        }
        // The driver of a FUSE mount here lets go when it is unmounted; one
        // in another namespace (or one more than our mounts have) serves a
        // mount of its own, which our unmount does not end.
        if (held >= 0 && fuseHere && holdsFuse && ns == ownNamespace && driversOfOurs < fuseMountsHere) {
            ++driversOfOurs;
            continue;
        }
        if (held >= 0)
            openedBy = QStringLiteral("process %1 (%2) has %3 open").arg(pid, processName(procRoot, pid), named(held));
    }

    // Copies of copies: a slave that is shared passes our unmount on to its own peers and slaves.
    for (bool grew = true; grew;) {
        grew = false;
        for (const DeviceMount& m : std::as_const(elsewhere)) {
            if (m.sameUserNamespace && m.entry.peerGroup != 0 && reached.contains(m.entry.masterGroup)
                && !reached.contains(m.entry.peerGroup)) {
                reached.insert(m.entry.peerGroup);
                grew = true;
            }
        }
    }
    for (const DeviceMount& m : std::as_const(elsewhere)) {
        const bool goesWithOurs = ours == OurMounts::Ignore && m.sameUserNamespace
            && (reached.contains(m.entry.peerGroup) || reached.contains(m.entry.masterGroup));
        if (!goesWithOurs)
            return QStringLiteral("%1 is mounted at %2 in the mount namespace of process %3 (%4)")
                .arg(named(m.device), m.entry.mountPoint, m.pid, processName(procRoot, m.pid));
    }
    return openedBy;
}

bool mountedAtOrBelowAnywhere(const QString& path, const QString& procRoot)
{
    const QString below = path.endsWith('/') ? path : path + '/';
    auto lists = [&](const QByteArray& mountinfo) {
        for (const platform::MountEntry& m : platform::parseMountTable(mountinfo))
            if (m.mountPoint == path || m.mountPoint.startsWith(below))
                return true;
        return false;
    };
    if (lists(readProcFile(procRoot + QStringLiteral("/self/mountinfo"))))
        return true;
    QSet<QString> namespacesSeen{namespaceOf(procRoot, QStringLiteral("self"), "mnt")};
    for (const QString& pid : processIds(procRoot)) {
        const QString ns = namespaceOf(procRoot, pid, "mnt");
        if (!ns.isEmpty() && namespacesSeen.contains(ns))
            continue;
        namespacesSeen.insert(ns);
        if (lists(readProcFile(procRoot + '/' + pid + QStringLiteral("/mountinfo"))))
            return true;
    }
    return false;
}

bool otherMountNamespaceExists(const QString& procRoot)
{
    const QString ours = namespaceOf(procRoot, QStringLiteral("self"), "mnt");
    if (ours.isEmpty())
        return true;
    QSet<unsigned> ourMountIds;
    for (const QString& pid : processIds(procRoot)) {
        const QString ns = namespaceOf(procRoot, pid, "mnt");
        if (ns == ours)
            continue;
        // Kernel threads (devtmpfs keeps a namespace of its own) mount
        // nothing of ours; their stat flags say what they are.
        const QByteArray statLine = readProcFile(procRoot + '/' + pid + QStringLiteral("/stat"));
        const QList<QByteArray> stat = statLine.mid(statLine.lastIndexOf(')') + 1).split(' ');
        constexpr quint64 kKernelThread = 0x00200000;  // PF_KTHREAD
        if (stat.size() > 7 && (stat.at(7).toULongLong() & kKernelThread) != 0)
            continue;
        if (!ns.isEmpty())
            return true;
        // A link that cannot be read: a mount belongs to one namespace only,
        // so a mount number of ours in its table makes it ours. A process
        // gone meanwhile has no namespace left.
        if (!QFileInfo::exists(procRoot + '/' + pid))
            continue;
        const QList<platform::MountEntry> theirs = platform::parseMountTable(readProcFile(procRoot + '/' + pid + QStringLiteral("/mountinfo")));
        if (ourMountIds.isEmpty())
            for (const platform::MountEntry& m : platform::parseMountTable(readProcFile(procRoot + QStringLiteral("/self/mountinfo"))))
                ourMountIds.insert(m.id);
        if (!std::any_of(theirs.begin(), theirs.end(), [&ourMountIds](const platform::MountEntry& m) { return ourMountIds.contains(m.id); }))
            return true;
    }
    return false;
}

namespace {

QByteArray sysfsValue(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

quint64 devNumbers(const QByteArray& text)
{
    const QList<QByteArray> numbers = text.split(':');
    return numbers.size() == 2 ? quint64(makedev(numbers[0].toUInt(), numbers[1].toUInt())) : 0;
}

// Opens a block device by its numbers: through its node when that is still
// the device, else through a node of our own made for the moment (the node
// in /dev may have been removed or replaced).
int openByNumbers(const QString& name, quint64 dev)
{
    const int fd = ::open(QFile::encodeName(QStringLiteral("/dev/") + name).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st{};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == dev)
        return fd;
    if (fd >= 0)
        ::close(fd);
    const QByteArray node = QFile::encodeName(QStringLiteral("/dev/.tarnwick-vantoly-%1-%2").arg(::getpid()).arg(name));
    if (::mknod(node.constData(), S_IFBLK | 0600, dev_t(dev)) != 0)
        return -1;
    const int own = ::open(node.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ::unlink(node.constData());
    return own;
}

// What an attached loop device holds, asked of the device itself: its
// sysfs path may lead elsewhere now (a file renamed or removed, a node
// removed, a path of another namespace). Opened only here: an open loop
// device's detach waits for the close.
bool readLoop(const QString& name, DeviceLayer* layer)
{
    const int fd = openByNumbers(name, layer->dev);
    if (fd < 0)
        return false;
    loop_info64 info{};
    const bool read = ::ioctl(fd, LOOP_GET_STATUS64, &info) == 0;
    ::close(fd);
    if (!read)
        return false;
    layer->isLoop = true;
    layer->start = qint64(info.lo_offset);
    // A block device is known by its numbers: its node may be gone, or another.
    if (info.lo_rdevice != 0) {
        layer->backingDevice = info.lo_rdevice;
    } else {
        layer->backingFileDevice = info.lo_device;
        layer->backingInode = info.lo_inode;
    }
    return true;
}

// Where a device's bytes lie in what lies under all its layers: a file, or
// a device that is a view of nothing else.
struct ByteRange
{
    bool inFile = false;
    quint64 dev = 0;
    quint64 inode = 0;
    qint64 start = 0;
    qint64 length = 0;

    bool overlaps(const ByteRange& o) const
    {
        return inFile == o.inFile && dev == o.dev && inode == o.inode && length > 0 && o.length > 0
            && start < o.start + o.length && o.start < start + length;
    }
};

// The range of `dev`, with every device passed on the way down in `through`.
std::optional<ByteRange> rangeOf(quint64 dev, qint64 knownSize, const QHash<quint64, DeviceLayer>& layers,
                                 QSet<quint64>* through)
{
    const auto it = layers.constFind(dev);
    if (it == layers.constEnd())
        return ByteRange{false, dev, 0, 0, knownSize};
    if (through->contains(dev))
        return std::nullopt;  // a loop of layers: nothing sane to compare
    through->insert(dev);
    const DeviceLayer& l = *it;
    auto within = [&l](std::optional<ByteRange> under) -> std::optional<ByteRange> {
        if (!under)
            return std::nullopt;
        under->start += l.start;
        under->length = std::max<qint64>(0, std::min(l.size, under->length - l.start));
        return under;
    };
    if (l.parent != 0)
        return within(rangeOf(l.parent, std::numeric_limits<qint64>::max() / 2, layers, through));
    if (l.isLoop && l.backingDevice != 0)
        return within(rangeOf(l.backingDevice, std::numeric_limits<qint64>::max() / 2, layers, through));
    if (l.isLoop)
        return ByteRange{true, l.backingFileDevice, l.backingInode, l.start, l.size};
    return ByteRange{false, dev, 0, 0, l.size};
}

}  // namespace

QList<DeviceLayer> readDeviceLayers(const QString& sysClassBlock)
{
    QList<DeviceLayer> layers;
    const QStringList names = QDir(sysClassBlock).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const QString dir = sysClassBlock + '/' + name;
        DeviceLayer l;
        l.name = name;
        l.dev = devNumbers(sysfsValue(dir + QStringLiteral("/dev")));
        if (l.dev == 0)
            continue;
        // Sizes and starts are in 512-byte sectors, whatever the device's own.
        l.size = sysfsValue(dir + QStringLiteral("/size")).toLongLong() * 512;
        if (QFileInfo::exists(dir + QStringLiteral("/partition"))) {
            const QString disk = QFileInfo(QFileInfo(dir).canonicalFilePath()).path();
            l.parent = devNumbers(sysfsValue(disk + QStringLiteral("/dev")));
            l.start = sysfsValue(dir + QStringLiteral("/start")).toLongLong() * 512;
        } else if (name.startsWith(QLatin1String("loop")) && QFileInfo::exists(dir + QStringLiteral("/loop"))) {
            readLoop(name, &l);
        }
        layers << l;
    }
    return layers;
}

QString loopDevicesOver(const QList<BlockDevice>& devices, const QList<DeviceLayer>& layers)
{
    QHash<quint64, DeviceLayer> byDev;
    for (const DeviceLayer& l : layers)
        byDev.insert(l.dev, l);
    struct Chosen
    {
        QString name;
        quint64 dev = 0;
        ByteRange range;
    };
    QList<Chosen> chosen;
    // The devices themselves and what they lie on (a partition's disk, the
    // loop device an image is seen through) are not other users.
    QSet<quint64> own;
    for (int i = 0; i < devices.size(); ++i) {
        const BlockDevice& d = devices.at(i);
        const quint64 dev = makedev(d.major, d.minor);
        QSet<quint64> through;
        if (const auto range = rangeOf(dev, d.size, byDev, &through))
            chosen.append({i == 0 ? QStringLiteral("it") : d.name, dev, *range});
        own.unite(through);
        own.insert(dev);
    }
    for (const DeviceLayer& l : layers) {
        if (!l.isLoop || own.contains(l.dev))
            continue;
        QSet<quint64> through;
        const auto range = rangeOf(l.dev, l.size, byDev, &through);
        if (!range)
            continue;
        // Named by the device it is attached to when that is one of them.
        const auto direct = std::find_if(chosen.cbegin(), chosen.cend(), [&l](const Chosen& c) { return c.dev == l.backingDevice; });
        if (direct != chosen.cend())
            return QStringLiteral("the loop device %1 is attached to %2").arg(l.name, direct->name);
        // An image stored on one of them is its bytes too.
        const auto holding = std::find_if(chosen.cbegin(), chosen.cend(), [&l](const Chosen& c) { return l.backingDevice == 0 && c.dev == l.backingFileDevice; });
        if (holding != chosen.cend())
            return QStringLiteral("the loop device %1 is attached to a file on %2").arg(l.name, holding->name);
        for (const Chosen& c : std::as_const(chosen)) {
            if (!range->overlaps(c.range))
                continue;
            QString what;
            if (l.backingDevice != 0)
                what = QStringLiteral("%1, which holds bytes of %2").arg(byDev.value(l.backingDevice).name, c.name);
            else
                what = QStringLiteral("the image of %1").arg(c.name);
            return QStringLiteral("the loop device %1 is attached to %2").arg(l.name, what);
        }
    }
    return {};
}

QString otherUsersAfterProbes(const QList<BlockDevice>& devices, OurMounts ours)
{
    QString who = otherUsersOf(devices, ours);
    for (int tries = 0; !who.isEmpty() && who.startsWith(QLatin1String("process")) && tries < 10; ++tries) {
        QThread::msleep(200);
        who = otherUsersOf(devices, ours);
    }
    return who;
}

QStringList holdersOf(const QString& kernelName)
{
    if (kernelName.isEmpty() || kernelName.contains('/'))
        return {};
    return QDir(QStringLiteral("/sys/class/block/%1/holders").arg(kernelName))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

QString usersBeyondOurMounts(const QList<BlockDevice>& devices)
{
    for (int i = 0; i < devices.size(); ++i) {
        const QStringList held = holdersOf(devices.at(i).name);
        if (!held.isEmpty())
            return QStringLiteral("%1 %2 stacked on %3")
                .arg(held.join(QStringLiteral(", ")), held.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"),
                     i == 0 ? QStringLiteral("it") : devices.at(i).name);
    }
    if (const QString loops = loopDevicesOn(devices); !loops.isEmpty())
        return loops;
    return otherUsersAfterProbes(devices, OurMounts::Ignore);
}

}  // namespace diskutil
