#pragma once
#include "inter/BrowerObj.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <functional>

// Finding and closing the user's running browsers. Only processes whose real
// uid is the user's are ever looked at, and only a browser's main process
// (one whose parent is not the same browser) is asked to quit: it takes its
// helpers with it.
namespace RunningBrowsers {

// The command names a browser runs under: its own known names and the
// program its desktop entry starts.
QStringList processNamesFor(const BrowerObj& browser);

// The main processes in `procRoot` of `uid` whose command name or
// executable's name is one of `names`.
QList<pid_t> find(uid_t uid, const QStringList& names, const QString& procRoot = QStringLiteral("/proc"));

// Whether `pid` is a live process in `procRoot` of `uid` whose command name
// or executable's name is one of `names`.
bool isRunning(pid_t pid, uid_t uid, const QStringList& names, const QString& procRoot = QStringLiteral("/proc"));

// Asks each of `pids` to quit (SIGTERM through a process handle, so a number
// reused by another process is never signalled) and waits up to `timeoutMs`
// for them to exit. A process that is no longer the user's browser is left
// alone. A Firefox is signalled only once its session is on disk (below),
// unless it is one of `sessionGoes` (its session is about to be cleaned);
// those waited for are listed in `savedFirst`. Returns those still running.
QList<pid_t> close(const QList<pid_t>& pids, uid_t uid, const QStringList& names, int timeoutMs,
                   QList<pid_t>* savedFirst = nullptr, const QList<pid_t>& sessionGoes = {});

// The profile folder a running Firefox holds locked (through its open
// `.parentlock`); empty when none is seen.
QString firefoxProfileOf(pid_t pid, const QString& procRoot = QStringLiteral("/proc"));

// Firefox has no way to be asked to quit from outside but its own windows,
// and a termination signal ends it without writing its session. It writes
// its open windows and tabs to `sessionstore-backups/recovery.jsonlz4` at
// most `intervalMs` after they change, and its next start restores them
// from there. Waits until a whole interval (and time for a write) has passed
// since the request to close at `since` or since its last write, so nothing
// changed is left unwritten; or until `ended` says its browser is gone; or,
// for pages that never stop changing, four intervals. Run with the user's
// file-system rights.
struct SessionWait
{
    QString profile;
    std::function<bool()> ended;
};
void waitForFirefoxSessions(const QList<SessionWait>& profiles, qint64 sinceMs);
// The interval of `profile`'s own settings, or Firefox's default.
int firefoxSessionInterval(const QString& profile);

}  // namespace RunningBrowsers
