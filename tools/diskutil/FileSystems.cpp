/*
 * Builds one process-wide table of file systems. Each row gives the blkid type and version that
 * identify it, the tool and argument lists used to format, relabel, verify and repair it, its
 * label limits, and the kernel or FUSE driver that mounts it. fileSystems() builds the table on
 * first use and returns it by reference, so the row pointers that fileSystemForProbe and
 * fileSystemNamed return stay valid for the life of the process. labelProblem measures a label in
 * its row's own unit, after any case change the row asks for. kernelHasDriver and findProgram
 * report whether a driver or tool is present on this machine.
 */
#include "FileSystems.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/utsname.h>

namespace diskutil {

namespace {

// The option and label are added only for a non-empty label, so an empty one leaves the tool's
// default. Example: base {"-F","32"}, "-n" and "DATA" give {"-F","32","-n","DATA"}, while an empty
// label gives just {"-F","32"}.
QStringList withLabel(const QStringList& base, const QString& option, const QString& label)
{
    QStringList args = base;
    if (!label.isEmpty())
        args << option << label;
    return args;
}

// Makes one row per FAT width; the three rows share the blkid type vfat and differ only in
// blkidVersion. Only FAT32 takes the broad aliases, so the names "MS-DOS", "FAT32" or "vfat" all
// pick it, while FAT16 and FAT12 answer only to their own names.
FileSystem fat(int bits)
{
    FileSystem fs;
    fs.name = QStringLiteral("MS-DOS FAT%1").arg(bits);
    fs.blkidType = QStringLiteral("vfat");
    fs.blkidVersion = QStringLiteral("FAT%1").arg(bits);
    if (bits == 32)
        fs.aliases = {QStringLiteral("MS-DOS"), QStringLiteral("FAT32"), QStringLiteral("vfat")};
    else
        fs.aliases = {QStringLiteral("FAT%1").arg(bits)};
    fs.formatTool = QStringLiteral("mkfs.vfat");
    fs.formatArgs = [bits](const QString& label) {
        return withLabel({QStringLiteral("-F"), QString::number(bits)}, QStringLiteral("-n"), label);
    };
    fs.labelTool = QStringLiteral("fatlabel");
    // The "--" ends option parsing, so the device and label that follow are taken as operands even
    // when the label begins with "-".
    fs.labelArgs = [](const QString& device, const QString& label) {
        return QStringList{QStringLiteral("--"), device, label};
    };
    fs.formatterClaimsDevice = true;
    // Eleven code points, counted after upperCaseLabel has turned the label to upper case.
    fs.labelMax = 11;
    fs.labelUnit = LabelUnit::Characters;
    fs.labelForbidden = QStringLiteral("*?.,;:/\\|+=<>[]\"");
    fs.upperCaseLabel = true;
    fs.checker = QStringLiteral("fsck.vfat");
    fs.verifyArgs = {QStringLiteral("-n")};
    fs.repairArgs = {QStringLiteral("-a"), QStringLiteral("-w")};
    fs.verifyOkCodes = {0};
    fs.repairOkCodes = {0, 1};  // 1: errors were found and fixed
    fs.kernelDriver = QStringLiteral("vfat");
    fs.fuseDriver = QStringLiteral("fusefat");
    // blkdev makes umount wait for the driver to let go of the device; fsname
    // puts the device in the mount table, where the volume is looked up.
    fs.fuseArgs = [](const QString& device, const QString& mountPoint) {
        return QStringList{QStringLiteral("-o"),
                           QStringLiteral("rw+,blkdev,allow_other,subtype=vfat,fsname=") + device,
                           device, mountPoint};
    };
    return fs;
}

// The row's name also serves as its blkid type, the suffix of its format tool and its kernel
// driver: ext(4) gives "ext4", "mkfs.ext4" and "ext4".
FileSystem ext(int version)
{
    FileSystem fs;
    fs.name = QStringLiteral("ext%1").arg(version);
    fs.blkidType = fs.name;
    fs.formatTool = QStringLiteral("mkfs.") + fs.name;
    // Inode tables and journal written out now, not lazily after the mount:
    // until then they hold the old volume's inode records (names' sizes and
    // times), and a wipe's fill never reaches blocks the file system owns.
    fs.formatArgs = [](const QString& label) {
        return withLabel({QStringLiteral("-F"), QStringLiteral("-q"), QStringLiteral("-E"),
                          QStringLiteral("lazy_itable_init=0,lazy_journal_init=0")},
                         QStringLiteral("-L"), label);
    };
    fs.formatterClaimsDevice = true;
    fs.labelTool = QStringLiteral("e2label");
    fs.labelArgs = [](const QString& device, const QString& label) { return QStringList{device, label}; };
    fs.labelMax = 16;
    fs.labelUnit = LabelUnit::Utf8Bytes;
    fs.labelsWhileMounted = true;
    fs.checker = QStringLiteral("e2fsck");
    fs.verifyArgs = {QStringLiteral("-f"), QStringLiteral("-n")};
    fs.repairArgs = {QStringLiteral("-f"), QStringLiteral("-y")};
    fs.verifyOkCodes = {0};
    fs.repairOkCodes = {0, 1, 2};  // 1 and 2: errors were corrected
    fs.checkerClaimsDevice = true;
    fs.kernelDriver = fs.name;
    return fs;
}

QList<FileSystem> makeTable()
{
    // Row order matters: fileSystemForProbe falls back to the first vfat row, which is FAT32
    // because it is listed first.
    QList<FileSystem> table{fat(32), fat(16), fat(12)};

    FileSystem exfat;
    exfat.name = QStringLiteral("ExFAT");
    exfat.blkidType = QStringLiteral("exfat");
    exfat.formatTool = QStringLiteral("mkfs.exfat");
    exfat.formatArgs = [](const QString& label) { return withLabel({}, QStringLiteral("-L"), label); };
    exfat.formatterClaimsDevice = true;
    exfat.labelTool = QStringLiteral("exfatlabel");
    exfat.labelArgs = [](const QString& device, const QString& label) { return QStringList{device, label}; };
    exfat.labelMayStartWithDash = false;  // exfatlabel takes no "--"
    exfat.labelMax = 11;  // the volume label entry holds 11 UTF-16 units
    exfat.labelUnit = LabelUnit::Utf16Units;
    exfat.checker = QStringLiteral("fsck.exfat");
    exfat.verifyArgs = {QStringLiteral("-n")};
    exfat.repairArgs = {QStringLiteral("-y")};
    exfat.repairOkCodes = {0, 1};
    exfat.checkerClaimsDevice = true;
    exfat.kernelDriver = QStringLiteral("exfat");
    exfat.fuseDriver = QStringLiteral("mount.exfat-fuse");
    exfat.fuseArgs = [](const QString& device, const QString& mountPoint) {
        return QStringList{QStringLiteral("-o"), QStringLiteral("allow_other"), device, mountPoint};
    };
    table << exfat;

    FileSystem hfs;
    hfs.name = QStringLiteral("Journaled HFS+");
    hfs.blkidType = QStringLiteral("hfsplus");
    hfs.aliases = {QStringLiteral("HFS+"), QStringLiteral("hfsplus"), QStringLiteral("JHFS+")};
    hfs.formatTool = QStringLiteral("mkfs.hfsplus");
    // -J makes the journal, and -v carries the volume name.
    hfs.formatArgs = [](const QString& label) { return withLabel({QStringLiteral("-J")}, QStringLiteral("-v"), label); };
    hfs.labelMax = 255;
    hfs.labelUnit = LabelUnit::Utf16Units;
    hfs.checker = QStringLiteral("fsck.hfsplus");
    hfs.verifyArgs = {QStringLiteral("-n")};
    hfs.repairArgs = {QStringLiteral("-y")};
    hfs.kernelDriver = QStringLiteral("hfsplus");
    table << hfs;

    FileSystem ntfs;
    ntfs.name = QStringLiteral("NTFS");
    ntfs.blkidType = QStringLiteral("ntfs");
    ntfs.aliases = {QStringLiteral("ntfs3")};
    ntfs.formatTool = QStringLiteral("mkntfs");
    ntfs.formatArgs = [](const QString& label) {
        return withLabel({QStringLiteral("-Q"), QStringLiteral("-F")}, QStringLiteral("-L"), label);
    };
    ntfs.labelTool = QStringLiteral("ntfslabel");
    ntfs.labelArgs = [](const QString& device, const QString& label) { return QStringList{device, label}; };
    ntfs.labelMayStartWithDash = false;  // ntfslabel takes no "--"
    ntfs.labelReader = QStringLiteral("ntfslabel");
    // Reading only (-n writes nothing); -f reads a mounted volume too.
    ntfs.labelReaderArgs = {QStringLiteral("-n"), QStringLiteral("-f")};
    ntfs.labelMax = 128;
    ntfs.labelUnit = LabelUnit::Utf16Units;
    ntfs.checker = QStringLiteral("ntfsfix");
    ntfs.verifyArgs = {QStringLiteral("-n")};
    ntfs.repairArgs = {};
    // The kernel's own NTFS drivers are not relied on: ntfs-3g is the one
    // that writes safely everywhere.
    ntfs.fuseDriver = QStringLiteral("ntfs-3g");
    ntfs.fuseArgs = [](const QString& device, const QString& mountPoint) {
        return QStringList{device, mountPoint};
    };
    table << ntfs;

    table << ext(4) << ext(3) << ext(2);

    FileSystem xfs;
    xfs.name = QStringLiteral("xfs");
    xfs.blkidType = xfs.name;
    xfs.formatTool = QStringLiteral("mkfs.xfs");
    xfs.formatArgs = [](const QString& label) { return withLabel({QStringLiteral("-f")}, QStringLiteral("-L"), label); };
    xfs.labelTool = QStringLiteral("xfs_admin");
    xfs.labelArgs = [](const QString& device, const QString& label) {
        // An empty label is passed to -L as "--", which xfs_admin takes as a request to clear the
        // label.
        return QStringList{QStringLiteral("-L"), label.isEmpty() ? QStringLiteral("--") : label, device};
    };
    xfs.labelMax = 12;
    xfs.checker = QStringLiteral("xfs_repair");
    xfs.verifyArgs = {QStringLiteral("-n")};
    xfs.checkerClaimsDevice = true;  // libxfs opens it exclusively to write
    xfs.kernelDriver = xfs.name;
    table << xfs;

    FileSystem btrfs;
    btrfs.name = QStringLiteral("btrfs");
    btrfs.blkidType = btrfs.name;
    btrfs.formatTool = QStringLiteral("mkfs.btrfs");
    btrfs.formatArgs = [](const QString& label) { return withLabel({QStringLiteral("-f")}, QStringLiteral("-L"), label); };
    btrfs.labelTool = QStringLiteral("btrfs");
    btrfs.labelArgs = [](const QString& device, const QString& label) {
        return QStringList{QStringLiteral("filesystem"), QStringLiteral("label"), device, label};
    };
    btrfs.labelMax = 255;
    btrfs.labelsWhileMounted = true;
    btrfs.checker = QStringLiteral("btrfs");
    btrfs.verifyArgs = {QStringLiteral("check"), QStringLiteral("--readonly")};
    btrfs.repairArgs = {QStringLiteral("check"), QStringLiteral("--repair")};
    btrfs.checkerClaimsDevice = true;  // check opens it exclusively
    btrfs.kernelDriver = btrfs.name;
    table << btrfs;

    return table;
}

// Counts a label the way each row limits it. Example: "é😀" is 2 code points, 3 UTF-16 units and 6
// UTF-8 bytes. The return after the switch covers an enum value that matches no case.
int labelLength(const QString& label, LabelUnit unit)
{
    switch (unit) {
    case LabelUnit::Characters: return int(label.toUcs4().size());
    case LabelUnit::Utf16Units: return int(label.size());
    case LabelUnit::Utf8Bytes: return int(label.toUtf8().size());
    }
    return int(label.size());
}

}  // namespace

// Only rows with upperCaseLabel (the FAT rows) change the label; the others return it as given.
QString FileSystem::normalizedLabel(const QString& label) const
{
    return upperCaseLabel ? label.toUpper() : label;
}

// Checks run in this order, and the first problem found is returned: length, a leading dash,
// forbidden characters, then line feed or null. An empty string means the label is acceptable.
// Every check runs on the normalized form, but the message quotes the label as typed. Example: for
// FAT, "my.disk" becomes "MY.DISK", which passes the 11-character limit but fails on the '.'.
QString FileSystem::labelProblem(const QString& label) const
{
    const QString normalized = normalizedLabel(label);
    // A labelMax of zero or less means no length limit. Both Characters and Utf16Units are
    // reported to the user as "characters".
    if (labelMax > 0 && labelLength(normalized, labelUnit) > labelMax) {
        const char* unit = labelUnit == LabelUnit::Utf8Bytes ? "bytes" : "characters";
        return QStringLiteral("the name \"%1\" is too long: %2 names have at most %3 %4")
            .arg(label, name)
            .arg(labelMax)
            .arg(QLatin1String(unit));
    }
    if (!labelMayStartWithDash && normalized.startsWith('-'))
        return QStringLiteral("%1 names cannot start with \"-\"").arg(name);
    for (const QChar c : normalized)
        if (labelForbidden.contains(c))
            return QStringLiteral("%1 names cannot hold any of the characters %2").arg(name, labelForbidden);
    if (normalized.contains(QChar('\n')) || normalized.contains(QChar('\0')))
        return QStringLiteral("a volume name cannot hold a line feed or a null character");
    return {};
}

const QList<FileSystem>& fileSystems()
{
    // A function-local static: C++ builds it once, even when the first calls come from several
    // threads.
    static const QList<FileSystem> table = makeTable();
    return table;
}

// Returns the first row of the blkid type whose version matches or whose row has no version.
// Otherwise it returns the first row of that type. Example: vfat with "FAT16" skips FAT32
// (remembering it as the fallback) and returns FAT16. vfat with an empty version matches no FAT
// row exactly and returns FAT32. An empty type returns null.
const FileSystem* fileSystemForProbe(const QString& blkidType, const QString& blkidVersion)
{
    if (blkidType.isEmpty())
        return nullptr;
    const FileSystem* typeOnly = nullptr;
    for (const FileSystem& fs : fileSystems()) {
        if (fs.blkidType != blkidType)
            continue;
        if (fs.blkidVersion.isEmpty() || fs.blkidVersion == blkidVersion)
            return &fs;
        if (!typeOnly)
            typeOnly = &fs;  // a FAT whose version blkid did not say: the first FAT row
    }
    return typeOnly;
}

// Compares case-insensitively against each row's name and then its aliases, in table order.
// Example: "fat32" misses the name "MS-DOS FAT32" but matches the alias "FAT32".
const FileSystem* fileSystemNamed(const QString& name)
{
    for (const FileSystem& fs : fileSystems()) {
        if (fs.name.compare(name, Qt::CaseInsensitive) == 0)
            return &fs;
        for (const QString& alias : fs.aliases)
            if (alias.compare(name, Qt::CaseInsensitive) == 0)
                return &fs;
    }
    return nullptr;
}

// First looks in the loaded drivers. Each /proc/filesystems line is an optional "nodev", a tab and
// the type, so the last tab-separated field, trimmed, is compared with the type.
bool kernelHasDriver(const QString& type)
{
    QFile filesystems(QStringLiteral("/proc/filesystems"));
    if (filesystems.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : filesystems.readAll().split('\n')) {
            if (line.split('\t').last().trimmed() == type.toUtf8())
                return true;
        }
    }
    // Not loaded yet: mount loads a module that the kernel ships.
    utsname uts{};
    // Without the running kernel's release string, the module tree cannot be located, so the
    // answer is no.
    if (::uname(&uts) != 0)
        return false;
    QFile deps(QStringLiteral("/lib/modules/%1/modules.dep").arg(QString::fromUtf8(uts.release)));
    if (!deps.open(QIODevice::ReadOnly))
        return false;
    // Each modules.dep line is the module's path, a colon, then its dependencies. The path is
    // matched on "/type.ko" at its end, or followed by a further suffix, which covers compressed
    // modules such as ".ko.xz".
    const QByteArray module = '/' + type.toUtf8() + ".ko";
    for (const QByteArray& line : deps.readAll().split('\n')) {
        const QByteArray path = line.left(line.indexOf(':'));
        if (path.endsWith(module) || path.contains(module + '.'))
            return true;
    }
    return false;
}

// An absolute path is returned only when it is executable. Otherwise the search runs on PATH
// first, then on the sbin and bin directories, so tools kept in sbin are found even when PATH
// leaves those directories out. An empty string means the program was not found.
QString findProgram(const QString& program)
{
    if (program.startsWith('/'))
        return QFileInfo(program).isExecutable() ? program : QString();
    QString found = QStandardPaths::findExecutable(program);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(program, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                         QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    return found;
}

}  // namespace diskutil
