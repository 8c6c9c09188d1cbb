#include "RunScript.h"

#include "platform/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QElapsedTimer>
#include <QThread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace {

constexpr int32_t kNotStarted = RunScript::kNotStarted;
constexpr int32_t kNoProgram = RunScript::kNoProgram;
// pkexec's statuses: the request was dismissed, or not authorised.
constexpr int kDismissed = 126;
constexpr int kNotAuthorised = 127;
// Without an agent pkexec gives up at once; a password that was asked for
// and refused takes the authentication's own delay first.
constexpr qint64 kAtOnceMs = 1500;

QByteArray commandNameOf(pid_t pid)
{
    // comm stays readable after pkexec (set-uid) has changed credentials,
    // unlike /proc/<pid>/exe.
    QFile f(QStringLiteral("/proc/%1/comm").arg(pid));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

}  // namespace

QString RunScript::loaderFlag()
{
    return QStringLiteral("en") + QStringLiteral("*loaderflag*");
}

QString RunScript::pkexecPath()
{
    const QString fixed = QStringLiteral("/usr/bin/pkexec");
    if (QFileInfo(fixed).isExecutable())
        return fixed;
    return QStandardPaths::findExecutable(QStringLiteral("pkexec"));
}

int32_t RunScript::RunTool(const QString& path, QString* said)
{
    const bool asRoot = ::geteuid() == 0;
    return RunTool(path, asRoot, [asRoot, said](const QString& program, const QStringList& arguments) {
        return asRoot ? runWatched(program, arguments, said) : runPrivileged(program, arguments, said);
    });
}

int32_t RunScript::RunTool(const QString& path, bool asRoot, const Runner& runner)
{
    const QFileInfo program(path);
    if (!program.isAbsolute() || !program.isFile() || !program.isExecutable()) {
        platform::log(QStringLiteral("main program %1 missing or not executable").arg(path));
        return kNoProgram;
    }
    if (asRoot)
        return runner(path, {loaderFlag()});

    const QString pkexec = pkexecPath();
    if (pkexec.isEmpty()) {
        platform::log(QStringLiteral("pkexec not found: cannot start %1 as root").arg(path));
        return kNotStarted;
    }
    // The program itself, not a wrapper: the shipped policy names it, and its
    // allow_gui keeps DISPLAY and XAUTHORITY, which is all a window needs.
    const QStringList args{path, loaderFlag()};
    const int32_t status = runner(pkexec, args);
    if (status != 0)
        platform::log(QStringLiteral("%1 not started as root: status %2").arg(path).arg(status));
    return status;
}

namespace {

// The child's standard error, read as it comes and passed on to ours, so a
// terminal shows what it always did, while the start is judged by it too.
class ErrorPipe
{
public:
    ErrorPipe()
    {
        if (::pipe2(m_fds, O_CLOEXEC) != 0)
            m_fds[0] = m_fds[1] = -1;
        else
            ::fcntl(m_fds[0], F_SETFL, O_NONBLOCK);
    }
    ~ErrorPipe()
    {
        for (int fd : m_fds)
            if (fd >= 0)
                ::close(fd);
    }
    bool ok() const { return m_fds[0] >= 0; }
    int writeEnd() const { return m_fds[1]; }
    void closeWriteEnd()
    {
        if (m_fds[1] >= 0)
            ::close(m_fds[1]);
        m_fds[1] = -1;
    }
    void drain()
    {
        char buffer[4096];
        ssize_t n;
        while (m_fds[0] >= 0 && (n = ::read(m_fds[0], buffer, sizeof buffer)) > 0) {
            (void)!::write(STDERR_FILENO, buffer, size_t(n));
            // The last few lines are all a sentence ever needs.
            m_text.append(buffer, n);
            if (m_text.size() > 8192)
                m_text.remove(0, m_text.size() - 8192);
        }
    }
    QString text() const { return QString::fromUtf8(m_text); }

private:
    int m_fds[2] = {-1, -1};
    QByteArray m_text;
};

pid_t spawnWithErrorPipe(const QString& program, const QStringList& arguments, ErrorPipe& pipe)
{
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(program));
    for (const QString& a : arguments)
        storage.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (pipe.ok())
        posix_spawn_file_actions_adddup2(&actions, pipe.writeEnd(), STDERR_FILENO);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    pipe.closeWriteEnd();
    return rc == 0 ? pid : -1;
}

// The sentence the main program said when it is open elsewhere, if it did.
QString openElsewhereLine(const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        if (it->startsWith(QLatin1String("Tarnwick Vantoly is already open for ")))
            return it->trimmed();
    return QString();
}

// A program's end before its window, judged: open elsewhere, or ended early.
int32_t judgeEarlyEnd(int status, const QString& said, QString* out)
{
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return 0;
    if (WIFEXITED(status) && WEXITSTATUS(status) == RunScript::kOpenElsewhereExit) {
        if (const QString line = openElsewhereLine(said); !line.isEmpty()) {
            if (out)
                *out = line;
            return RunScript::kOpenElsewhere;
        }
    }
    return RunScript::kEndedEarly;
}

// Watches a started program for an early end: one that cannot open its
// window (no display, a missing library) ends at once with a failure, and
// this too is said rather than nothing happening.
int32_t watchEarlyEnd(pid_t pid, ErrorPipe& pipe, QString* said)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < RunScript::kEarlyEndMs) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        pipe.drain();
        if (done == pid)
            return judgeEarlyEnd(status, pipe.text(), said);
        if (done < 0)
            return 0;
        QThread::msleep(50);
    }
    return 0;
}

// What pkexec said when it gave up, where it names a cause other than a
// refusal: that line, cut to a clause. A refusal ("Not authorized", a
// dismissed request) names none, whatever the password helper said before it.
QString pkexecCause(const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines)
        if (line.contains(QLatin1String("Not authorized")) || line.contains(QLatin1String("dismissed")))
            return QString();
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1String("====")) || line.startsWith(QLatin1String("polkit-agent-helper")))
            continue;
        QString clause;
        for (const QChar c : line.left(200))
            clause += c.isPrint() ? c : QLatin1Char(' ');
        while (clause.endsWith(QLatin1Char('.')))
            clause.chop(1);
        return clause.replace(QStringLiteral(". "), QStringLiteral("; "));
    }
    return QString();
}

}  // namespace

int32_t RunScript::runWatched(const QString& program, const QStringList& arguments, QString* said)
{
    ErrorPipe pipe;
    const pid_t pid = spawnWithErrorPipe(program, arguments, pipe);
    if (pid < 0)
        return kNotStarted;
    return watchEarlyEnd(pid, pipe, said);
}

int32_t RunScript::runPrivileged(const QString& program, const QStringList& arguments, QString* said)
{
    // Right after the spawn the child may still carry our own name: the
    // kernel names it only late in the exec.
    const QByteArray ownName = commandNameOf(::getpid());
    ErrorPipe pipe;
    const pid_t pid = spawnWithErrorPipe(program, arguments, pipe);
    if (pid < 0)
        return kNotStarted;

    // posix_spawn returns once pkexec runs; it asks for the password, then
    // replaces itself with the program. A changed command name means it did.
    QElapsedTimer clock;
    clock.start();
    const QByteArray pkexecName = QFileInfo(program).fileName().toLocal8Bit().left(15);
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        pipe.drain();
        if (done == pid) {
            // Killed by a signal: pkexec itself is not (it ends with a
            // status), so the program it became died before its window.
            if (!WIFEXITED(status))
                return kEndedEarly;
            const int code = WEXITSTATUS(status);
            if (code == kDismissed || code == kNotAuthorised) {
                // No agent registered and no terminal for pkexec's own.
                if (const QString text = pipe.text(); text.contains(QLatin1String("textual authentication agent")) ||
                                                      text.contains(QLatin1String("No authentication agent")))
                    return kNoAgent;
                if (const QString cause = pkexecCause(pipe.text()); !cause.isEmpty()) {
                    if (said)
                        *said = cause;
                    return kPkexecFailed;
                }
                // With no terminal pkexec has no agent of its own to fall back on.
                if (code == kNotAuthorised && clock.elapsed() < kAtOnceMs && !::isatty(STDIN_FILENO))
                    return kNoAgent;
                return code;
            }
            // Any other status is the program's own, which ran and ended at once.
            return judgeEarlyEnd(status, pipe.text(), said);
        }
        if (done < 0)
            return kNotStarted;
        const QByteArray name = commandNameOf(pid);
        if (!name.isEmpty() && name != pkexecName && name != ownName)
            break;
        QThread::msleep(50);
    }
    return watchEarlyEnd(pid, pipe, said);
}

QString RunScript::failureSentence(int32_t status, const QString& said)
{
    switch (status) {
    case 0:
        return QString();
    case kDismissed:
    case kNotAuthorised:
        return QStringLiteral("Administrator rights were not given, so Tarnwick Vantoly did not start.");
    case kNoAgent:
        return QStringLiteral("No authentication agent is running: start your desktop's authentication agent, or run "
                              "brisklaunch from a terminal, so that Tarnwick Vantoly can ask for administrator rights.");
    case kNoProgram:
        return QStringLiteral("The main program of Tarnwick Vantoly is missing, so it did not start; install the "
                              "package again.");
    case kEndedEarly:
        return QStringLiteral("Tarnwick Vantoly ended before its window opened; run brisklaunch in a terminal to see why.");
    case kPkexecFailed:
        if (!said.isEmpty())
            return QStringLiteral("pkexec could not ask for administrator rights (it said: %1), so Tarnwick Vantoly did "
                                  "not start.")
                .arg(said);
        return QStringLiteral("pkexec could not ask for administrator rights, so Tarnwick Vantoly did not start.");
    case kOpenElsewhere:
        if (!said.isEmpty())
            return said;
        return QStringLiteral("Tarnwick Vantoly is already open for another user or on another display, so it was "
                              "not opened again here.");
    default:
        return QStringLiteral("pkexec could not be run, so Tarnwick Vantoly did not start.");
    }
}
