/*
 * Runs one wipe of the chosen volume. A step handed to platform::runInBackground reads the device
 * again with diskutil and checks that it still holds the chosen medium. In whole-drive mode it
 * also erases the device, to a FAT32 volume named "NEW" when it is NTFS and by reformat otherwise,
 * and it checks where the device is mounted. Its result comes back to eraseDone, which hands the
 * erased volume's root entries to a DoRemoveObj when there are any. startFill then runs a
 * FreeSpaceFill on its own QThread, which reports through a shared WorkerLink. Every path ends in
 * finish, which keeps only the first outcome.
 */
#include "WipeDisk/WipeRun.h"

#include "Comm/VolumeIdentity.h"
#include "WipeDisk/WipeVolumes.h"
#include "platform/Background.h"
#include "platform/Log.h"
#include "platform/MountTable.h"

#include <QDeadlineTimer>
#include <QSet>
#include <QTimer>

#include <mutex>

// Name of the FAT32 volume an NTFS volume is erased to; the erase is refused while another mounted
// device already carries it.
const QString WipeRun::kNtfsVolumeName = QStringLiteral("NEW");
// %1 is the device node; the same text is used when the medium check fails before the erase, after
// it and again before the fill.
const QString WipeRun::kOtherMediumText = QStringLiteral(
    "The disk at %1 is not the one you chose: another disk took its place. Nothing was wiped.");

namespace {

// Wait after the NTFS erase before eraseDone runs.
constexpr int kNtfsSettleMs = 2000;

// Carries the erase step's result back to the continuation. A non-empty failure ends the run, and
// erased can be true together with a failure, for instance when the device is not found after the
// erase.
struct EraseOutcome
{
    bool erased = false;
    // Set only on the NTFS erase; chooses the delayed continuation.
    bool ntfsRoad = false;
    QString failure;
    platform::MountEntry mount;
    QVariantMap info;
};

// Case-insensitive substring match, so "NTFS" and "ntfs" both count.
bool isNtfs(const QString& type)
{
    return type.contains(QLatin1String("ntfs"), Qt::CaseInsensitive);
}

// Another mounted device already carrying `name`.
QString otherDeviceNamed(const platform::DiskTool& tool, const QString& name, const QString& ownNode)
{
    // Each device source is asked once, even when it is mounted in several places.
    QSet<QString> asked;
    for (const platform::MountEntry& e : platform::readMountTable()) {
        if (!e.source.startsWith(QLatin1String("/dev/")) || e.source == ownNode || asked.contains(e.source))
            continue;
        asked.insert(e.source);
        const std::optional<QVariantMap> info = WipeVolumes::getDisjInfo(tool, e.source);
        // DeviceNode is compared too, so an entry whose info resolves to the run's own device is
        // not reported.
        if (info && info->value(QStringLiteral("VolumeName")).toString() == name &&
            info->value(QStringLiteral("DeviceNode")).toString() != ownNode)
            return e.source;
    }
    return QString();
}

// Checked in order: not started, timed out, then the error text. Status 1 with empty stderr gives
// "diskutil ended with status 1".
QString toolFailure(const platform::CommandResult& r)
{
    const QString text = QString::fromUtf8(r.errors).trimmed();
    if (!r.started)
        return QStringLiteral("diskutil could not be started");
    if (r.timedOut)
        return QStringLiteral("diskutil did not finish in time");
    return text.isEmpty() ? QStringLiteral("diskutil ended with status %1").arg(r.exitCode) : text;
}

}  // namespace

// The worker posts to its run only while the run is alive; a run that gave
// up waiting for its worker clears `owner` first.
struct WipeRun::WorkerLink
{
    std::mutex mutex;
    WipeRun* owner = nullptr;

    template <typename F>
    void post(F f)
    {
        // The lock is held while queuing, so the destructor's clearing of owner cannot interleave
        // with a post; once owner is null, posts are dropped.
        std::lock_guard lock(mutex);
        if (owner)
            QMetaObject::invokeMethod(owner, [o = owner, f = std::move(f)] { f(o); }, Qt::QueuedConnection);
    }
};

// Passes are clamped to at least 1, so 0 or a negative count gives one pass.
WipeRun::WipeRun(VolumeObjPtr volume, Mode mode, int passes, QObject* parent)
    : QObject(parent), m_volume(std::move(volume)), m_mode(mode), m_passes(std::max(passes, 1))
{
}

WipeRun::~WipeRun()
{
    // Waits up to 15000 ms. If the worker is still running, owner is cleared under the lock so the
    // worker's later posts go nowhere.
    if (!stopAndJoin(15000)) {
        platform::log(QStringLiteral("The fill of %1 did not stop in time").arg(m_volume ? m_volume->volumePath : QString()));
        if (m_link) {
            std::lock_guard lock(m_link->mutex);
            m_link->owner = nullptr;
        }
    }
}

bool WipeRun::isFilling() const
{
    // False during the erase and removal steps, before any fill thread exists.
    return m_worker && m_worker->isRunning();
}

void WipeRun::cancel()
{
    // Kept so that a fill created later by startFill starts already cancelled.
    m_cancelRequested = true;
    if (m_fill)
        m_fill->cancel();
}

bool WipeRun::stopAndJoin(int ms)
{
    // True at once when no fill thread was ever started.
    if (!m_worker)
        return true;
    if (m_fill)
        m_fill->cancel();
    return m_worker->wait(QDeadlineTimer(ms));
}

void WipeRun::start()
{
    const QString node = m_volume ? m_volume->volumePath : QString();
    if (node.isEmpty()) {
        finish(FillResult::Outcome::Failed, QStringLiteral("No volume was chosen"));
        return;
    }
    // The step gets copies only, so it reads nothing of this run.
    const platform::DiskTool tool = m_tool;
    const bool whole = m_mode == WholeDrive;
    const bool listedNtfs = isNtfs(m_volume->volumeType);
    // Snapshot of the chosen volume that diskutil's fresh info is checked against.
    const VolumeObj chosen = *m_volume;
    platform::runInBackground(
        this,
        [tool, node, whole, listedNtfs, chosen] {
            EraseOutcome out;
            std::optional<QVariantMap> info = WipeVolumes::getDisjInfo(tool, node);
            if (!info) {
                out.failure = QStringLiteral("%1 can no longer be found").arg(node);
                return out;
            }
            // A stick pulled and another plugged in gets the same node.
            if (!WipeVolumes::holdsMedium(*info, chosen)) {
                out.failure = kOtherMediumText.arg(node);
                return out;
            }
            // diskutil checks the medium again under its own lock, right before
            // it acts; a record without a sequence has nothing to compare.
            const QStringList expect = chosen.diskSequence != 0 ? expectedMediumArguments(chosen) : QStringList();
            if (whole) {
                if (WipeVolumes::isSystemVolume(*info)) {
                    out.failure = QStringLiteral("%1 is a system volume and cannot be wiped").arg(node);
                    return out;
                }
                platform::CommandResult erased;
                // What the device holds now decides the road, not what the list showed.
                if (listedNtfs || isNtfs(info->value(QStringLiteral("FilesystemName")).toString())) {
                    // The erased volume is named "NEW"; a second one of that name would be confusable.
                    const QString other = otherDeviceNamed(tool, kNtfsVolumeName, node);
                    if (!other.isEmpty()) {
                        out.failure = QStringLiteral("Another volume (%1) is already named \"%2\". Rename or eject it and try again.")
                                          .arg(other, kNtfsVolumeName);
                        return out;
                    }
                    erased = tool.run(expect + QStringList{QStringLiteral("eraseVolume"), QStringLiteral("MS-DOS FAT32"),
                                                           kNtfsVolumeName, node});
                    platform::log(QStringLiteral(" rename : %1 ").arg(node));
                    out.ntfsRoad = true;
                } else {
                    erased = tool.run(expect + QStringList{QStringLiteral("reformat"), node});
                }
                // The medium-changed status counts only from a process that started and finished
                // in time; otherwise it is reported as an ordinary erase failure.
                if (erased.exitCode == kDiskToolMediumChanged && !erased.timedOut && erased.started) {
                    out.failure = kOtherMediumText.arg(node);
                    return out;
                }
                if (!erased.ok()) {
                    out.failure = QStringLiteral("The volume could not be erased: %1").arg(toolFailure(erased));
                    return out;
                }
                out.erased = true;
                platform::log(QStringLiteral("format volume : %1").arg(node));
                // Found again by its device: the name may have changed, the mount point surely has.
                info = WipeVolumes::getDisjInfo(tool, node);
                if (!info) {
                    out.failure = QStringLiteral("%1 cannot be found after the erase").arg(node);
                    return out;
                }
                // sameFileSystem is false here because the erase has just changed the file system.
                if (!WipeVolumes::holdsMedium(*info, chosen, false)) {
                    out.failure = kOtherMediumText.arg(node);
                    return out;
                }
            }
            out.info = *info;
            // Acted on only where the device itself is mounted: a name that
            // read back as another, or a folder of that name, is not the volume.
            const QString mountPoint = info->value(QStringLiteral("MountPoint")).toString();
            const std::optional<platform::MountEntry> mount = platform::deviceMountAt(node, mountPoint);
            // Three cases: no mount point, a mount point where the device is not mounted, or the
            // device's own mount entry.
            if (mountPoint.isEmpty())
                out.failure = QStringLiteral("%1 is not mounted").arg(node);
            else if (!mount)
                out.failure = QStringLiteral("%1 is not mounted where diskutil says it is: nothing on it was touched").arg(node);
            else
                out.mount = *mount;
            return out;
        },
        [this](const EraseOutcome& out) {
            // Kept even when the step failed; it decides later whether startFill still compares
            // the file system.
            m_erased = out.erased;
            if (out.erased)
                emit erasedVolume();
            if (!out.failure.isEmpty()) {
                finish(FillResult::Outcome::Failed, out.failure);
                return;
            }
            if (!out.ntfsRoad) {
                eraseDone(out.mount, out.info);
                return;
            }
            // The fresh FAT volume is left a moment to settle (automounters,
            // desktop probes) before the fill writes to it.
            QTimer::singleShot(kNtfsSettleMs, this, [this, out] { eraseDone(out.mount, out.info); });
        });
}

void WipeRun::eraseDone(const platform::MountEntry& mount, const QVariantMap& info)
{
    const QString& mountPoint = mount.mountPoint;
    // Free space is taken from the info read after the erase, not from the list.
    m_volume->volumeFreeSizeNum = info.value(QStringLiteral("FreeSpace")).toLongLong();
    m_fillMountPoint = mountPoint;
    m_systemVolume = WipeVolumes::isSystemVolume(info);
    if (m_mode == WholeDrive) {
        // No value means the mount no longer carries the erased volume's name; an empty list goes
        // straight on to the fill.
        const std::optional<QStringList> entries = DoRemoveObj::rootEntries(mount, info.value(QStringLiteral("VolumeName")).toString());
        if (!entries) {
            finish(FillResult::Outcome::Failed,
                   QStringLiteral("%1 is no longer the erased volume: nothing on it was touched").arg(mountPoint));
            return;
        }
        if (!entries->isEmpty()) {
            // The remover reports back through the delegate call removeObjEnd.
            m_remover = std::make_unique<DoRemoveObj>(*entries, m_srmPath);
            m_remover->setDelegate(this);
            m_remover->start();
            return;
        }
    }
    startFill(mountPoint);
}

void WipeRun::removeObjEnd()
{
    // Ignores a report when no removal was started.
    if (!m_remover)
        return;
    const QStringList failed = m_remover->failedPaths();
    // Any path that could not be removed fails the whole run; the message gives the count and the
    // first path.
    if (!failed.isEmpty()) {
        finish(FillResult::Outcome::Failed,
               QStringLiteral("%1 items on the erased volume could not be removed, among them %2")
                   .arg(failed.size())
                   .arg(failed.first()));
        return;
    }
    startFill(m_fillMountPoint);
}

void WipeRun::startFill(const QString& mountPoint)
{
    m_fillMountPoint = mountPoint;
    // Shared so the worker's copy keeps the fill alive while the thread still runs.
    m_fill = std::make_shared<FreeSpaceFill>(m_volume->volumePath, mountPoint, m_passes);
    m_fill->setSystemVolume(m_systemVolume);
    // Honours a cancel that arrived during the erase or the removal.
    if (m_cancelRequested)
        m_fill->cancel();
    // A new link for each fill, with owner set before the thread starts.
    auto link = std::make_shared<WorkerLink>();
    link->owner = this;
    m_link = link;
    emit fillStarted();

    std::shared_ptr<FreeSpaceFill> fill = m_fill;
    const platform::DiskTool tool = m_tool;
    const VolumeObj chosen = *m_volume;
    // After an erase the file system differs from the listed one, so only the device and medium
    // are compared.
    const bool sameFileSystem = !m_erased;
    QThread* worker = QThread::create([fill, link, tool, chosen, sameFileSystem] {
        // Asked again right before the first write: the removal before it
        // may have taken a while, and the medium may have been swapped.
        const std::optional<QVariantMap> info = WipeVolumes::getDisjInfo(tool, chosen.volumePath);
        if (!info || !WipeVolumes::holdsMedium(*info, chosen, sameFileSystem)) {
            const QString why = info ? kOtherMediumText.arg(chosen.volumePath)
                                     : QStringLiteral("%1 can no longer be found").arg(chosen.volumePath);
            link->post([why](WipeRun* owner) { owner->finish(FillResult::Outcome::Failed, why); });
            return;
        }
        FreeSpaceFill::Callbacks callbacks;
        callbacks.progress = [link](float value, int pass, int passes) {
            link->post([value, pass, passes](WipeRun* owner) { emit owner->progressed(value, pass, passes); });
        };
        callbacks.passEnded = [link](int pass, int passes) {
            link->post([pass, passes](WipeRun* owner) { emit owner->passEnded(pass, passes); });
        };
        // Blocks on the worker thread; the callbacks queue progress and pass ends to the owner's
        // thread.
        const FillResult result = fill->run(callbacks);
        link->post([result](WipeRun* owner) {
            // The counts are copied into m_result on the owner's thread before finish records the
            // outcome.
            owner->m_result.written = result.written;
            owner->m_result.unreached = result.unreached;
            owner->finish(result.outcome, result.reason);
        });
    });
    // The thread object deletes itself once its function returns.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    m_worker = worker;
    worker->start();
}

void WipeRun::finish(FillResult::Outcome outcome, const QString& reason)
{
    // Only the first call counts; a later report, such as the worker's after an earlier failure,
    // is ignored.
    if (m_ended)
        return;
    m_ended = true;
    m_result.outcome = outcome;
    m_result.reason = reason;
    if (outcome == FillResult::Outcome::Failed)
        platform::log(QStringLiteral("Wiping %1 failed: %2").arg(m_volume ? m_volume->volumePath : QString(), reason));
    // Emitted exactly once per run.
    emit finished();
}
