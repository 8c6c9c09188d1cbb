// The ways a wipe must end as a failure (or a cancel) and touch nothing it
// was not given: a read-only mount, a planted link, a system volume, a
// second "NEW", a cancel mid-fill; and a stale fill folder is cleared.
#include "WipeProof.h"

#include "FakeTool.h"
#include "SetEraserLevel/DoDataBase.h"
#include "TempTree.h"
#include "WipeDisk/FreeSpaceFill.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace wipeproof;

namespace {

// Appends the process id modulo 100000 to the prefix, so test processes running at the same time
// get different volume labels; for example, "TVC" with pid 1234567 gives "TVC34567", at most five
// digits longer than the prefix.
QString label(const char* prefix)
{
    return QString::fromLatin1(prefix) + QString::number(::getpid() % 100000);
}

// Runs a FreeSpace WipeRun on the volume's device with the shared diskTool() and returns its
// result. If onFirstChunk is given, it is called with the run on the first progressed signal only,
// which lets a test act while the fill is underway.
FillResult fillFreeSpace(const LoopVolume& vol, std::function<void(WipeRun&)> onFirstChunk = {})
{
    WipeRun run(volumeFor(vol.device()), WipeRun::FreeSpace, 1);
    run.setDiskTool(diskTool());
    if (onFirstChunk) {
        // Lives on this stack frame as long as the run does, because the run ends inside runToEnd
        // below; later progress signals see it set and do nothing.
        bool once = false;
        QObject::connect(&run, &WipeRun::progressed, [&](float, int, int) {
            if (!once) {
                once = true;
                onFirstChunk(run);
            }
        });
    }
    run.start();
    // EXPECT rather than ASSERT, because this helper returns a value: a run that did not end is
    // recorded as a failure, and its result is still returned.
    EXPECT_TRUE(runToEnd(run));
    return run.result();
}

// The cancel is issued from inside the first progress callback. The run must then end as Cancelled
// with the cancel text, and the .DWHS fill folder it had made must be gone.
TEST(WipeFailure, CancelAfterTheFirstChunkLeavesNoFillFolder)
{
    SKIP_WITHOUT_LOOP_VOLUMES();
    LoopVolume vol("ext4", 512, label("TVC"));
    ASSERT_TRUE(vol.ok() && vol.mount()) << vol.error().toStdString();
    const FillResult r = fillFreeSpace(vol, [](WipeRun& run) { run.cancel(); });
    EXPECT_EQ(r.outcome, FillResult::Outcome::Cancelled);
    EXPECT_EQ(r.reason, FreeSpaceFill::kCancelledText);
    EXPECT_FALSE(QFileInfo::exists(vol.mountPoint() + "/.DWHS"));
}

TEST(WipeFailure, ReadOnlyVolumeFailsWithTheReadOnlyText)
{
    SKIP_WITHOUT_LOOP_VOLUMES();
    LoopVolume vol("ext4", 64, label("TVR"));
    ASSERT_TRUE(vol.ok() && vol.mount()) << vol.error().toStdString();
    // Remounts read-only after the volume was mounted writable. The fill therefore meets a
    // read-only file system and must fail with the read-only text before writing a single byte.
    ASSERT_EQ(LoopVolume::run("mount", {"-o", "remount,ro", vol.mountPoint()}), 0);
    const FillResult r = fillFreeSpace(vol);
    EXPECT_EQ(r.outcome, FillResult::Outcome::Failed);
    EXPECT_EQ(r.reason, FreeSpaceFill::kReadOnlyText);
    EXPECT_EQ(r.written, 0);
}

TEST(WipeFailure, PlantedLinkIsLeftAndItsTargetIsUntouched)
{
    SKIP_WITHOUT_LOOP_VOLUMES();
    LoopVolume vol("ext4", 64, label("TVL"));
    ASSERT_TRUE(vol.ok() && vol.mount()) << vol.error().toStdString();
    TempTree outside;
    QDir().mkpath(outside / "target");
    QFile keep(outside / "target/keep.txt");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("mine");
    keep.close();
    // Plants .DWHS as a symbolic link to a folder outside the volume. The fill must refuse it and
    // name the path, keep the link, and leave the target's one file with its bytes unchanged.
    ASSERT_EQ(::symlink(QFile::encodeName(outside / "target").constData(),
                        QFile::encodeName(vol.mountPoint() + "/.DWHS").constData()),
              0);

    const FillResult r = fillFreeSpace(vol);
    EXPECT_EQ(r.outcome, FillResult::Outcome::Failed);
    EXPECT_EQ(r.reason, FreeSpaceFill::kPlantedFolderText.arg(vol.mountPoint() + "/.DWHS"));
    EXPECT_TRUE(QFileInfo(vol.mountPoint() + "/.DWHS").isSymLink()) << "an entry the fill did not make was removed";
    EXPECT_EQ(QDir(outside / "target").entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"keep.txt"});
    QFile again(outside / "target/keep.txt");
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), "mine");
}

TEST(WipeFailure, StaleFillFolderOfAKilledRunIsRemovedAndItsDataOverwritten)
{
    SKIP_WITHOUT_LOOP_VOLUMES();
    LoopVolume vol("ext4", 128, label("TVK"));
    // disableDiscard runs before the mount. The final check on the image can only pass if the fill
    // wrote over the blocks the stale fill file held.
    ASSERT_TRUE(vol.ok() && disableDiscard(vol.device()) && vol.mount()) << vol.error().toStdString();
    // As a killed run leaves it: root's, marked, holding a fill file.
    const QByteArray dwhs = QFile::encodeName(vol.mountPoint() + "/.DWHS");
    ASSERT_EQ(::mkdir(dwhs.constData(), 0700), 0);
    ASSERT_EQ(::setxattr(dwhs.constData(), FreeSpaceFill::kMarkName, "1", 1, 0), 0);
    // 8 << 20 is 8388608 bytes of marker() content, which the final countInImage looks for in the
    // raw image.
    ASSERT_TRUE(writeMarkerFile(vol.mountPoint() + "/.DWHS/.DWHS_1", 8 << 20));
    const FillResult r = fillFreeSpace(vol);
    EXPECT_EQ(r.outcome, FillResult::Outcome::Success) << r.reason.toStdString();
    EXPECT_FALSE(QFileInfo::exists(vol.mountPoint() + "/.DWHS"));
    vol.unmount();
    // Counts the marker in the image file after the unmount, so the count reflects what reached
    // the image. Zero means the stale file's data was overwritten, not only unlinked.
    EXPECT_EQ(countInImage(vol.image(), marker()), 0);
}

// Another volume mounted by the test at `target`, unmounted by it whatever happens.
struct MountedAt
{
    QString target;
    // Set only when mount returned 0, so the destructor unmounts only what this struct mounted.
    bool ok = false;
    MountedAt(const QString& device, const QString& where) : target(where)
    {
        ok = LoopVolume::run("mount", {device, target}) == 0;
    }
    ~MountedAt()
    {
        // A plain umount can fail while the mount is busy; the lazy "-l" fallback detaches it
        // anyway, so a mount never outlives the test.
        if (ok && LoopVolume::run("umount", {target}) != 0)
            LoopVolume::run("umount", {"-l", target});
    }
};

// Mounts a second volume over the fill folder's path, so .DWHS is the root of another file system.
// The fill must fail with the foreign-folder text, write 0 bytes, and leave that volume's listing
// and file contents exactly as they were.
TEST(WipeFailure, AVolumeMountedAtTheFillFolderIsNeitherEmptiedNorFilled)
{
    SKIP_WITHOUT_LOOP_VOLUMES();
    LoopVolume vol("ext4", 64, label("TVF"));
    ASSERT_TRUE(vol.ok() && vol.mount()) << vol.error().toStdString();
    LoopVolume other("ext4", 16, label("TVO"));
    ASSERT_TRUE(other.ok()) << other.error().toStdString();
    const QString dwhs = vol.mountPoint() + "/.DWHS";
    ASSERT_TRUE(QDir().mkpath(dwhs));
    MountedAt mounted(other.device(), dwhs);  // its root is root's, as a folder of an earlier run would be
    ASSERT_TRUE(mounted.ok);
    ASSERT_TRUE(QDir().mkpath(dwhs + "/keep/deeper"));
    for (const QString& name : {QStringLiteral("a.txt"), QStringLiteral("keep/deeper/b.txt")}) {
        QFile f(dwhs + '/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("theirs: " + name.toUtf8());
    }
    // Includes hidden entries and sorts by name, so a hidden fill file written into the other
    // volume, or a removed file, shows up as a difference from `before`.
    const auto entries = [&] {
        return QDir(dwhs).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden, QDir::Name);
    };
    const QStringList before = entries();

    const FillResult r = fillFreeSpace(vol);
    EXPECT_EQ(r.outcome, FillResult::Outcome::Failed);
    EXPECT_EQ(r.reason, FreeSpaceFill::kForeignFolderText.arg(dwhs));
    EXPECT_EQ(r.written, 0);

    EXPECT_EQ(entries(), before) << "a fill file was written on the other volume, or its files were removed";
    EXPECT_EQ(TempTree::read(dwhs + "/a.txt"), "theirs: a.txt");
    EXPECT_EQ(TempTree::read(dwhs + "/keep/deeper/b.txt"), "theirs: keep/deeper/b.txt");
}

// Another user's folder (files they own, which the user renaming it cannot
// remove) put at the fill folder's name before the run, or swapped in for
// root's folder while it fills: the fill removes nothing of it, writes
// nothing into it, names it, and leaves no fill file anywhere on the volume.
TEST(WipeFailure, AnotherUsersFolderAtTheFillFolderIsLeftWholeAndNamed)
{
    SKIP_WITHOUT_LOOP_VOLUMES();
    // Runs the same checks twice on a fresh volume: once with the other user's folder renamed to
    // .DWHS before the run, once with it swapped in at the first progress signal.
    for (const bool duringTheRun : {false, true}) {
        SCOPED_TRACE(duringTheRun ? "swapped in during the run" : "renamed into place before the run");
        LoopVolume vol("ext4", 512, label(duringTheRun ? "TVW" : "TVB"));
        ASSERT_TRUE(vol.ok() && vol.mount()) << vol.error().toStdString();
        const QString root = vol.mountPoint();
        // Makes the volume's root writable by everyone, so a folder owned by uid 54321 can sit
        // beside the fill folder and be renamed in the root.
        ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0777), 0);
        const QString theirs = root + "/theirs";
        ASSERT_TRUE(QDir().mkpath(theirs + "/sub"));
        for (const QString& name : {QStringLiteral("a.txt"), QStringLiteral("sub/b.txt")}) {
            QFile f(theirs + '/' + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("theirs: " + name.toUtf8());
        }
        for (const QString& path : {theirs, theirs + "/sub", theirs + "/a.txt", theirs + "/sub/b.txt"})
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 54321, 54321), 0);
        const QString dwhs = root + "/.DWHS";
        auto rename = [](const QString& from, const QString& to) {
            return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
        };
        if (!duringTheRun) {
            ASSERT_TRUE(rename(theirs, dwhs));
        }

        bool swapped = false;
        // Moves the run's own .DWHS aside to "moved" and renames the other user's folder into its
        // place. `swapped` is true only if both renames succeed, and the second rename is skipped
        // when the first fails.
        const FillResult r = fillFreeSpace(vol, [&](WipeRun&) {
            if (duringTheRun)
                swapped = rename(dwhs, root + "/moved") && rename(theirs, dwhs);
        });
        if (duringTheRun) {
            ASSERT_TRUE(swapped) << "the fill folder was not there to swap";
        }
        EXPECT_EQ(r.outcome, FillResult::Outcome::Failed);
        // Only requires the failure text to contain the path, since the two cases may be caught at
        // different steps.
        EXPECT_TRUE(r.reason.contains(dwhs)) << r.reason.toStdString();
        // The folder must hold exactly its two entries, a.txt and sub, with their original bytes
        // and owner, so nothing was removed from it or added to it.
        EXPECT_EQ(QDir(dwhs).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden, QDir::Name),
                  (QStringList{"a.txt", "sub"}));
        EXPECT_EQ(TempTree::read(dwhs + "/a.txt"), "theirs: a.txt");
        EXPECT_EQ(TempTree::read(dwhs + "/sub/b.txt"), "theirs: sub/b.txt");
        EXPECT_EQ(QFileInfo(dwhs).ownerId(), 54321u);
        QStringList fillFiles;
        // Searches the whole volume, including the "moved" folder of the swapped case and hidden
        // files, for any file named .DWHS_*; finding none means no fill file was left anywhere.
        QDirIterator it(root, {".DWHS_*"}, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            fillFiles << it.next();
        EXPECT_TRUE(fillFiles.isEmpty()) << fillFiles.join(' ').toStdString();
    }
}

// A stand-in diskutil: "info" describes /dev/fake1 (mounted at `mountPoint`,
// a system volume or not); every other command is noted in "called" and
// ends with `status` and `errorText`.
QString fakeDiskutil(const TempTree& tree, bool system, const QString& mountPoint, int status = 0,
                     const QString& errorText = QString(), const QString& device = "/dev/fake1")
{
    // Writes a shell script named diskutil into the tree and returns its path, or an empty string
    // if the file cannot be opened.
    const QString script = tree / "diskutil";
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    // The multi-argument arg() fills %1 to %4 (mount point, system flag, the "called" log path,
    // errorText), and the two single-argument calls then fill the lowest remaining markers, %5
    // with status and %6 with the device. For example, status 1 and "/dev/fake1" end the script
    // with "exit 1" and put /dev/fake1 in DeviceNode. The quoted 'EOF' keeps the shell from
    // expanding anything in the plist.
    f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do [ \"$a\" = info ] && { cat <<'EOF'\n"
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                           "<key>VolumeName</key><string>Data</string><key>DeviceNode</key><string>%6</string>"
                           "<key>FilesystemName</key><string>ext4</string><key>BusProtocol</key><string>USB</string>"
                           "<key>MountPoint</key><string>%1</string><key>SystemVolume</key><%2/></dict></plist>\n"
                           "EOF\nexit 0; }; done\necho \"$@\" >> '%3'\necho '%4' >&2\nexit %5\n")
                .arg(mountPoint, system ? "true" : "false", tree / "called", errorText)
                .arg(status)
                .arg(device)
                .toUtf8());
    f.close();
    // Owner read, write and execute only, so the script can be run as a program.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return script;
}

// Matches the script's info output: name Data, device node /dev/fake1, file system ext4.
VolumeObjPtr fakeVolume()
{
    auto volume = std::make_shared<VolumeObj>();
    volume->volumeName = "Data";
    volume->volumePath = "/dev/fake1";
    volume->volumeType = "ext4";
    return volume;
}

QString readText(const QString& path)
{
    QFile f(path);
    // Returns an empty string when the file cannot be opened, so a "called" log that was never
    // written reads as empty.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The script reports SystemVolume true. The run must fail naming a system volume, and the script
// must never log a non-info command, so the "called" file must not exist.
TEST(WipeFailure, SystemVolumeIsRefusedBeforeAnyErase)
{
    TempTree tree;
    WipeRun run(fakeVolume(), WipeRun::WholeDrive, 1);
    run.setDiskTool(platform::DiskTool(fakeDiskutil(tree, true, "/srv"), true));
    run.start();
    ASSERT_TRUE(runToEnd(run, 30000));
    EXPECT_EQ(run.result().outcome, FillResult::Outcome::Failed);
    EXPECT_TRUE(run.result().reason.contains("system volume")) << run.result().reason.toStdString();
    EXPECT_FALSE(QFileInfo::exists(tree / "called")) << "diskutil was asked to act on a system volume";
}

TEST(WipeFailure, FailedReformatEndsTheRunWithDiskutilsReason)
{
    TempTree tree;
    QDir().mkpath(tree / "volume");
    WipeRun run(fakeVolume(), WipeRun::WholeDrive, 1);
    // Every non-info command exits 1 and prints "fake1 is busy" to stderr. The run's reason must
    // carry that text, no fill may start, and the first logged command must be the reformat of
    // /dev/fake1.
    run.setDiskTool(platform::DiskTool(fakeDiskutil(tree, false, tree / "volume", 1, "fake1 is busy"), true));
    bool filled = false;
    QObject::connect(&run, &WipeRun::fillStarted, [&] { filled = true; });
    run.start();
    ASSERT_TRUE(runToEnd(run, 30000));
    EXPECT_EQ(run.result().outcome, FillResult::Outcome::Failed);
    EXPECT_TRUE(run.result().reason.contains("fake1 is busy")) << run.result().reason.toStdString();
    EXPECT_FALSE(filled);
    EXPECT_TRUE(readText(tree / "called").startsWith("--show-loop-as-usb reformat /dev/fake1")) << readText(tree / "called").toStdString();
}

// The script reports a successful reformat without changing the loop volume, so "left-over" is
// still in its root. The srm tool logs its arguments and exits 1. In the own-mount case srm is
// asked only for left-over, its refusal fails the run, and no fill starts. In the plain-folder
// case the reported mount point is an ordinary folder, and srm is never called.
TEST(WipeFailure, AfterTheReformatOnlyTheVolumesOwnRootIsEmptiedAndSrmRefusingAnEntryFailsTheRun)
{
    SKIP_WITHOUT_LOOP_VOLUMES();
    LoopVolume vol("ext4", 64);
    ASSERT_TRUE(vol.ok() && vol.mount()) << vol.error().toStdString();
    QFile left(vol.mountPoint() + "/left-over");
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.close();
    // A plain folder named as the volume's mount point (a name read back as
    // another, a folder planted by name): nothing in it is touched.
    TempTree tree;
    QDir().mkpath(tree / "plain/sub");
    QFile note(tree / "plain/note.txt");
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.close();
    for (const bool ownMount : {true, false}) {
        SCOPED_TRACE(ownMount ? "its own mount point" : "a plain folder");
        // The script appends its arguments to $LOG and always exits 1, so every entry handed to
        // srm is refused.
        FakeTool srm("srm", "echo \"$@\" >> \"$LOG\"\nexit 1\n");
        auto volume = fakeVolume();
        volume->volumePath = vol.device();
        WipeRun run(volume, WipeRun::WholeDrive, 1);
        run.setDiskTool(platform::DiskTool(
            fakeDiskutil(tree, false, ownMount ? vol.mountPoint() : tree / "plain", 0, QString(), vol.device()), true));
        run.setSrmPath(srm.path());
        bool filled = false;
        QObject::connect(&run, &WipeRun::fillStarted, [&] { filled = true; });
        run.start();
        ASSERT_TRUE(runToEnd(run, 30000));
        EXPECT_EQ(run.result().outcome, FillResult::Outcome::Failed);
        EXPECT_FALSE(filled);
        // lost+found is the file system's own and never goes to srm.
        EXPECT_EQ(srm.log(), ownMount ? "-fsvrz -- " + vol.mountPoint() + "/left-over\n" : QString());
    }
    // Checked after both cases, so neither pass removed anything from the plain folder.
    EXPECT_TRUE(QFileInfo::exists(tree / "plain/note.txt"));
    EXPECT_TRUE(QFileInfo::exists(tree / "plain/sub"));
}

TEST(WipeFailure, SecondVolumeNamedNewStopsTheNtfsRoadBeforeTheErase)
{
    SKIP_WITHOUT_LOOP_VOLUMES();
    // A vfat volume labelled NEW is made and mounted next to the NTFS volume to be wiped. The
    // whole-drive run must then fail naming NEW before erasing, and the marker file on the NTFS
    // volume must remain.
    LoopVolume other("vfat", 64, "NEW");
    LoopVolume ntfs("ntfs", 64, label("TVN"));
    // Making an NTFS or FAT volume needs mkfs tools this machine may lack, so the test is skipped
    // rather than failed.
    if (!ntfs.ok() || !other.ok())
        GTEST_SKIP() << "NTFS or FAT volumes cannot be made here";
    ASSERT_TRUE(other.mount() && ntfs.mount()) << other.error().toStdString() << ntfs.error().toStdString();
    ASSERT_TRUE(writeMarkerFile(ntfs.mountPoint() + "/still-here.bin", 1 << 20));

    WipeRun run(volumeFor(ntfs.device()), WipeRun::WholeDrive, 1);
    run.setDiskTool(diskTool());
    run.start();
    ASSERT_TRUE(runToEnd(run));
    EXPECT_EQ(run.result().outcome, FillResult::Outcome::Failed);
    EXPECT_TRUE(run.result().reason.contains("NEW")) << run.result().reason.toStdString();
    EXPECT_TRUE(QFileInfo::exists(ntfs.mountPoint() + "/still-here.bin"));
}

}  // namespace

namespace {

// A loop volume whose image lies on a private tmpfs too small for it: once
// the fill has written past the tmpfs's size, every write to the device
// fails, as it does when a stick is pulled. Whether the file system then
// reports an I/O error or a full volume, the fill must not call it done.
struct FailingVolume
{
    // The temporary folder holds both the tmpfs mount point ("store") and the volume's mount point
    // ("mnt").
    QTemporaryDir dir{QDir::tempPath() + "/tv-failing-XXXXXX"};
    QString tmpfs;
    QString device;
    QString mountPoint;

    // Each member is set only after its step succeeds. The destructor then undoes exactly what was
    // done, in reverse order: unmount the volume, detach the loop device, unmount the tmpfs.
    bool setUp(QString* why)
    {
        QByteArray out;
        tmpfs = dir.path() + "/store";
        const QString mnt = dir.path() + "/mnt";
        QDir().mkpath(tmpfs);
        QDir().mkpath(mnt);
        // A 160 MiB tmpfs under a 512 MiB image: the image's blocks take tmpfs space only as they
        // are written, so writes fail somewhere past about 160 MiB of data.
        if (LoopVolume::run("mount", {"-t", "tmpfs", "-o", "size=160m", "tmpfs", tmpfs}, &out) != 0) {
            tmpfs.clear();
            // The comma expression stores the reason in *why and returns false.
            return *why = "tmpfs: " + QString::fromLocal8Bit(out), false;
        }
        const QString image = tmpfs + "/image";
        QFile f(image);
        // qint64(512) << 20 is 536870912 bytes, set with resize without writing the data, so the
        // image starts out taking almost no tmpfs space.
        if (!f.open(QIODevice::WriteOnly) || !f.resize(qint64(512) << 20))
            return *why = "image", false;
        f.close();
        if (LoopVolume::run("losetup", {"--find", "--show", image}, &out) != 0)
            return *why = "losetup: " + QString::fromLocal8Bit(out), false;
        // losetup --show prints the node it chose, such as /dev/loop7; trimmed() drops the
        // trailing newline.
        device = QString::fromLocal8Bit(out).trimmed();
        if (LoopVolume::run("mkfs.ext4", {"-q", "-F", device}, &out) != 0)
            return *why = "mkfs: " + QString::fromLocal8Bit(out), false;
        if (LoopVolume::run("mount", {device, mnt}, &out) != 0)
            return *why = "mount: " + QString::fromLocal8Bit(out), false;
        mountPoint = mnt;
        return true;
    }
    ~FailingVolume()
    {
        if (!mountPoint.isEmpty() && LoopVolume::run("umount", {mountPoint}) != 0)
            LoopVolume::run("umount", {"-l", mountPoint});
        if (!device.isEmpty())
            LoopVolume::run("losetup", {"-d", device});
        if (!tmpfs.isEmpty() && LoopVolume::run("umount", {tmpfs}) != 0)
            LoopVolume::run("umount", {"-l", tmpfs});
    }
};

TEST(WipeFailure, DeviceFailingMidFillEndsAsAFailure)
{
    SKIP_WITHOUT_LOOP_VOLUMES();
    FailingVolume vol;
    QString why;
    if (!vol.setUp(&why))
        GTEST_SKIP() << "no failing volume can be made here: " << why.toStdString();

    // Drives FreeSpaceFill directly with an empty callback. Whatever error the device produces,
    // the result must be Failed with a non-empty reason.
    FreeSpaceFill fill(vol.device, vol.mountPoint, 1);
    const FillResult r = fill.run({});
    EXPECT_EQ(r.outcome, FillResult::Outcome::Failed) << r.reason.toStdString();
    EXPECT_FALSE(r.reason.isEmpty());
}

}  // namespace

namespace {

TEST(WipeFailure, TerminationMidFillStopsTheFillAndLeavesNoFillFolder)
{
    SKIP_WITHOUT_LOOP_VOLUMES();
    LoopVolume vol("ext4", 2048, label("TVT"));
    ASSERT_TRUE(vol.ok() && vol.mount()) << vol.error().toStdString();
    TempTree tree;
    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // TV_QUIT_PROBE is a separate program run on the device, with a history database in the tree
    // and the diskutil and srm paths. Its stdout is read until it prints "filling" or "ended", or
    // nothing arrives for 60 s.
    probe.start(QStringLiteral(TV_QUIT_PROBE), {vol.device(), tree / "DataBase.db", diskutilPath(), srmPath()});
    ASSERT_TRUE(probe.waitForStarted());
    QByteArray said;
    // waitForReadyRead returns false on timeout or when the program exits, which ends the loop;
    // the next ASSERT then shows what was said.
    while (!said.contains("filling") && !said.contains("ended") && probe.waitForReadyRead(60000))
        said += probe.readAllStandardOutput();
    ASSERT_TRUE(said.contains("filling")) << said.toStdString();
    ::kill(pid_t(probe.processId()), SIGTERM);
    ASSERT_TRUE(probe.waitForFinished(30000));
    // After SIGTERM the program must exit normally with code 0, having removed its fill folder
    // before leaving.
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(vol.mountPoint() + "/.DWHS"));
    // The stopped run is in the history, and not as a wipe that was done.
    DoDataBase store(tree / "DataBase.db");
    const HistoryRuns runs = store.getAllData();
    ASSERT_EQ(runs.size(), 1);
    QStringList results;
    for (const HistoryRow& row : runs.first())
        if (!row.isHeader() && row.items.contains(vol.device()))
            results << row.result;
    EXPECT_EQ(results, QStringList{"Failed"});
}

}  // namespace

namespace {

TEST(WipeFailure, FillFolderOfAKilledRunIsRemovedByTheNextRun)
{
    SKIP_WITHOUT_LOOP_VOLUMES();
    LoopVolume vol("ext4", 2048, label("TVX"));
    ASSERT_TRUE(vol.ok() && vol.mount()) << vol.error().toStdString();
    // The ext4 sysfs value of reserved clusters for this volume. Its bytes are read raw, trailing
    // newline included, and compared raw after the next run.
    QFile reserveFile(QStringLiteral("/sys/fs/ext4/%1/reserved_clusters").arg(vol.kernelName()));
    ASSERT_TRUE(reserveFile.open(QIODevice::ReadOnly));
    const QByteArray reserve = reserveFile.readAll();
    reserveFile.close();
    TempTree tree;
    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(TV_QUIT_PROBE), {vol.device(), tree / "DataBase.db", diskutilPath(), srmPath()});
    ASSERT_TRUE(probe.waitForStarted());
    QByteArray said;
    while (!said.contains("filling") && !said.contains("ended") && probe.waitForReadyRead(60000))
        said += probe.readAllStandardOutput();
    ASSERT_TRUE(said.contains("filling")) << said.toStdString();
    // SIGKILL runs no cleanup, so the fill folder stays and reserved_clusters stays at the "0" the
    // killed run had set.
    probe.kill();  // SIGKILL: no way out runs
    ASSERT_TRUE(probe.waitForFinished(30000));
    ASSERT_TRUE(QFileInfo(vol.mountPoint() + "/.DWHS").isDir()) << "the killed run left nothing to clear";
    ASSERT_TRUE(reserveFile.open(QIODevice::ReadOnly));
    ASSERT_EQ(reserveFile.readAll().trimmed(), "0") << "the killed run did not hold the reserve down";
    reserveFile.close();

    // The next ordinary fill must succeed, remove the leftover folder, and put reserved_clusters
    // back to exactly the bytes read at the start.
    const FillResult r = fillFreeSpace(vol);
    EXPECT_EQ(r.outcome, FillResult::Outcome::Success) << r.reason.toStdString();
    EXPECT_FALSE(QFileInfo::exists(vol.mountPoint() + "/.DWHS"));
    // The next run puts back the reserve the killed one could not.
    ASSERT_TRUE(reserveFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(reserveFile.readAll(), reserve);
}

}  // namespace

namespace {

// Another disk at the node of the chosen volume: the chosen image is taken
// off and a second image is attached at the same /dev/loopN and mounted, as
// when a stick is pulled and another one plugged in.
struct SwappedDisk
{
    QString device;
    QString mountPoint;
    QTemporaryDir dir{QDir::tempPath() + "/tv-swapped-XXXXXX"};

    bool attach(const QString& node, const QString& image, QString* why)
    {
        QByteArray out;
        // `device` is set only after losetup succeeds, so the destructor detaches only a node this
        // struct attached.
        if (LoopVolume::run("losetup", {node, image}, &out) != 0)
            return *why = "losetup: " + QString::fromLocal8Bit(out), false;
        device = node;
        mountPoint = dir.path() + "/mnt";
        QDir().mkpath(mountPoint);
        if (LoopVolume::run("mount", {node, mountPoint}, &out) != 0) {
            // Cleared on a failed mount, so the destructor does not try to unmount a folder that
            // holds nothing.
            mountPoint.clear();
            return *why = "mount: " + QString::fromLocal8Bit(out), false;
        }
        return true;
    }
    ~SwappedDisk()
    {
        if (!mountPoint.isEmpty() && LoopVolume::run("umount", {mountPoint}) != 0)
            LoopVolume::run("umount", {"-l", mountPoint});
        if (!device.isEmpty())
            LoopVolume::run("losetup", {"-d", device});
    }
};

TEST(WipeFailure, AnotherDiskAtTheChosenNodeIsNotWiped)
{
    SKIP_WITHOUT_LOOP_VOLUMES();
    // For both modes, the volume object is taken from the chosen disk, that disk is detached, and
    // the other disk's image is attached at the same /dev/loopN. The run must then see a different
    // disk behind the saved volume and fail without erasing or filling.
    for (const WipeRun::Mode mode : {WipeRun::WholeDrive, WipeRun::FreeSpace}) {
        LoopVolume chosen("ext4", 64, label("TVA"));
        LoopVolume other("ext4", 64, label("TVB"));
        ASSERT_TRUE(chosen.ok() && other.ok() && chosen.mount() && other.mount());
        ASSERT_TRUE(writeMarkerFile(other.mountPoint() + "/theirs.bin", 1 << 20));
        const VolumeObjPtr volume = volumeFor(chosen.device());
        ASSERT_TRUE(volume);
        // A non-zero disk sequence is what lets the run tell the disk now at the node from the one
        // that was chosen.
        ASSERT_NE(volume->diskSequence, 0u) << "diskutil gave no disk sequence";

        const QString node = chosen.device();
        ASSERT_TRUE(chosen.unmount() && other.unmount());
        ASSERT_EQ(LoopVolume::run("losetup", {"-d", node}), 0);
        // Called after the node was detached by hand above.
        chosen.forget();
        SwappedDisk swapped;
        QString why;
        if (!swapped.attach(node, other.image(), &why))
            GTEST_SKIP() << "the node was taken meanwhile: " << why.toStdString();
        ASSERT_TRUE(QFileInfo::exists(swapped.mountPoint + "/theirs.bin"));
        // Counted while the image is mounted and compared after the unmount below, so an unchanged
        // count above zero means none of the other disk's marker data was overwritten.
        const qint64 before = countInImage(other.image(), marker());

        WipeRun run(volume, mode, 1);
        run.setDiskTool(diskTool());
        bool filled = false;
        QObject::connect(&run, &WipeRun::fillStarted, [&] { filled = true; });
        run.start();
        ASSERT_TRUE(runToEnd(run));
        EXPECT_EQ(run.result().outcome, FillResult::Outcome::Failed) << mode;
        EXPECT_TRUE(run.result().reason.contains("another disk")) << run.result().reason.toStdString();
        EXPECT_FALSE(filled);
        EXPECT_FALSE(run.erased());
        EXPECT_TRUE(QFileInfo::exists(swapped.mountPoint + "/theirs.bin"));
        EXPECT_FALSE(QFileInfo::exists(swapped.mountPoint + "/.DWHS"));
        ASSERT_EQ(LoopVolume::run("umount", {swapped.mountPoint}), 0);
        // Cleared after the manual unmount so the destructor does not unmount it a second time; it
        // still detaches the node.
        swapped.mountPoint.clear();
        EXPECT_EQ(countInImage(other.image(), marker()), before);
        EXPECT_GT(before, 0);
    }
}

}  // namespace
