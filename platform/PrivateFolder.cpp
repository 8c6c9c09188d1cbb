/*
 * Makes and checks folders that only the effective user may use, working through opened
 * descriptors rather than paths once a folder is open. openOwnFolder() opens a path as a directory
 * without following a final link and keeps the descriptor only when the effective user owns it.
 * makePrivateFolder() and keepPrivate() both start from it and change modes with fchmod on
 * descriptors.
 */
#include "platform/PrivateFolder.h"

#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

int openOwnFolder(const QString& path)
{
    // O_NOFOLLOW refuses a link in the last component and O_DIRECTORY anything that is not a
    // folder; the earlier components may still be links.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st{};
    // The owner is judged on what was opened, so a folder another user made at that path is
    // refused.
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

bool makePrivateFolder(const QString& path)
{
    const QString parent = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(parent))
        QDir().mkpath(parent);
    // EEXIST is accepted so that an existing entry is judged below; a plain file there fails
    // openOwnFolder().
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) {
        log(QStringLiteral("cannot make %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    const int fd = openOwnFolder(path);
    if (fd < 0) {
        log(QStringLiteral("%1 is not a folder of this user's own; not used").arg(path));
        return false;
    }
    struct stat st{};
    // The mask includes the setuid, setgid and sticky bits, so 0755 or 2700 is set to 0700, and an
    // fchmod that fails makes the result false.
    const bool ok = ::fstat(fd, &st) == 0 && ((st.st_mode & 07777) == 0700 || ::fchmod(fd, 0700) == 0);
    ::close(fd);
    return ok;
}

int keepPrivate(const QString& folder)
{
    const int fd = openOwnFolder(folder);
    if (fd < 0)
        return -1;
    int changed = 0;
    struct stat st{};
    if (::fstat(fd, &st) == 0 && (st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) == 0)
        ++changed;
    // closedir() closes the descriptor that fdopendir() was given, while fd is still needed for
    // openat(), hence the copy.
    const int listFd = ::dup(fd);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        ::close(fd);
        return changed;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        // Opened without following a link, then judged by what was opened.
        const int file = ::openat(fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (file < 0)
            continue;
        struct stat fs{};
        // Group and other bits are cleared and the owner's kept: 0644 becomes 0600, 0755 becomes
        // 0700, and 0600 is left alone and not counted.
        if (::fstat(file, &fs) == 0 && S_ISREG(fs.st_mode) && fs.st_uid == ::geteuid() && (fs.st_mode & 077) &&
            ::fchmod(file, fs.st_mode & 0700) == 0)
            ++changed;
        ::close(file);
    }
    ::closedir(dir);
    ::close(fd);
    return changed;
}

}  // namespace platform
