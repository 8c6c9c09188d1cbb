/*
 * Supports the journal tests: one probe asks the kernel, through a dry-run checkpoint ioctl on the
 * mount point, whether the ext4 journal can be written home and zeroed, and two readers run
 * debugfs on an unmounted device for the journal's raw blocks and its transaction log.
 */
#include "JournalProbe.h"

#include "LoopVolume.h"
#include "platform/Ext4Journal.h"

#include <QFile>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

QString journalClearingUnavailable(const QString& mountPoint)
{
    const int fd = ::open(QFile::encodeName(mountPoint).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("cannot open ") + mountPoint;
    // The dry run checks the call and its flags and does nothing.
    constexpr uint32_t kDryRun = 0x4;
    uint32_t flags = platform::ext4journal::kZeroOut | kDryRun;
    // errno is captured before close() so the close cannot overwrite it; zero means the kernel
    // accepted the call with these flags.
    const int err = ::ioctl(fd, platform::ext4journal::kCheckpoint, &flags) == 0 ? 0 : errno;
    ::close(fd);
    if (err == 0)
        return {};
    return QStringLiteral("the kernel does not let the ext4 journal be written home and zeroed (%1)")
        .arg(QString::fromLocal8Bit(std::strerror(err)));
}

QByteArray journalBlocks(const QString& device)
{
    QByteArray out;
    // A nonzero debugfs exit returns an empty array instead of whatever output was gathered.
    return LoopVolume::run(QStringLiteral("debugfs"), {QStringLiteral("-R"), QStringLiteral("cat <8>"), device},
                           &out) == 0
               ? out
               : QByteArray();
}

QByteArray journalLog(const QString& device)
{
    QByteArray out;
    return LoopVolume::run(QStringLiteral("debugfs"), {QStringLiteral("-R"), QStringLiteral("logdump -a"), device},
                           &out) == 0
               ? out
               : QByteArray();
}
