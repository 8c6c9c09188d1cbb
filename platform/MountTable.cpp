/*
 * Reads the kernel's mountinfo into MountEntry values and checks whether the mount seen at a path
 * belongs to a given block device. parseMountTable splits each line on single spaces, finds the
 * "-" that ends the optional propagation fields, and unescapes the path-like fields. deviceMountAt
 * takes the last entry at the mount point and accepts it when its device numbers match the node's,
 * or failing that when its source resolves to the same file as the node.
 */
#include "platform/MountTable.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace platform {

namespace {

// The kernel writes blanks, tabs, newlines and backslashes in paths as
// three-digit octal escapes; everything else is raw bytes of the path.
QString unescape(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // The condition needs three characters after the backslash. "a\040b" becomes "a b" (octal
        // 040 is 32); a backslash with fewer characters behind it is kept as it stands.
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray oct = field.mid(i + 1, 3);
            bool ok = false;
            const int value = oct.toInt(&ok, 8);
            if (ok && oct.size() == 3) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return QString::fromUtf8(out);
}

}  // namespace

bool MountEntry::readOnly() const
{
    // Options are matched whole, so an option that merely contains "ro" does not make the mount
    // read-only.
    return options.split(',').contains(QStringLiteral("ro"));
}

QList<MountEntry> parseMountTable(const QByteArray& text)
{
    QList<MountEntry> entries;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // id parent major:minor root mount-point options [optional...] - type source super-options
        const qsizetype dash = fields.indexOf("-", 6);
        // A blank line, such as the one after the final newline, has a single field and is
        // skipped, as is a line without a source after the dash.
        if (fields.size() < 7 || dash < 0 || dash + 2 >= fields.size())
            continue;
        MountEntry e;
        e.id = fields[0].toUInt();
        const QList<QByteArray> dev = fields[2].split(':');
        if (dev.size() != 2)
            continue;
        e.major = dev[0].toUInt();
        e.minor = dev[1].toUInt();
        e.root = unescape(fields[3]);
        e.mountPoint = unescape(fields[4]);
        e.options = QString::fromUtf8(fields[5]);
        // Only the "shared:N" and "master:N" tags are read; any other optional field is passed
        // over.
        for (qsizetype i = 6; i < dash; ++i) {
            const QList<QByteArray> tag = fields[i].split(':');
            if (tag.size() == 2 && tag[0] == "shared")
                e.peerGroup = tag[1].toUInt();
            else if (tag.size() == 2 && tag[0] == "master")
                e.masterGroup = tag[1].toUInt();
        }
        e.fsType = unescape(fields[dash + 1]);
        e.source = unescape(fields[dash + 2]);
        entries.append(e);
    }
    return entries;
}

QList<MountEntry> readMountTable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A proc file has no size; readAll reads until the end.
    return parseMountTable(file.readAll());
}

std::optional<MountEntry> deviceMountAt(const QString& deviceNode, const QString& mountPoint, const QList<MountEntry>& table)
{
    if (!mountPoint.startsWith('/') || mountPoint.contains(QChar(0)) || deviceNode.contains(QChar(0)))
        return std::nullopt;
    std::optional<MountEntry> top;
    for (const MountEntry& e : table)
        if (e.mountPoint == mountPoint)
            top = e;  // the last one mounted there is the one seen
    if (!top)
        return std::nullopt;
    struct stat st{};
    if (::stat(QFile::encodeName(deviceNode).constData(), &st) != 0 || !S_ISBLK(st.st_mode))
        return std::nullopt;
    // Major 0 is an anonymous device such as FUSE, whose numbers never name a block node, so such
    // mounts are judged by their source alone.
    if (top->major != 0 && top->major == ::major(st.st_rdev) && top->minor == ::minor(st.st_rdev))
        return top;
    const QString want = QFileInfo(deviceNode).canonicalFilePath();
    // An unresolvable node gives an empty path; the isEmpty check keeps it from matching a source
    // that also fails to resolve.
    if (!want.isEmpty() && QFileInfo(top->source).canonicalFilePath() == want)
        return top;
    return std::nullopt;
}

}  // namespace platform
