/*
 * Helpers for tests that drive the staged diskutil on loop volumes: they build the tool, make
 * FAT-sized labels, clear mounts before a loop device is detached, retry refusals caused by other
 * tests' mount namespaces, and check marker bytes in raw images. ToolVolume and AttachedImage both
 * call releaseMounts in their destructors. AttachedImage then detaches its node with losetup -d.
 */
#include "ToolVolume.h"

#include "platform/MountTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUuid>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace toolvolume {

platform::DiskTool tool()
{
    return platform::DiskTool(QStringLiteral(TV_STAGE_DIR "/libexec/tarnwick-vantoly/diskutil"), true);
}

QString uniqueLabel(const QString& prefix)
{
    // With prefix "T", the Id128 form adds 32 hex digits; the 33 characters are cut to 11 and
    // upper-cased.
    return (prefix + QUuid::createUuid().toString(QUuid::Id128)).left(11).toUpper();
}

void releaseMounts(const QString& device)
{
    if (device.isEmpty())
        return;
    struct stat st{};
    // If stat fails, only an exact source-string match can select an entry.
    const bool haveNumbers = ::stat(device.toUtf8().constData(), &st) == 0;
    const QList<platform::MountEntry> table = platform::readMountTable();
    // Walks the table from its end, so later mounts stacked on top are unmounted before the ones
    // beneath.
    for (auto it = table.rbegin(); it != table.rend(); ++it) {
        // The same device can be listed under another name, so a matching major/minor pair also
        // counts; entries with major 0 never match by number.
        const bool same = it->source == device
            || (haveNumbers && it->major != 0 && it->major == major(st.st_rdev) && it->minor == minor(st.st_rdev));
        if (!same)
            continue;
        // A busy mount gets a lazy unmount instead.
        if (LoopVolume::run(QStringLiteral("umount"), {it->mountPoint}) != 0)
            LoopVolume::run(QStringLiteral("umount"), {QStringLiteral("-l"), it->mountPoint});
        // Only folders under /media are removed, and rmdir leaves non-empty ones in place.
        if (it->mountPoint.startsWith(QLatin1String("/media/")))
            QDir().rmdir(it->mountPoint);
    }
}

platform::CommandResult runPastOtherTests(const QStringList& args, qint64 own)
{
    platform::CommandResult r = tool().run(args, 120000);
    const QByteArray ours = QStringLiteral("namespace of process %1 ").arg(own).toUtf8();
    // Tries at most 20 more times, 500 ms apart (about 10 s). It stops as soon as the refusal
    // names process own's namespace.
    for (int tries = 0; r.exitCode != 0 && r.errors.contains("in the mount namespace of process ")
                        && (own == 0 || !r.errors.contains(ours)) && tries < 20;
         ++tries) {
        QThread::msleep(500);
        r = tool().run(args, 120000);
    }
    return r;
}

bool goneOrLeftEmpty(const QString& folder)
{
    const QFileInfo info(folder);
    // A dangling symlink does not exist, yet it still counts as left behind.
    if (!info.exists() && !info.isSymLink())
        return true;
    return info.isDir() && !info.isSymLink() && QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        && mountedType(folder).isEmpty();
}

QString mountedType(const QString& mountPoint)
{
    for (const platform::MountEntry& m : platform::readMountTable())
        if (m.mountPoint == mountPoint)
            return m.fsType;
    return {};
}

namespace {
const QByteArray kMarker = "OTHER-DISK-MARKER-must-survive";
const qint64 kMarkerOffsets[] = {0, qint64(1) << 20};
}  // namespace

bool writeMarkers(const QString& image)
{
    QFile f(image);
    // Grows the image to 64 MiB before writing the markers at 0 and 1 MiB.
    if (!f.open(QIODevice::ReadWrite) || !f.resize(qint64(64) << 20))
        return false;
    for (qint64 at : kMarkerOffsets)
        if (!f.seek(at) || f.write(kMarker) != kMarker.size())
            return false;
    return true;
}

int markersLeft(const QString& image)
{
    QFile f(image);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    int left = 0;
    for (qint64 at : kMarkerOffsets)
        left += f.seek(at) && f.read(kMarker.size()) == kMarker ? 1 : 0;
    return left;
}

}  // namespace toolvolume

QVariantMap ToolVolume::info() const
{
    return toolvolume::tool().runPlist({QStringLiteral("info"), QStringLiteral("-plist"), kernelName()}).value_or(QVariantMap());
}

AttachedImage::AttachedImage(const QString& node, const QString& image) : m_node(node)
{
    // A failed losetup leaves m_attached false, so the destructor does nothing.
    m_attached = LoopVolume::run(QStringLiteral("losetup"), {node, image}) == 0;
}

AttachedImage::~AttachedImage()
{
    if (!m_attached)
        return;
    toolvolume::releaseMounts(m_node);
    LoopVolume::run(QStringLiteral("losetup"), {QStringLiteral("-d"), m_node});
}
