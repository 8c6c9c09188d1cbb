/*
 * Finds and stops a user's browser processes by reading the Linux /proc tree. readProcess turns
 * one process's status file and exe link into a ProcessInfo, which matches compares with names
 * from processNamesFor. find keeps the matching processes whose parent does not match. close holds
 * a pidfd for each and checks it again. With the user's file-system rights it waits for each
 * Firefox's session file to settle, then sends SIGTERM through the pidfds and polls them until
 * they exit or time runs out.
 */
#include "inter/RunningBrowsers.h"

#include "platform/FileSystemUser.h"
#include "platform/Log.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

namespace {

struct ProcessInfo
{
    pid_t pid = 0;
    pid_t parent = 0;
    uid_t realUid = 0;
    QString command;  // the kernel's command name, at most 15 characters
    QString exe;      // the executable's file name; empty for kernel threads
    bool zombie = false;
};

// Gives nothing when the status file cannot be opened or has no readable Uid line; the first id on
// that line is the real uid. An unreadable exe link leaves exe empty.
std::optional<ProcessInfo> readProcess(const QString& procRoot, pid_t pid)
{
    QFile status(QStringLiteral("%1/%2/status").arg(procRoot).arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    ProcessInfo info;
    info.pid = pid;
    bool haveUid = false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("Name:"))
            info.command = QString::fromUtf8(line.mid(5).trimmed());
        else if (line.startsWith("State:"))
            info.zombie = line.mid(6).trimmed().startsWith('Z');
        else if (line.startsWith("PPid:"))
            info.parent = pid_t(line.mid(5).trimmed().toLong());
        else if (line.startsWith("Uid:")) {
            const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
            info.realUid = uid_t(ids.value(0).toULong(&haveUid));
        }
    }
    if (!haveUid)
        return std::nullopt;
    QString exe = QFile::symLinkTarget(QStringLiteral("%1/%2/exe").arg(procRoot).arg(pid));
    // The kernel appends " (deleted)" to the link of an executable gone from disk; cutting its 10
    // characters keeps the file name matchable.
    if (exe.endsWith(QLatin1String(" (deleted)")))
        exe.chop(10);
    info.exe = QFileInfo(exe).fileName();
    return info;
}

// Empty names never match. A name is cut to 15 characters for the command, so google-chrome-stable
// is compared as google-chrome-s, but whole for the exe's file name.
bool matches(const ProcessInfo& p, const QStringList& names)
{
    for (const QString& name : names) {
        if (name.isEmpty())
            continue;
        // The command name is cut to 15 characters by the kernel.
        if (p.command == name.left(15) || p.exe == name)
            return true;
    }
    return false;
}

// Wrappers over the pidfd system calls, returning -1 with errno on failure; a pidfd turns readable
// once its process exits.
int pidfdOpen(pid_t pid) { return int(::syscall(SYS_pidfd_open, pid, 0)); }
int pidfdSignal(int fd, int sig) { return int(::syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0)); }

}  // namespace

namespace RunningBrowsers {

// browserKey wins over name when set. Known names are chosen by substring, and the entry's program
// is added once.
QStringList processNamesFor(const BrowerObj& browser)
{
    QStringList names;
    const QString& n = browser.browserKey.isEmpty() ? browser.name : browser.browserKey;
    if (n.contains(QLatin1String("Google Chrome")))
        names << "chrome" << "google-chrome" << "google-chrome-stable" << "google-chrome-beta"
              << "google-chrome-unstable";
    if (n.contains(QLatin1String("Firefox")))
        names << "firefox" << "firefox-esr" << "firefox-bin";
    if (n.contains(QLatin1String("Opera")))
        names << "opera" << "opera-stable";
    const QString program = QFileInfo(browser.execProgram).fileName();
    // A launcher such as "env" or "flatpak" would match far too much.
    if (!program.isEmpty() && program != QLatin1String("env") && program != QLatin1String("flatpak")
        && !names.contains(program))
        names << program;
    return names;
}

// The first pass collects every live matching process of uid by pid. The second keeps those whose
// parent is outside that set, so firefox 100 with children 101 and 102 gives [100]. The result is
// sorted.
QList<pid_t> find(uid_t uid, const QStringList& names, const QString& procRoot)
{
    QHash<pid_t, ProcessInfo> mine;
    const QStringList entries = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool ok = false;
        const pid_t pid = pid_t(entry.toLong(&ok));
        if (!ok || pid <= 0)
            continue;
        const auto info = readProcess(procRoot, pid);
        // A browser that has exited but not been collected runs no more.
        if (info && !info->zombie && info->realUid == uid && matches(*info, names))
            mine.insert(pid, *info);
    }
    QList<pid_t> main;
    for (const ProcessInfo& p : std::as_const(mine))
        if (!mine.contains(p.parent))
            main << p.pid;
    std::sort(main.begin(), main.end());
    return main;
}

// The same test as one entry of find, without the parent check: a helper's pid passes too.
bool isRunning(pid_t pid, uid_t uid, const QStringList& names, const QString& procRoot)
{
    const auto info = readProcess(procRoot, pid);
    return info && !info->zombie && info->realUid == uid && matches(*info, names);
}

QList<pid_t> close(const QList<pid_t>& pids, uid_t uid, const QStringList& names, int timeoutMs, QList<pid_t>* savedFirst,
                   const QList<pid_t>& sessionGoes)
{
    struct Handle
    {
        pid_t pid;
        int fd;
    };
    std::vector<Handle> waiting;
    for (pid_t pid : pids) {
        const int fd = pidfdOpen(pid);
        if (fd < 0)
            continue;  // already gone
        // Checked after the handle is held: from here on the number cannot
        // pass to another process.
        const auto info = readProcess(QStringLiteral("/proc"), pid);
        if (!info || info->realUid != uid || !matches(*info, names)) {
            ::close(fd);
            continue;
        }
        waiting.push_back({pid, fd});
    }

    // Each Firefox's open windows and tabs are on disk before it is ended.
    QList<SessionWait> sessions;
    // Sessions are waited for before any SIGTERM, while each Firefox still runs; pids in
    // sessionGoes get no wait.
    for (const Handle& h : waiting) {
        if (sessionGoes.contains(h.pid))
            continue;
        const auto info = readProcess(QStringLiteral("/proc"), h.pid);
        if (!info || !(info->command.startsWith(QLatin1String("firefox")) || info->exe.startsWith(QLatin1String("firefox"))))
            continue;
        const QString profile = firefoxProfileOf(h.pid);
        if (profile.isEmpty())
            continue;
        const int fd = h.fd;
        // A zero-timeout poll of the pidfd tells whether the process has exited, ending its wait
        // early. The fd stays open until the exit loop below closes it.
        sessions.append({profile, [fd] {
                             pollfd p{fd, POLLIN, 0};
                             return ::poll(&p, 1, 0) > 0;
                         }});
        if (savedFirst)
            savedFirst->append(h.pid);
    }
    if (!sessions.isEmpty()) {
        // The group comes from the passwd entry, or gid_t(-1) without one. If taking the user's
        // rights fails, no session is waited for and the signals go at once.
        const passwd* pw = ::getpwuid(uid);
        platform::FileSystemUser as(uid, pw ? pw->pw_gid : gid_t(-1));
        if (as.ok())
            waitForFirefoxSessions(sessions, QDateTime::currentMSecsSinceEpoch());
    }
    for (const Handle& h : waiting)
        if (pidfdSignal(h.fd, SIGTERM) != 0 && errno != ESRCH)
            platform::log(QStringLiteral("cannot ask process %1 to quit: %2").arg(h.pid).arg(qt_error_string(errno)));

    QElapsedTimer clock;
    clock.start();
    while (!waiting.empty()) {
        std::vector<pollfd> fds;
        for (const Handle& h : waiting)
            fds.push_back({h.fd, POLLIN, 0});
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            break;
        // Each round polls the remaining handles with the time left. Handles that report are
        // closed and dropped. EINTR just starts another round, and any other poll error ends the
        // wait with the rest reported as running.
        const int n = ::poll(fds.data(), nfds_t(fds.size()), int(left));
        if (n < 0 && errno != EINTR)
            break;
        std::vector<Handle> still;
        for (size_t i = 0; i < waiting.size(); ++i) {
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
                ::close(waiting[i].fd);
            else
                still.push_back(waiting[i]);
        }
        waiting.swap(still);
    }
    QList<pid_t> running;
    for (const Handle& h : waiting) {
        running << h.pid;
        ::close(h.fd);
        platform::log(QStringLiteral("process %1 did not quit in time").arg(h.pid));
    }
    return running;
}

// Returns the folder of the first open descriptor whose link ends in /.parentlock; an unreadable
// fd folder lists nothing and gives an empty string.
QString firefoxProfileOf(pid_t pid, const QString& procRoot)
{
    const QString fds = QStringLiteral("%1/%2/fd").arg(procRoot).arg(pid);
    for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        const QString target = QFile::symLinkTarget(fds + '/' + fd);
        if (target.endsWith(QLatin1String("/.parentlock")))
            return QFileInfo(target).path();
    }
    return {};
}

// Starts at 15000 ms, and a later matching line replaces an earlier one; only the first 4 MiB (4
// << 20) of each file is read.
int firefoxSessionInterval(const QString& profile)
{
    int interval = 15000;
    // user.js is read after prefs.js, and wins.
    for (const char* name : {"prefs.js", "user.js"}) {
        QFile file(QDir(profile).filePath(QString::fromLatin1(name)));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.read(4 << 20).split('\n')) {
            const QByteArray t = line.trimmed();
            if (!t.startsWith("user_pref(\"browser.sessionstore.interval\","))
                continue;
            bool ok = false;
            // The text after the first comma, with ) and ; blanked:
            // user_pref("browser.sessionstore.interval", 30000); gives 30000, and a non-integer
            // keeps the previous value.
            const int value = t.mid(t.indexOf(',') + 1).replace(')', ' ').replace(';', ' ').trimmed().toInt(&ok);
            if (ok)
                interval = value;
        }
    }
    // A value out of reason is not waited for.
    return std::clamp(interval, 1000, 60000);
}

void waitForFirefoxSessions(const QList<SessionWait>& profiles, qint64 sinceMs)
{
    struct Waiting
    {
        QString file;
        std::function<bool()> ended;
        qint64 interval;
        qint64 mtime = 0;
        qint64 size = -1;
        // The last change seen: the request to close, or a write after it.
        qint64 lastChange = 0;
    };
    std::vector<Waiting> waiting;
    for (const SessionWait& p : profiles) {
        if (p.profile.isEmpty())
            continue;
        waiting.push_back({QDir(p.profile).filePath(QStringLiteral("sessionstore-backups/recovery.jsonlz4")), p.ended,
                           firefoxSessionInterval(p.profile)});
    }
    // A page that keeps changing keeps Firefox writing: not waited for forever.
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    while (!waiting.empty()) {
        std::vector<Waiting> still;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // w is a copy; its updated fields go on only through still.
        for (Waiting w : waiting) {
            struct stat st{};
            const bool seen = ::stat(QFile::encodeName(w.file).constData(), &st) == 0;
            const qint64 mtime = seen ? qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000 : 0;
            const qint64 size = seen ? qint64(st.st_size) : -1;
            // On the first look the last change is the later of the close request and the file's
            // mtime, so a write after sinceMs counts.
            if (w.lastChange == 0)
                w.lastChange = std::max(sinceMs, mtime);
            // Later changes of mtime or size move lastChange to now; the first look only records
            // them, 0 and -1 marking nothing seen yet.
            if (mtime != w.mtime || size != w.size) {
                if (w.mtime != 0 || w.size != -1)
                    w.lastChange = now;
                w.mtime = mtime;
                w.size = size;
            }
            // What changed before a write reaches the file with the next
            // one, at most an interval later: a whole interval with no write
            // means nothing is left to write. Time is given for the write.
            const bool settled = now - w.lastChange >= w.interval + 3000;
            if (settled)
                platform::log(QStringLiteral("Firefox's session is written in %1").arg(w.file));
            else if (now - start >= 4 * w.interval + 3000)
                platform::log(QStringLiteral("Firefox's session in %1 kept changing").arg(w.file));
            else if (!(w.ended && w.ended()))
                still.push_back(w);
        }
        waiting.swap(still);
        if (!waiting.empty())
            ::usleep(100 * 1000);
    }
}

}  // namespace RunningBrowsers
