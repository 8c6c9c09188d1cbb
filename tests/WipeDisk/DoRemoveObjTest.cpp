// The secure remover: one srm at a time, in order, one end report; a path
// srm did not remove is a failure; what mkfs made is never handed to srm.
#include "FakeTool.h"
#include "TempTree.h"
#include "WipeDisk/DoRemoveObj.h"
#include "platform/MountTable.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include <unistd.h>

namespace {

struct EndCounter : DoRemoveObjDelegate
{
    int ends = 0;
    QEventLoop* loop = nullptr;
    void removeObjEnd() override
    {
        ++ends;
        if (loop)
            loop->quit();
    }
};

void runToEnd(DoRemoveObj& remover, EndCounter& counter)
{
    QEventLoop loop;
    counter.loop = &loop;
    remover.setDelegate(&counter);
    remover.start();
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    QTimer::singleShot(300, &loop, &QEventLoop::quit);  // a second report would come now
    loop.exec();
}

}  // namespace

TEST(DoRemoveObj, RunsSrmOnEachPathInTurnAndReportsFailures)
{
    // Exits 1 for a path holding "bad"; each call appends its arguments.
    FakeTool srm("srm", "echo \"$@\" >> \"$LOG\"\ncase \"$3\" in *bad*) exit 1;; esac\nexit 0\n");
    DoRemoveObj remover({"/v/one", "/v/bad", "/v/three"}, srm.path());
    EndCounter counter;
    runToEnd(remover, counter);
    EXPECT_EQ(counter.ends, 1);
    EXPECT_EQ(srm.log(), "-fsvrz -- /v/one\n-fsvrz -- /v/bad\n-fsvrz -- /v/three\n");
    EXPECT_EQ(remover.failedPaths(), QStringList{"/v/bad"});
}

TEST(DoRemoveObj, AnEmptyListEndsAtOnceAndAMissingToolFails)
{
    EndCounter counter;
    DoRemoveObj empty({}, "/nonexistent/srm");
    runToEnd(empty, counter);
    EXPECT_EQ(counter.ends, 1);

    EndCounter missing;
    DoRemoveObj remover({"/v/one"}, "/nonexistent/srm");
    runToEnd(remover, missing);
    EXPECT_EQ(missing.ends, 1);
    EXPECT_EQ(remover.failedPaths(), QStringList{"/v/one"});
}

TEST(DoRemoveObj, RootEntriesLeaveOutWhatTheFileSystemMadeAndAreReadOnlyFromTheMountsOwnRoot)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting the volume stand-in needs root";
    TempTree tree;
    ASSERT_EQ(QProcess::execute("mount", {"-t", "tmpfs", "tmpfs", tree.path()}), 0);
    const std::shared_ptr<void> unmount(nullptr, [&tree](void*) { QProcess::execute("umount", {tree.path()}); });
    std::optional<platform::MountEntry> mount;
    for (const platform::MountEntry& e : platform::readMountTable())
        if (e.mountPoint == tree.path())
            mount = e;
    ASSERT_TRUE(mount);
    QDir().mkpath(tree / "lost+found");
    QDir().mkpath(tree / "folder");
    QFile(tree / "USBKEY").open(QIODevice::WriteOnly);  // the FUSE FAT label entry: empty
    QFile note(tree / ".hidden");
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("x");
    note.close();
    std::optional<QStringList> found = DoRemoveObj::rootEntries(*mount, "UsbKey");
    ASSERT_TRUE(found);
    found->sort();
    EXPECT_EQ(*found, (QStringList{tree / ".hidden", tree / "folder"}));
    // Without a label the same empty file is the user's and goes.
    EXPECT_EQ(DoRemoveObj::rootEntries(*mount).value_or(QStringList()).size(), 3);

    // A folder of the same volume, another mount made there since, a bind
    // mount of a folder, a link in its place, and a path that a NUL cut
    // short: none of them is listed.
    platform::MountEntry folder = *mount;
    folder.mountPoint = tree / "folder";
    EXPECT_FALSE(DoRemoveObj::rootEntries(folder));
    platform::MountEntry gone = *mount;
    ++gone.id;
    EXPECT_FALSE(DoRemoveObj::rootEntries(gone));
    platform::MountEntry bound = *mount;
    bound.root = "/folder";
    EXPECT_FALSE(DoRemoveObj::rootEntries(bound)) << "a bind mount of a folder";
    ASSERT_TRUE(QFile::link(tree.path(), tree / "link"));
    platform::MountEntry link = *mount;
    link.mountPoint = tree / "link";
    EXPECT_FALSE(DoRemoveObj::rootEntries(link));
    EXPECT_FALSE(platform::deviceMountAt("/dev/null", tree.path()));
    EXPECT_FALSE(platform::deviceMountAt("/dev/null", tree.path() + QChar(0) + "x"));
}
