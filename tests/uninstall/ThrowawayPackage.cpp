/*
 * Test helpers that install real, disposable Debian packages on the machine. The constructor
 * writes a control file, maintainer scripts and payload for each DebSpec, builds each into a .deb
 * with dpkg-deb, installs them all with one dpkg -i and confirms each is installed. Any failure is
 * recorded in m_error. The destructor neutralises each installed prerm script and purges every
 * package it built. available() reports whether the process is root and has dpkg-deb, dpkg and
 * apt-get. runPackageTool waits out package-database locks held by other runs.
 */
#include "ThrowawayPackage.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

// Runs a tool with stdout and stderr merged and returns its exit code, or -1 if it crashed. A
// failure whose output mentions "lock" is retried every second, up to 300 retries, so it waits
// about five minutes. Only the final attempt's text reaches output.
int runPackageTool(const QString& program, const QStringList& arguments, QString* output)
{
    for (int attempt = 0;; ++attempt) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, arguments);
        p.waitForFinished(-1);
        const QString text = QString::fromUtf8(p.readAll());
        const int code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        // Other checkouts on this machine may be installing packages too.
        if (code != 0 && text.contains("lock") && attempt < 300) {
            QThread::msleep(1000);
            continue;
        }
        if (output)
            *output = text;
        return code;
    }
}

bool ThrowawayPackages::available()
{
    return ::geteuid() == 0 && !QStandardPaths::findExecutable("dpkg-deb").isEmpty()
           && !QStandardPaths::findExecutable("dpkg").isEmpty() && !QStandardPaths::findExecutable("apt-get").isEmpty();
}

QString ThrowawayPackages::nameFor(const QString& tag)
{
    // The process id keeps names distinct across concurrent runs: tag "a" in process 4242 gives
    // "tv-unin-a-4242".
    return QString("tv-unin-%1-%2").arg(tag).arg(::getpid());
}

// Returns dpkg's status word, such as "installed", or an empty string when dpkg-query fails, for
// example for an unknown package.
QString packageState(const QString& name)
{
    QProcess p;
    p.start("dpkg-query", {"-W", "-f=${db:Status-Status}", "--", name});
    p.waitForFinished(-1);
    return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput().trimmed()) : QString();
}

bool ThrowawayPackages::installed(const QString& name)
{
    return packageState(name) == "installed";
}

ThrowawayPackages::ThrowawayPackages(const QList<DebSpec>& specs)
{
    QStringList debs;
    for (const DebSpec& spec : specs) {
        const QString root = "build/" + spec.name;
        QString control = QString("Package: %1\nVersion: 1.0-1\nArchitecture: all\nMaintainer: Tests <t@example.org>\n"
                                  "Priority: optional\nSection: misc\n")
                              .arg(spec.name);
        // A negative size leaves the Installed-Size field out.
        if (spec.installedSizeKiB >= 0)
            control += QString("Installed-Size: %1\n").arg(spec.installedSizeKiB);
        if (!spec.depends.isEmpty())
            control += "Depends: " + spec.depends.join(", ") + "\n";
        control += "Description: Uninstaller test package\n";
        m_tree.file(root + "/DEBIAN/control", control.toUtf8());
        if (!spec.prerm.isEmpty()) {
            // Maintainer scripts get mode 0755; dpkg-deb rejects scripts that are not executable.
            QFile::setPermissions(m_tree.file(root + "/DEBIAN/prerm", "#!/bin/sh\n" + spec.prerm + "\n"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                      | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                      | QFileDevice::ExeOther);
        }
        if (!spec.postrm.isEmpty())
            QFile::setPermissions(m_tree.file(root + "/DEBIAN/postrm", "#!/bin/sh\n" + spec.postrm + "\n"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                      | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                      | QFileDevice::ExeOther);
        if (!spec.conffiles.isEmpty())
            m_tree.file(root + "/DEBIAN/conffiles", (spec.conffiles.join('\n') + '\n').toUtf8());
        for (auto it = spec.files.begin(); it != spec.files.end(); ++it) {
            // Keys are absolute paths inside the package, appended to the build root. Paths listed
            // in programs also get execute bits.
            const QString path = m_tree.file(root + it.key(), it.value());
            if (spec.programs.contains(it.key()))
                QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                                | QFileDevice::ExeOther);
        }
        const QString deb = m_tree / (spec.name + ".deb");
        QString out;
        // --root-owner-group records root ownership in the archive, whoever runs the build. A
        // failure stops the constructor before anything is installed.
        if (runPackageTool("dpkg-deb", {"--root-owner-group", "--build", m_tree / root, deb}, &out) != 0) {
            m_error = "dpkg-deb: " + out;
            return;
        }
        debs << deb;
        m_names << spec.name;
    }
    QString out;
    // One dpkg -i for all packages lets Depends between them be satisfied in the same run.
    if (runPackageTool("dpkg", QStringList{"-i"} + debs, &out) != 0)
        m_error = "dpkg -i: " + out;
    // Only the first problem is kept in m_error; the installed check runs only when the install
    // reported no error.
    for (const QString& name : std::as_const(m_names))
        if (m_error.isEmpty() && !installed(name))
            m_error = name + " is not installed";
}

ThrowawayPackages::~ThrowawayPackages()
{
    // A removal script that refuses would keep the package for good.
    for (const QString& name : std::as_const(m_names)) {
        // Overwriting the installed prerm with "exit 0" keeps the purge below from being blocked
        // by the package's own script. --force-depends removes the packages even if others still
        // depend on them.
        QFile prerm("/var/lib/dpkg/info/" + name + ".prerm");
        if (prerm.exists() && prerm.open(QIODevice::WriteOnly | QIODevice::Truncate))
            prerm.write("#!/bin/sh\nexit 0\n");
    }
    if (!m_names.isEmpty())
        runPackageTool("dpkg", QStringList{"--purge", "--force-depends"} + m_names);
}
