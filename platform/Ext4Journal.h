#pragma once
// The ext4 journal's write-back and erasure, for srm (no Qt) and the fill:
// header-only and plain POSIX so both can use it.
//
// On ext4 a change to a folder or an inode table first lands in the journal;
// its home block is written only later, and never once the block has been
// freed. So a folder's block freed soon after its names were removed keeps
// the names as they were, and the journal keeps copies of the blocks as they
// were, names, sizes and times included (and with inline_data the content of
// small files), until it wraps round.
#include <cerrno>
#include <cstdint>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>

namespace platform::ext4journal {

// Older kernel headers lack these; the kernel has had them since 5.14.
inline constexpr unsigned long kCheckpoint = _IOW('f', 43, uint32_t);
inline constexpr uint32_t kZeroOut = 0x2;

// Whether `fd` lies on ext2, ext3 or ext4 (one magic for all three; one
// without a journal refuses the call below with ENODEV).
inline bool onExt(int fd)
{
    struct statfs fs;
    return ::fstatfs(fd, &fs) == 0 && fs.f_type == EXT4_SUPER_MAGIC;
}

// Commits what is pending and writes every journalled block to its home on
// the file system `fd` lies on; with `zeroOut` the journal is then overwritten
// with zeros, on a large volume's 1 GiB journal a few seconds on a hard disk.
// Needs CAP_SYS_ADMIN. 0, or the errno value: ENOTTY or EINVAL where the
// kernel has no such call, EPERM without the right, ENODEV without a journal.
inline int checkpoint(int fd, bool zeroOut)
{
    uint32_t flags = zeroOut ? kZeroOut : 0;
    return ::ioctl(fd, kCheckpoint, &flags) == 0 ? 0 : errno;
}

// Whether the error from checkpoint() means the call is not to be had here
// (rather than that it failed).
inline bool notOffered(int error)
{
    return error == ENOTTY || error == EINVAL || error == EOPNOTSUPP || error == EPERM || error == ENODEV;
}

}  // namespace platform::ext4journal
