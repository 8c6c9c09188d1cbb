// diskutil's reading of lsblk, blkid and the mount table, and its file-system table.
#include "Describe.h"
#include "Devices.h"
#include "FileSystems.h"
#include "ToolVolume.h"
#include "Volumes.h"

#include <gtest/gtest.h>

using namespace diskutil;

namespace {

const QByteArray kLsblk = R"({"blockdevices": [
  {"kname":"sda","name":"sda","type":"disk","size":500107862016,"rm":false,"ro":false,"hotplug":false,"tran":"sata","maj:min":"8:0","model":"Fixed Disk",
   "children":[
     {"kname":"sda1","name":"sda1","type":"part","size":536870912,"rm":false,"ro":false,"hotplug":false,"tran":null,"maj:min":"8:1"},
     {"kname":"sda2","name":"sda2","type":"part","size":400000000000,"rm":false,"ro":false,"hotplug":false,"tran":null,"maj:min":"8:2",
      "children":[{"kname":"dm-0","name":"vg-root","type":"lvm","size":1,"maj:min":"254:0"}]}]},
  {"kname":"sdb","name":"sdb","type":"disk","size":"16008609792","rm":"1","ro":"0","hotplug":"1","tran":"usb","maj:min":"8:16",
   "children":[{"kname":"sdb1","name":"sdb1","type":"part","size":16007561216,"rm":true,"ro":false,"hotplug":true,"maj:min":"8:17"}]},
  {"kname":"loop3","name":"loop3","type":"loop","size":67108864,"rm":false,"ro":false,"hotplug":false,"maj:min":"7:3"},
  {"kname":"loop4","name":"loop4","type":"loop","size":0,"rm":false,"ro":false,"maj:min":"7:4"},
  {"kname":"sr0","name":"sr0","type":"rom","size":1073741312,"rm":true,"ro":false,"maj:min":"11:0"}
]})";

const QByteArray kMounts =
    "22 1 8:1 / /boot/efi rw,relatime shared:1 - vfat /dev/sda1 rw\n"
    "23 1 254:0 / / rw,relatime shared:2 - ext4 /dev/mapper/vg-root rw\n"
    "40 1 0:52 / /media/STICK\\040ONE rw,nosuid - fuseblk.vfat /dev/sdb1 rw,allow_other\n"
    "41 1 7:3 / /mnt/a\\134b ro,relatime - ext4 /dev/loop3 ro\n"
    "42 1 0:23 / /proc rw - proc proc rw\n";

DeviceTable fixture()
{
    return DeviceTable::fromLsblk(kLsblk, platform::parseMountTable(kMounts));
}

Probe fsProbe(const QString& type, const QString& label, const QString& uuid)
{
    Probe p;
    p.fsType = type;
    p.label = label;
    p.hasLabel = true;
    p.uuid = uuid;
    p.usage = "filesystem";
    return p;
}

}  // namespace

TEST(DiskutilParsing, LsblkTreeAndMountTable)
{
    // Each call to fixture() gives a fresh table, so the setProbe calls in other tests do not
    // carry over into this one.
    DeviceTable t = fixture();
    QStringList names;
    // The table keeps lsblk's order with each disk's partitions right after the disk. The lvm
    // child of sda2, the zero-size loop4 and the rom sr0 are expected to be left out.
    for (const BlockDevice& d : t.devices())
        names << d.name;
    // Disks before their partitions; no LVM volume, detached loop or optical drive.
    EXPECT_EQ(names, QStringList({"sda", "sda1", "sda2", "sdb", "sdb1", "loop3"}));

    // device() returns a pointer that is null for an unknown name, so the ASSERT stops the test
    // before a null pointer is used.
    const BlockDevice* sdb1 = t.device("sdb1");
    ASSERT_TRUE(sdb1);
    // wholeDisk comes from the nesting in the lsblk JSON: sdb1 is a child of sdb.
    EXPECT_EQ(sdb1->wholeDisk, "sdb");
    EXPECT_EQ(sdb1->transport, "usb");  // inherited from its disk
    EXPECT_TRUE(sdb1->removable);
    // In kLsblk, sdb's size is the string "16008609792" and its rm, ro and hotplug flags are
    // "1"/"0" strings, so the parser must accept both JSON numbers and texts.
    EXPECT_EQ(t.device("sdb")->size, 16008609792LL);  // numbers and flags as texts, too
    // A FUSE mount is found by the device its driver names as the source.
    EXPECT_EQ(sdb1->mountPoints, QStringList({"/media/STICK ONE"}));
    // The mount table writes this mount point with the octal escape \134, and it must come back as
    // a single backslash. The "ro" in its options sets mountedReadOnly.
    const BlockDevice* loop3 = t.device("loop3");
    EXPECT_EQ(loop3->mountPoints, QStringList({"/mnt/a\\b"}));
    EXPECT_TRUE(loop3->mountedReadOnly);
    // partitions lists the partitions' kernel names in lsblk order, and leaves out the lvm volume
    // nested under sda2.
    EXPECT_EQ(t.device("sda")->partitions, QStringList({"sda1", "sda2"}));

    // The EFI partition is a system volume; so is the disk that holds it.
    EXPECT_TRUE(t.isSystemDevice(*t.device("sda1")));
    // sda counts as holding the system because sda1 is mounted at /boot/efi, and sda2 carries
    // vg-root, which is mounted at /.
    EXPECT_TRUE(t.diskHoldsSystem(*t.device("sda")));
    EXPECT_FALSE(t.diskHoldsSystem(*t.device("sdb")));
    // The third argument lists the active swap devices. With an empty mount table, swap is the
    // only thing that can make sdb1 a system device here.
    DeviceTable withSwap = DeviceTable::fromLsblk(kLsblk, {}, {"/dev/sdb1"});
    EXPECT_TRUE(withSwap.isSystemDevice(*withSwap.device("sdb1")));
    // A refusal says which use makes it the system's.
    EXPECT_EQ(withSwap.systemUseOf(*withSwap.device("sdb1")), "active swap (/dev/sdb1)");
    // For a whole disk the reason names the partition that carries the use. Meanwhile
    // isSystemDevice stays false for the disk itself; the disk-level question is answered by
    // diskHoldsSystem.
    EXPECT_EQ(withSwap.systemUseOf(*withSwap.device("sdb")), "sdb1 is active swap (/dev/sdb1)");
    EXPECT_FALSE(withSwap.isSystemDevice(*withSwap.device("sdb")));
}

TEST(DiskutilParsing, VolumesStackedOnADeviceMakeItASystemDevice)
{
    // Root on LVM inside LUKS on sdc2; /home on an LVM volume spanning the
    // whole disk sdd; swap on a device-mapper volume on sde1.
    const QByteArray lsblk = R"({"blockdevices": [
      {"kname":"sdc","name":"sdc","type":"disk","size":1000,"maj:min":"8:32","children":[
        {"kname":"sdc1","name":"sdc1","type":"part","size":500,"maj:min":"8:33"},
        {"kname":"sdc2","name":"sdc2","type":"part","size":500,"maj:min":"8:34","children":[
          {"kname":"dm-0","name":"crypt","type":"crypt","size":499,"maj:min":"254:0","children":[
            {"kname":"dm-1","name":"vg-root","type":"lvm","size":400,"maj:min":"254:1"}]}]}]},
      {"kname":"sdd","name":"sdd","type":"disk","size":1000,"maj:min":"8:48","children":[
        {"kname":"dm-2","name":"vg-home","type":"lvm","size":900,"maj:min":"254:2"}]},
      {"kname":"sde","name":"sde","type":"disk","size":1000,"maj:min":"8:64","children":[
        {"kname":"sde1","name":"sde1","type":"part","size":900,"maj:min":"8:65","children":[
          {"kname":"dm-3","name":"swapvol","type":"crypt","size":800,"maj:min":"254:3"}]}]},
      {"kname":"sdf","name":"sdf","type":"disk","size":1000,"maj:min":"8:80","children":[
        {"kname":"sdf1","name":"sdf1","type":"part","size":900,"maj:min":"8:81"}]}
    ]})";
    // Both sources are /dev/mapper names. Their maj:min values, 254:1 and 254:2, are those of dm-1
    // and dm-2 in the lsblk tree above.
    const QByteArray mounts =
        "23 1 254:1 / / rw,relatime - ext4 /dev/mapper/vg-root rw\n"
        "24 1 254:2 / /home rw,relatime - ext4 /dev/mapper/vg-home rw\n";
    // The swap path names dm-3, the crypt volume inside sde1, and not sde1 itself. The use must
    // travel up the tree to the partition that holds it.
    DeviceTable t = DeviceTable::fromLsblk(lsblk, platform::parseMountTable(mounts), {"/dev/dm-3"});
    // Two levels sit between sdc2 and the mount at /: the crypt dm-0 and then the lvm dm-1.
    EXPECT_TRUE(t.isSystemDevice(*t.device("sdc2")));
    // sdc1, a sibling on the same disk, stays an ordinary volume even though the disk holds the
    // system.
    EXPECT_FALSE(t.isSystemDevice(*t.device("sdc1")));
    EXPECT_TRUE(t.diskHoldsSystem(*t.device("sdc")));
    // sdd has no partitions: the lvm volume mounted at /home is a direct child of the disk, so the
    // whole disk is the system device.
    EXPECT_TRUE(t.isSystemDevice(*t.device("sdd")));
    EXPECT_TRUE(t.isSystemDevice(*t.device("sde1")));
    EXPECT_EQ(t.systemUseOf(*t.device("sde1")), "active swap (/dev/dm-3)");
    // The reason gives the stacked volume's mount point, even though that mount point is not
    // listed on sdc2 itself.
    EXPECT_EQ(t.systemUseOf(*t.device("sdc2")), "mounted at /");
    EXPECT_FALSE(t.diskHoldsSystem(*t.device("sdf")));
    // The stacked volume's mount point is not the device's own: it is never unmounted by it.
    EXPECT_TRUE(t.device("sdc2")->mountPoints.isEmpty());
}

TEST(DiskutilParsing, TargetsByIdentifierMountPointUuidAndName)
{
    DeviceTable t = fixture();
    // Every kept device first gets an empty probe, so only the three probes set below carry labels
    // or UUIDs.
    for (const char* n : {"sda", "sda1", "sda2", "sdb", "sdb1", "loop3"})
        t.setProbe(n, Probe());
    t.setProbe("sdb1", fsProbe("vfat", "STICK ONE", "ABCD-1234"));
    // loop3 gets the same label as sdb1 so that resolving that label is ambiguous. sda2 gets the
    // label "sdb1" so that a volume name collides with a kernel name.
    t.setProbe("loop3", fsProbe("ext4", "STICK ONE", "0f1e2d3c-0000-4000-8000-000000000001"));
    t.setProbe("sda2", fsProbe("ext4", "sdb1", "0f1e2d3c-0000-4000-8000-000000000002"));

    QString why;
    EXPECT_EQ(t.resolve("sdb1", &why)->name, "sdb1");  // a kernel name beats a volume of that name
    // A mount point with a trailing slash still finds the mounted volume.
    EXPECT_EQ(t.resolve("/media/STICK ONE/", &why)->name, "sdb1");
    // UUIDs match regardless of case: a lowercase target finds the uppercase "ABCD-1234", and the
    // uppercase target on the next line finds loop3's lowercase UUID.
    EXPECT_EQ(t.resolve("abcd-1234", &why)->name, "sdb1");
    EXPECT_EQ(t.resolve("0F1E2D3C-0000-4000-8000-000000000001", &why)->name, "loop3");

    // When a label fits more than one volume, resolve gives null and fills why with a message that
    // names every candidate.
    EXPECT_EQ(t.resolve("STICK ONE", &why), nullptr);
    EXPECT_TRUE(why.contains("ambiguous") && why.contains("sdb1") && why.contains("loop3")) << why.toStdString();
    // A path that looks like a mount point but has nothing mounted there gets its own reason, not
    // the generic one.
    EXPECT_EQ(t.resolve("/media/nothing", &why), nullptr);
    EXPECT_TRUE(why.contains("no volume is mounted"));
    EXPECT_EQ(t.resolve("Nobody", &why), nullptr);
    // An empty target resolves to nothing and does not match devices whose labels are empty.
    EXPECT_EQ(t.resolve("", &why), nullptr);
}

TEST(DiskutilParsing, ContentAndFilesystemNames)
{
    BlockDevice disk;
    disk.type = "disk";
    disk.probe.tableType = "gpt";
    // For a whole disk with no file system, contentOf maps the partition table type to the scheme
    // name.
    EXPECT_EQ(contentOf(disk), "GUID_partition_scheme");
    // exFAT and FAT boot sectors look like an MBR too: the file system wins.
    disk.probe = fsProbe("exfat", "X", "1");
    // Both a file system and a "dos" table are set. The expected empty content shows that the file
    // system takes precedence over the table.
    disk.probe.tableType = "dos";
    EXPECT_EQ(contentOf(disk), "");
    EXPECT_EQ(filesystemNameOf(disk), "ExFAT");

    BlockDevice part;
    part.type = "part";
    part.probe = fsProbe("vfat", "ESP", "1");
    part.probe.fsVersion = "FAT16";
    // The content "EFI" comes from partEntryType, while the name on the next line comes from
    // fsVersion and not from the generic "vfat".
    part.probe.partEntryType = "c12a7328-f81f-11d2-ba4b-00a0c93ec93b";
    EXPECT_EQ(contentOf(part), "EFI");
    EXPECT_EQ(filesystemNameOf(part), "MS-DOS FAT16");
    part.probe = Probe();
    part.probe.fsType = "swap";
    // Here the table entry type and the file system disagree; content follows fsType. Swap also
    // has no file-system name.
    part.probe.partEntryType = "0x83";
    EXPECT_EQ(contentOf(part), "Linux_Swap");  // what is on it, not what the table says
    EXPECT_EQ(filesystemNameOf(part), "");
    part.probe.fsType = "crypto_LUKS";
    EXPECT_EQ(contentOf(part), "Linux_LUKS");
    part.probe.fsType = "LVM2_member";
    EXPECT_EQ(contentOf(part), "Linux_LVM");

    BlockDevice loop;
    loop.name = "loop0";
    loop.type = "loop";
    // The Presentation argument decides how a loop device is shown. With its flag set, as the
    // volume tests use it, a loop device reports "USB".
    EXPECT_EQ(busProtocolOf(loop, {}), "Disk Image");
    EXPECT_EQ(busProtocolOf(loop, {true}), "USB");
}

TEST(DiskutilParsing, FileSystemTableNamesAndLabelLimits)
{
    // FAT32 is found by its display name. Its arguments pick the FAT size with -F and pass the
    // label with -n.
    EXPECT_EQ(fileSystemNamed("MS-DOS FAT32")->formatArgs("NEW"), QStringList({"-F", "32", "-n", "NEW"}));
    EXPECT_EQ(fileSystemNamed("exfat")->name, "ExFAT");
    EXPECT_EQ(fileSystemNamed("Journaled HFS+")->formatTool, "mkfs.hfsplus");
    // With an empty label, no label option is produced, and lazy inode-table and journal
    // initialisation are turned off.
    EXPECT_EQ(fileSystemNamed("ext4")->formatArgs(""),
              QStringList({"-F", "-q", "-E", "lazy_itable_init=0,lazy_journal_init=0"}));
    // A file system missing from the table is a null pointer, not an error.
    EXPECT_EQ(fileSystemNamed("zfs"), nullptr);
    // fileSystemForProbe chooses the FAT variant from blkid's version, and an empty version falls
    // back to FAT32.
    EXPECT_EQ(fileSystemForProbe("vfat", "FAT12")->name, "MS-DOS FAT12");
    EXPECT_EQ(fileSystemForProbe("vfat", "")->name, "MS-DOS FAT32");

    const FileSystem& fat = *fileSystemNamed("MS-DOS FAT32");
    // FAT labels are upper-cased before they are written.
    EXPECT_EQ(fat.normalizedLabel("usb stick"), "USB STICK");
    // The limit is counted in characters: "ELEVEN CHRS" has 11 and passes, while "TWELVE CHARS"
    // has 12 and is refused with a message that states the limit.
    EXPECT_TRUE(fat.labelProblem("ELEVEN CHRS").isEmpty());
    EXPECT_TRUE(fat.labelProblem("TWELVE CHARS").contains("at most 11 characters"));
    // What mkfs.vfat and fatlabel refuse is refused before the volume is touched.
    EXPECT_FALSE(fat.labelProblem("A*B").isEmpty());
    // Quotes, backquotes, $ and parentheses are not refused for FAT; only characters the FAT tools
    // reject are.
    EXPECT_TRUE(fat.labelProblem("`X`'Y $(Z)").isEmpty());

    const FileSystem& ext4 = *fileSystemNamed("ext4");
    // ext4's limit is counted in UTF-8 bytes. Sixteen 'a' make 16 bytes and pass; eight U+00E9
    // make 16 bytes and pass; nine make 18 and are refused.
    EXPECT_TRUE(ext4.labelProblem(QString(16, 'a')).isEmpty());
    EXPECT_TRUE(ext4.labelProblem(QString(8, QChar(0xe9))).isEmpty());  // 16 bytes
    EXPECT_FALSE(ext4.labelProblem(QString(9, QChar(0xe9))).isEmpty());
    // A newline in an ext4 label is refused even though the label is short.
    EXPECT_FALSE(ext4.labelProblem("a\nb").isEmpty());

    const FileSystem& exfat = *fileSystemNamed("ExFAT");
    // exFAT counts characters, not bytes: eleven U+00E9 (22 bytes) pass, while twelve ASCII
    // letters are refused.
    EXPECT_TRUE(exfat.labelProblem(QString(11, QChar(0xe9))).isEmpty());
    EXPECT_FALSE(exfat.labelProblem(QString(12, 'a')).isEmpty());  // its formatter refuses it after the unmount
    EXPECT_FALSE(exfat.labelProblem("-dash").isEmpty());  // its label tool would read an option
}

TEST(DiskutilParsing, AMountedVolumeBlkidCannotReadIsNamedByItsMountType)
{
    DeviceTable t = fixture();
    for (const char* n : {"sda", "sda1", "sda2", "sdb", "sdb1", "loop3"})
        t.setProbe(n, Probe());  // blkid refused: nothing known
    const diskutil::Presentation how;
    // A default-constructed Presentation is used. With every probe empty, the only facts about
    // type left are those from the mount table.
    const QVariantMap efi = diskutil::infoDictionary(t, *t.device("sda1"), how);
    // sda1 is mounted as vfat at /boot/efi, so its type is taken from the mount entry.
    EXPECT_EQ(efi.value("FilesystemType").toString(), "vfat");
    // Only the prefix is checked, because the FAT version is unknown without a probe.
    EXPECT_TRUE(efi.value("FilesystemName").toString().startsWith("MS-DOS FAT"));
    const QVariantMap loop = diskutil::infoDictionary(t, *t.device("loop3"), how);
    EXPECT_EQ(loop.value("FilesystemName").toString(), "ext4");
    // A FUSE driver's type says which driver, not which file system.
    EXPECT_EQ(diskutil::infoDictionary(t, *t.device("sdb1"), how).value("FilesystemName").toString(), "");
    // Unmounted and unreadable stays unknown.
    EXPECT_EQ(diskutil::infoDictionary(t, *t.device("sdb"), how).value("FilesystemName").toString(), "");
}

TEST(DiskutilParsing, AHelpersReasonIsAClauseWithoutItsNameOrPaths)
{
    using diskutil::helperReason;
    // The reason drops the program name, the path argument that follows it, the trailing period
    // and the newline.
    EXPECT_EQ(helperReason("umount: /media/X: target is busy.\n", "umount", {"/media/X"}), "target is busy");
    // A program given as a full path still has its prefix removed by its base name, and a prefix
    // repeated twice is dropped twice.
    EXPECT_EQ(helperReason("umount: umount: /media/X: target is busy.", "/usr/bin/umount", {"/media/X"}), "target is busy");
    // A banner and a blank trailing line surround the message; the last non-empty line is the one
    // kept.
    EXPECT_EQ(helperReason("mkfs.exfat 1.2.0\nexFAT format tool\ninput string is too long\n\n", "mkfs.exfat",
                           {"-L", "twelve-chars", "/dev/loop3"}),
              "input string is too long");
    // The output starts with a path that is one of the arguments, and that path is stripped even
    // though the program name never appears.
    EXPECT_EQ(helperReason("/dev/loop3: No such device", "e2label", {"/dev/loop3", "N"}), "No such device");
    // Empty output gives an empty reason.
    EXPECT_EQ(helperReason("", "eject", {"/dev/sdb"}), "");
}

// limit is in bytes, and a cut never splits a character.
TEST(DiskutilParsing, AFolderNameIsCutToTheNameLimitBetweenCharacters)
{
    const QString cjk = QString(120, QChar(0x6587));  // three bytes each
    const QString accented = QStringLiteral("e\u0301");  // a letter and its accent, three bytes
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // four bytes, two UTF-16 units
    struct Case
    {
        QString name;
        QString suffix;
        int limit;
        QString expected;
    };
    const Case cases[] = {
        {cjk, "", 255, cjk.left(85)},
        {cjk, " 1", 255, cjk.left(84) + " 1"},
        {"short", " 12", 255, "short 12"},
        {"ab" + accented, "", 4, "ab"},
        {"a" + emoji, "", 4, "a"},
        {"a" + emoji, "", 5, "a" + emoji},
        {emoji, "", 3, "Untitled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(diskutil::fittedFolderName(c.name, c.suffix, c.limit), c.expected);
    }
}
