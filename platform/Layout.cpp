/*
 * Finds the installed tree's folders from one prefix and keeps one process-wide Layout behind a
 * mutex. current() builds it from the running executable on first use unless setCurrent() stored
 * one first. Each folder getter appends a fixed suffix to the prefix, except that a /usr or
 * /usr/local prefix keeps its state and runtime folders in the system's own places.
 * seededStateFile() joins stateFile(), resource() and makePrivateFolder() to copy a packaged
 * template into the state folder on first use.
 */
#include "platform/Layout.h"

#include "platform/Log.h"
#include "platform/PrivateFolder.h"

#include <QCryptographicHash>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <mutex>

#include <unistd.h>

namespace platform {

namespace {
std::mutex g_mutex;
std::unique_ptr<Layout> g_current;
}  // namespace

// cleanPath drops a trailing slash, so "/usr/" compares equal to "/usr" in stateDir() and
// runtimeDir(), and each suffix joins with a single slash.
Layout::Layout(QString prefix) : m_prefix(QDir::cleanPath(prefix)) {}

Layout Layout::fromExecutable()
{
    // The link is resolved to the real binary, whose folder then decides the prefix.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    QDir dir = QFileInfo(exe).absoluteDir();
    // A tool in libexec climbs two levels: /opt/x/libexec/<folder>/tool gives /opt/x. Anything
    // else is taken as bin/<program>: /opt/x/bin/prog gives /opt/x.
    if (dir.dirName() == QLatin1String("tarnwick-vantoly")) {
        dir.cdUp();  // libexec
        dir.cdUp();  // prefix
    } else {
        dir.cdUp();  // bin -> prefix
    }
    return Layout(dir.absolutePath());
}

const Layout& Layout::current()
{
    // The returned reference lasts only until the next setCurrent(), which destroys the object it
    // refers to.
    std::lock_guard lock(g_mutex);
    if (!g_current)
        g_current = std::make_unique<Layout>(fromExecutable());
    return *g_current;
}

void Layout::setCurrent(const Layout& layout)
{
    std::lock_guard lock(g_mutex);
    g_current = std::make_unique<Layout>(layout);
}

QString Layout::binDir() const { return m_prefix + QStringLiteral("/bin"); }
QString Layout::libexecDir() const { return m_prefix + QStringLiteral("/libexec/tarnwick-vantoly"); }
QString Layout::shareDir() const { return m_prefix + QStringLiteral("/share/tarnwick-vantoly"); }

QString Layout::stateDir() const
{
    // An installed system keeps its state where FHS puts it; any other prefix
    // (the staged tree, a test's folder) keeps it inside the prefix.
    if (m_prefix == QLatin1String("/usr") || m_prefix == QLatin1String("/usr/local"))
        return QStringLiteral("/var/lib/tarnwick-vantoly");
    return m_prefix + QStringLiteral("/var/lib/tarnwick-vantoly");
}

QString Layout::runtimeDir() const
{
    if (m_prefix == QLatin1String("/usr") || m_prefix == QLatin1String("/usr/local"))
        return QStringLiteral("/run/tarnwick-vantoly");
    QString base;
    // Root uses /run itself; another user uses XDG_RUNTIME_DIR only when it is set and names a
    // folder, and the temporary directory otherwise.
    if (::geteuid() == 0)
        base = QStringLiteral("/run");
    else if (const QString own = qEnvironmentVariable("XDG_RUNTIME_DIR"); !own.isEmpty() && QFileInfo(own).isDir())
        base = own;
    else
        base = QDir::tempPath();
    // The first 16 hex digits of the prefix's SHA-1 give each prefix its own folder, so two trees
    // run by one user never share a lock or socket.
    const QByteArray hash = QCryptographicHash::hash(m_prefix.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return base + QStringLiteral("/tarnwick-vantoly-") + QString::fromLatin1(hash);
}

QString Layout::seededStateFile(const QString& name) const
{
    const QString path = stateFile(name);
    if (QFileInfo::exists(path))
        return path;
    const QString seed = resource(name);
    if (!QFileInfo::exists(seed))
        return QString();
    if (!makePrivateFolder(stateDir()) || !QFile::copy(seed, path)) {
        log(QStringLiteral("cannot seed %1 from %2").arg(path, seed));
        // Another process may have seeded the file meanwhile, so an existing path is still
        // returned after a failed copy.
        return QFileInfo::exists(path) ? path : QString();
    }
    // QFile::copy keeps the template's read-only mode from a packaged share/;
    // what the program keeps is its own user's alone.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

}  // namespace platform
