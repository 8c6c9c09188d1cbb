/*
 * Runs the srm tool on temporary trees and checks its machine-readable output: a stream of
 * NUL-terminated records, each "E\t" plus a path for an item that went, or "F\t" plus a path, a
 * tab and a reason for one that stayed. parse turns that stream into a multimap keyed by the raw
 * path bytes, so tests can compare against an expected set whatever the output order, and a path
 * reported twice keeps both records. wellFormed drops to false on any record of neither shape or
 * on a stream that does not end in NUL. rawFile, identityOf and inodesIn use POSIX calls directly,
 * so names that are not UTF-8 and device:inode identities can be made and checked byte for byte.
 * Tests that mount tmpfs or make device nodes skip unless run as root.
 */
#include "SrmRun.h"
#include "TempTree.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

// The records of one run, by path: "E", or "F" plus the reason.
struct Records
{
    // A multimap, not a map: the same path may be reported more than once, as when it is named
    // twice on the command line and gets "E" and then an "F" record.
    std::multimap<QByteArray, QByteArray> byPath;
    // Starts true and is only ever cleared, so empty output counts as well formed.
    bool wellFormed = true;
};

Records parse(const QByteArray& out)
{
    Records r;
    // A non-empty stream must end in NUL, or its last record was cut short. The trailing NUL makes
    // split() yield an empty last piece, which the check below skips.
    if (!out.isEmpty() && !out.endsWith('\0'))
        r.wellFormed = false;
    for (const QByteArray& rec : out.split('\0')) {
        if (rec.isEmpty())
            continue;
        if (rec.startsWith("E\t")) {
            r.byPath.emplace(rec.mid(2), "E");
        } else if (rec.startsWith("F\t")) {
            // Paths may hold tabs; the reason cannot.
            const qsizetype tab = rec.lastIndexOf('\t');
            // A tab at index 1 is the one after "F", so the record has no separate reason field.
            if (tab <= 1)
                r.wellFormed = false;
            // The path runs from index 2 up to the last tab. For "F\t/x\ty\tgone", the last tab is
            // at 6, so the path is mid(2, 4) = "/x\ty" and the value is "Fgone".
            r.byPath.emplace(rec.mid(2, tab - 2), "F" + rec.mid(tab + 1));
        } else {
            r.wellFormed = false;
        }
    }
    return r;
}

// A file named by raw bytes, which need not be UTF-8.
void rawFile(const QString& folder, const QByteArray& name)
{
    // Only the folder goes through encodeName; the name's bytes are appended untouched, so bytes
    // such as 0xff or a newline reach the filesystem as they are.
    const QByteArray path = QFile::encodeName(folder) + "/" + name;
    // O_EXCL makes the open fail if the name already exists, so a clash shows up as a failed
    // assertion instead of a reused file.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    // Inside a void helper, a failing ASSERT only returns from the helper; the calling test
    // carries on and fails on its later checks.
    ASSERT_GE(fd, 0) << path.toStdString();
    ASSERT_EQ(::write(fd, "data", 4), 4);
    ::close(fd);
}

}  // namespace

// The names hold a newline, an invalid UTF-8 byte and a tab, so the records must carry exact
// bytes. NUL separation keeps the newline from splitting a record, and parse's use of the last tab
// keeps the tab inside the path.
TEST(SrmRecords, OneRecordPerItemWithTheExactBytes)
{
    TempTree tree;
    const QString top = tree.folder("top");
    tree.file("top/a", QByteArray(9000, 'a'));
    tree.file("top/sub/b", "b");
    tree.link("top/link", tree / "top/a");
    rawFile(top, "new\nline");
    rawFile(top, "x\xff");
    rawFile(top + "/sub", "tab\tname");
    const QByteArray t = QFile::encodeName(top);

    // A missing operand sits beside the real tree, and the run still exits 0.
    const SrmRun r = runSrm({"-fsvrM", top, tree / "missing"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    const Records rec = parse(r.out);
    EXPECT_TRUE(rec.wellFormed) << r.out.toStdString();
    const std::multimap<QByteArray, QByteArray> expected = {
        {t + "/a", "E"},
        {t + "/sub/b", "E"},
        {t + "/link", "E"},
        {t + "/new\nline", "E"},
        {t + "/x\xff", "E"},
        {t + "/sub/tab\tname", "E"},
        {t + "/sub", "E"},
        {t, "E"},
        // -f accepts it, but nothing was erased: a caller must not count it.
        {QFile::encodeName(tree / "missing"), "FNo such file or directory"},
    };
    // std::multimap equality compares in key order, so this checks the set of records, not their
    // order; order is checked below.
    EXPECT_EQ(rec.byPath, expected) << r.out.toStdString();
    // The lines for people went aside, pass lines included.
    EXPECT_TRUE(r.err.contains("/sub/b: removed")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(": pass 1/1")) << r.err.toStdString();

    // A folder comes after everything it held.
    const QByteArray nul(1, '\0');
    // The record for sub/b must come before sub's own record. The NUL after "/sub" stops the
    // search from matching "/sub/b" as a prefix.
    EXPECT_LT(r.out.indexOf(t + "/sub/b"), r.out.indexOf("E\t" + t + "/sub" + nul));
    // The top folder's record is the last "E", followed by the missing operand's "F" record.
    EXPECT_TRUE(r.out.endsWith("E\t" + t + nul + "F\t" + QFile::encodeName(tree / "missing") +
                               "\tNo such file or directory" + nul));
}

// A tmpfs mounted at top/mid/mnt cannot be erased, so it and each folder above it stay. That gives
// 7 records: 4 "E" for gone, emptied/deeper/x, emptied/deeper and emptied, and 3 "F" for mnt, mid
// and top.
TEST(SrmRecords, WhatStaysIsReportedOnceWithItsFolders)
{
    SKIP_UNLESS_ROOT();
    TempTree tree;
    const QString top = tree.folder("top");
    tree.file("top/gone", "g");
    tree.file("top/emptied/deeper/x", "x");
    const QString inner = tree.folder("top/mid/mnt");
    ScopedMount tmpfs("tv-srm-records", inner, "tmpfs", 0);
    ASSERT_TRUE(tmpfs.mounted);
    const QByteArray t = QFile::encodeName(top);

    const SrmRun r = runSrm({"-sfrM", top});
    // Exit code 1 when some item stays.
    EXPECT_EQ(r.code, 1);
    const Records rec = parse(r.out);
    EXPECT_TRUE(rec.wellFormed) << r.out.toStdString();
    ASSERT_EQ(rec.byPath.size(), 7u) << r.out.toStdString();
    for (const QByteArray& gone : {t + "/gone", t + "/emptied/deeper/x", t + "/emptied/deeper", t + "/emptied"}) {
        ASSERT_EQ(rec.byPath.count(gone), 1u) << gone.toStdString();
        EXPECT_EQ(rec.byPath.find(gone)->second, "E") << gone.toStdString();
    }
    for (const QByteArray& kept : {t + "/mid/mnt", t + "/mid", t}) {
        ASSERT_EQ(rec.byPath.count(kept), 1u) << kept.toStdString();
        EXPECT_TRUE(rec.byPath.find(kept)->second.startsWith("F")) << kept.toStdString();
    }
    EXPECT_TRUE(r.err.contains("mnt")) << r.err.toStdString();
    // What stays keeps its own names; nothing is left under a hiding name.
    EXPECT_EQ(QDir(top).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"mid"});
    EXPECT_EQ(QDir(top + "/mid").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"mnt"});
}

TEST(SrmRecords, ManyPathsAreRemovedTogetherAndEachTold)
{
    TempTree tree;
    // Files f0..f49 have sizes 0, 1000, … 49000 bytes.
    QStringList args{"-fEM"};
    for (int i = 0; i < 50; ++i)
        args << tree.file(QStringLiteral("one/f%1").arg(i), QByteArray(i * 1000, 'x'));
    // Large enough to take the one-by-one road, beside the small ones.
    args << tree.file("one/large", QByteArray(3 << 20, 'L'));
    args << tree.file("two/g", "g");
    // Named twice: removed once, then missing.
    args << tree / "one/f0";

    const SrmRun r = runSrm(args);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    const Records rec = parse(r.out);
    EXPECT_TRUE(rec.wellFormed);
    // 50 small files, the large one, two/g and f0 a second time give 53 records.
    EXPECT_EQ(rec.byPath.size(), 53u);
    // args[0] is the flag word and args[1] is f0, checked separately; indexes 2..52 cover f1..f49,
    // large and two/g.
    for (qsizetype i = 2; i < args.size() - 1; ++i) {  // f0, named twice, below
        const QByteArray path = QFile::encodeName(args[i]);
        ASSERT_EQ(rec.byPath.count(path), 1u) << path.toStdString();
        EXPECT_EQ(rec.byPath.find(path)->second, "E") << path.toStdString();
        EXPECT_FALSE(QFile::exists(args[i]));
    }
    const auto twice = rec.byPath.equal_range(QFile::encodeName(tree / "one/f0"));
    // std::multimap keeps equal keys in insertion order, so the first of the two is the record
    // parsed first.
    ASSERT_EQ(std::distance(twice.first, twice.second), 2);
    EXPECT_EQ(twice.first->second, "E");
    EXPECT_EQ(std::next(twice.first)->second, "FNo such file or directory");
    EXPECT_TRUE(QDir(tree / "one").isEmpty());
}

namespace {

// Gives "dev:ino" from lstat, which does not follow a final symlink, or "-" when lstat fails.
QString identityOf(const QString& path)
{
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("-");
    return QStringLiteral("%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
}

}  // namespace

TEST(SrmRecords, APathThatNoLongerNamesTheListedEntryIsLeftAlone)
{
    TempTree tree;
    const QString same = tree.file("same.txt", "same");
    const QString swapped = tree.file("swapped.txt", "new content");
    const QString unknown = tree.file("unknown.txt", "unknown");
    const QString folder = tree.folder("folder");
    tree.file("folder/inside", "inside");
    // As if swapped.txt had been replaced after the listing: the caller saw another file.
    const QString listedBefore = identityOf(tree.file("other.txt", "other"));

    // After -I and "--", the operands come as identity/path pairs. An identity taken from
    // other.txt is paired with swapped.txt, and "-" stands in the identity place for unknown.txt.
    const SrmRun r = runSrm({"-fsrzM", "-I", "--", identityOf(same), same, listedBefore, swapped, "-", unknown,
                             identityOf(folder), folder});
    EXPECT_EQ(r.code, 1);
    const Records rec = parse(r.out);
    ASSERT_TRUE(rec.wellFormed);
    const auto word = [&](const QString& p) {
        const auto it = rec.byPath.find(QFile::encodeName(p));
        return it == rec.byPath.end() ? QByteArray() : it->second;
    };
    EXPECT_EQ(word(same), "E");
    // The identity does not match the file now at that name, so srm refuses it, and the content
    // check below shows the file was not touched.
    EXPECT_TRUE(word(swapped).startsWith("Fnames another file than the one chosen")) << word(swapped).toStdString();
    EXPECT_EQ(word(unknown), "E");
    EXPECT_EQ(word(folder), "E");
    EXPECT_EQ(TempTree::read(swapped), "new content");

    // An identity out of step with its path is a bad command line: nothing is touched.
    const QString keep = tree.file("keep.txt", "keep");
    // Each of these is malformed: "12" has no colon, "1:2" has no path, "x:1" has a non-numeric
    // device, and the path is given where an identity belongs. Each must exit 64 and leave
    // keep.txt as it was.
    for (const QStringList& args : {QStringList{"-fsI", "--", "12", keep}, QStringList{"-fsI", "--", "1:2"},
                                    QStringList{"-fsI", "--", "x:1", keep}, QStringList{"-fsI", "--", keep, keep}}) {
        const SrmRun bad = runSrm(args);
        EXPECT_EQ(bad.code, 64) << args.join(' ').toStdString();
        EXPECT_EQ(TempTree::read(keep), "keep");
    }
}

namespace {

// The inodes a folder's entries lead to, by name.
std::map<ino_t, QByteArray> inodesIn(const QString& folder)
{
    // Keyed by inode, so the test can ask whether a given inode is still reachable from the
    // folder, whatever name it now has.
    std::map<ino_t, QByteArray> found;
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        struct stat st{};
        if (::lstat(QFile::encodeName(dir.filePath(name)).constData(), &st) == 0)
            found[st.st_ino] = QFile::encodeName(name);
    }
    return found;
}

}  // namespace

// Someone who may write the folder swaps the listed file with another entry
// over and over while srm works on it. Whatever the timing, srm removes the
// file it overwrote or says it failed; the other entry is never what goes.
TEST(SrmRecords, ANameSwappedWithAnotherEntryDuringTheRunNeverTakesThatEntry)
{
    SKIP_UNLESS_ROOT();  // a device node needs root
    struct Kind
    {
        const char* name;
        mode_t mode;
    };
    // One non-regular kind for each special node type, plus a regular file, to be swapped in for
    // the listed file.
    const Kind kinds[] = {{"fifo", S_IFIFO | 0600},
                          {"device node", S_IFCHR | 0600},
                          {"socket", S_IFSOCK | 0600},
                          {"regular file", S_IFREG | 0600}};
    // 25 runs for each of the 4 kinds.
    constexpr int kRuns = 25;  // 100 runs in all
    int removed = 0, refused = 0;
    for (const Kind& kind : kinds) {
        for (int run = 0; run < kRuns; ++run) {
            SCOPED_TRACE(std::string(kind.name) + ", run " + std::to_string(run));
            TempTree tree;
            const QString folder = tree.folder("d");
            // 16 KiB, so overwriting the file takes long enough for swaps to interleave with it.
            const QString listed = tree.file("d/listed", QByteArray(16 << 10, 'L'));
            const QByteArray other = QFile::encodeName(folder + "/other");
            // makedev(1, 3) is used only for the character device; the other kinds get device 0.
            ASSERT_EQ(::mknod(other.constData(), kind.mode, kind.mode & S_IFCHR ? makedev(1, 3) : 0), 0)
                << std::strerror(errno);
            struct stat listedSt{}, otherSt{};
            ASSERT_EQ(::lstat(QFile::encodeName(listed).constData(), &listedSt), 0);
            ASSERT_EQ(::lstat(other.constData(), &otherSt), 0);
            const QString identity = identityOf(listed);

            // The directory fd lets renameat2 swap the two names relative to this folder,
            // independent of the test's working directory.
            const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(dirFd, 0);
            std::atomic<bool> stop{false};
            // RENAME_EXCHANGE swaps both names in one step, so "listed" always names either the
            // original file or the other entry, never neither.
            std::thread swapper([&] {
                while (!stop.load(std::memory_order_relaxed))
                    ::renameat2(dirFd, "listed", dirFd, "other", RENAME_EXCHANGE);
            });
            const SrmRun r = runSrm({"-fsM", "-I", "--", identity, listed});
            // Stop and join only after srm has finished, so the tree is stable while it is
            // inspected.
            stop = true;
            swapper.join();
            ::close(dirFd);

            const Records rec = parse(r.out);
            ASSERT_TRUE(rec.wellFormed);
            ASSERT_EQ(rec.byPath.size(), 1u) << r.out.toStdString();
            const QByteArray word = rec.byPath.begin()->second;
            const auto left = inodesIn(folder);
            // Whatever srm reported, the other entry's inode must still be in the folder.
            EXPECT_TRUE(left.count(otherSt.st_ino)) << "the swapped-in " << kind.name << " was removed; srm said "
                                                    << word.toStdString();
            // An "E" record must match exit 0 and the listed inode being gone; any other record
            // must match exit 1 and the listed inode still present.
            if (word == "E") {
                ++removed;
                EXPECT_EQ(r.code, 0);
                EXPECT_FALSE(left.count(listedSt.st_ino)) << "reported gone, still there";
            } else {
                ++refused;
                EXPECT_EQ(r.code, 1) << word.toStdString();
                EXPECT_TRUE(left.count(listedSt.st_ino)) << "reported left in place, but gone: " << word.toStdString();
            }
            // Nothing beyond the two original entries may appear.
            EXPECT_LE(left.size(), 2u);
        }
    }
    // Both outcomes are acceptable, so the tally is only printed, not asserted.
    std::cout << "[ NOTE     ] under the swap: " << removed << " removed, " << refused << " refused" << std::endl;
}
