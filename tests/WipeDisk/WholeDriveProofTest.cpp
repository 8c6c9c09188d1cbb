// Wipe Hard Drive proven on real volumes: after the erase and the fill, no
// marker of the old files (deleted or not) is left on the raw image.
#include "WipeProof.h"

#include "WipeDisk/WipeVolumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <memory>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace wipeproof;

namespace {

// Where the volume is mounted now, unmounted by the test on the way out.
struct MountedAfterRun
{
    QString device;
    QString mountPoint;
    ~MountedAfterRun() { unmountWiped(device, mountPoint); }
};

class WholeDriveProof : public ::testing::TestWithParam<const char*>
{
};

TEST_P(WholeDriveProof, NoMarkerOfTheOldVolumeIsLeft)
{
    SKIP_WITHOUT_LOOP_VOLUMES();
    const QString fs = QString::fromLatin1(GetParam());
    LoopVolume vol(fs, 512, QStringLiteral("TVW%1").arg(::getpid() % 100000));
    if (!vol.ok())
        GTEST_SKIP() << fs.toStdString() << " volumes cannot be made here: " << vol.error().toStdString();
    // Otherwise mkfs discards the blocks and the test passes before the fill runs.
    ASSERT_TRUE(disableDiscard(vol.device()));
    if (!vol.mount())
        GTEST_SKIP() << fs.toStdString() << " volumes cannot be mounted here: " << vol.error().toStdString();
    ASSERT_TRUE(plantDeletedMarkers(vol.mountPoint(), 0.5));
    ASSERT_TRUE(QDir(vol.mountPoint()).mkpath("kept/inside"));
    ASSERT_TRUE(writeMarkerFile(vol.mountPoint() + "/kept/inside/live.bin", 32 << 20));
    ::sync();

    VolumeObjPtr volume = volumeFor(vol.device());
    ASSERT_TRUE(volume);
    WipeRun run(volume, WipeRun::WholeDrive, 1);
    run.setDiskTool(diskTool());
    run.setSrmPath(srmPath());
    bool fillStarted = false;
    QObject::connect(&run, &WipeRun::fillStarted, [&] { fillStarted = true; });
    run.start();
    ASSERT_TRUE(runToEnd(run));
    MountedAfterRun mounted{vol.device(), run.fillMountPoint()};
    EXPECT_EQ(run.result().outcome, FillResult::Outcome::Success) << run.result().reason.toStdString();
    EXPECT_TRUE(fillStarted);
    EXPECT_FALSE(QFileInfo::exists(run.fillFolder()));
    if (fs == "ntfs") {
        const std::optional<QVariantMap> info = WipeVolumes::getDisjInfo(diskTool(), vol.device());
        ASSERT_TRUE(info);
        EXPECT_EQ(info->value("VolumeName").toString().toStdString(), WipeRun::kNtfsVolumeName.toStdString());
    }

    ASSERT_TRUE(unmountWiped(vol.device(), mounted.mountPoint));
    mounted.mountPoint.clear();
    vol.unmount();
    EXPECT_EQ(countInImage(vol.image(), marker()), 0);
    EXPECT_EQ(fsckProblem(fs == "ntfs" ? QStringLiteral("vfat") : fs, vol.device()).toStdString(), "");
}

// ext4's inode records are metadata: no fill reaches them. Records of the old
// volume (their sizes and times known) must not survive in the new volume's
// inode tables, written or not yet used, nor in its journal.
TEST(WholeDriveExt4Proof, NoInodeRecordOfTheOldVolumeIsLeft)
{
    SKIP_WITHOUT_LOOP_VOLUMES();
    LoopVolume vol("ext4", 256, QStringLiteral("TVI%1").arg(::getpid() % 100000));
    ASSERT_TRUE(vol.ok()) << vol.error().toStdString();
    ASSERT_TRUE(disableDiscard(vol.device()));
    ASSERT_TRUE(vol.mount()) << vol.error().toStdString();

    // Each record: its size's low word, then its access time (bytes 4-11 of
    // an ext4 inode). Sparse sizes and a time in 2001 no new record has.
    constexpr quint32 kTime = 990'000'000u + 4321u;
    const quint32 base = 0x5A000000u + quint32(::getpid() % 0x10000) * 0x100u;
    std::vector<QByteArray> records;
    ASSERT_TRUE(QDir(vol.mountPoint()).mkpath("old"));
    for (quint32 i = 0; i < 40; ++i) {
        const QByteArray path = QFile::encodeName(vol.mountPoint() + QStringLiteral("/old/record%1").arg(i));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(base + i)), 0);
        const timespec times[2] = {{time_t(kTime), 0}, {time_t(kTime), 0}};
        ASSERT_EQ(::futimens(fd, times), 0);
        ::close(fd);
        QByteArray record(8, '\0');
        qToLittleEndian(base + i, record.data());
        qToLittleEndian(kTime, record.data() + 4);
        records.push_back(record);
    }
    // Unmounted, the journal is written home: the records are in the inode table.
    ASSERT_TRUE(vol.unmount());
    const auto recordsLeft = [&] {
        QFile image(vol.image());
        if (!image.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray raw = image.readAll();
        int left = 0;
        for (const QByteArray& r : records)
            left += raw.contains(r) ? 1 : 0;
        return left;
    };
    ASSERT_EQ(recordsLeft(), int(records.size())) << "the scan cannot see the old records";
    ASSERT_TRUE(vol.mount()) << vol.error().toStdString();

    VolumeObjPtr volume = volumeFor(vol.device());
    ASSERT_TRUE(volume);
    WipeRun run(volume, WipeRun::WholeDrive, 1);
    run.setDiskTool(diskTool());
    run.setSrmPath(srmPath());
    run.start();
    ASSERT_TRUE(runToEnd(run));
    MountedAfterRun mounted{vol.device(), run.fillMountPoint()};
    EXPECT_EQ(run.result().outcome, FillResult::Outcome::Success) << run.result().reason.toStdString();
    ASSERT_TRUE(unmountWiped(vol.device(), mounted.mountPoint));
    mounted.mountPoint.clear();
    vol.unmount();
    EXPECT_EQ(recordsLeft(), 0);
    EXPECT_EQ(fsckProblem("ext4", vol.device()).toStdString(), "");
}

TEST(WholeDriveWipe, ALabelHoldingTheEscapeCharactersTouchesNothingOutsideTheVolume)
{
    SKIP_WITHOUT_LOOP_VOLUMES();
    // Read back wrongly, the label's folder was cut at a NUL to that of a
    // plain folder beside it, whose files the wipe then erased.
    const QString plain = QStringLiteral("W%1").arg(::getpid() % 100000);
    const QString label = plain + QChar(0xFDD0) + QChar(0xFDDA) + QChar(0xFDEF);
    const QString beside = "/media/" + plain;
    ASSERT_FALSE(QFileInfo::exists(beside));
    ASSERT_TRUE(QDir().mkpath(beside + "/sub"));
    const std::shared_ptr<void> removeBeside(nullptr, [&beside](void*) { QDir(beside).removeRecursively(); });
    ASSERT_TRUE(writeMarkerFile(beside + "/note.txt", 4096));
    ASSERT_TRUE(writeMarkerFile(beside + "/sub/file", 4096));

    LoopVolume vol("ext4", 64, label);
    ASSERT_TRUE(vol.ok()) << vol.error().toStdString();
    ASSERT_TRUE(vol.mount()) << vol.error().toStdString();
    ASSERT_TRUE(writeMarkerFile(vol.mountPoint() + "/old.bin", 1 << 20));
    vol.unmount();
    ASSERT_EQ(diskTool().run({"mount", vol.device()}).exitCode, 0);

    VolumeObjPtr volume = volumeFor(vol.device());
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->volumeName, label);
    WipeRun run(volume, WipeRun::WholeDrive, 1);
    run.setDiskTool(diskTool());
    run.setSrmPath(srmPath());
    run.start();
    // Where the erase mounts it, also when the run stops short.
    MountedAfterRun mounted{vol.device(), "/media/" + label};
    ASSERT_TRUE(runToEnd(run));
    EXPECT_EQ(run.result().outcome, FillResult::Outcome::Success) << run.result().reason.toStdString();
    EXPECT_EQ(run.fillMountPoint(), "/media/" + label);
    for (const QString& file : {beside + "/note.txt", beside + "/sub/file"}) {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly) && f.readAll().startsWith(marker())) << file.toStdString() << " was erased";
    }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, WholeDriveProof, ::testing::Values("ext4", "vfat", "exfat", "ntfs"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
