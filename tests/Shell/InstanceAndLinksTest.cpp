#include "AppDelegate.h"
#include "MyNSApplication.h"
#include "ScratchDisplay.h"
#include "TempTree.h"
#include "platform/InvokingUser.h"
#include "platform/Layout.h"
#include "platform/SingleInstance.h"
#include "platform/Workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The owner of an instance on a thread of its own, as in another process:
// the asker waits for its answer.
class OwnerThread
{
public:
    OwnerThread(const QString& folder, const platform::SingleInstance::Seat& seat)
    {
        m_thread.start();
        owner = new platform::SingleInstance(folder, "instance-test", seat);
        owner->moveToThread(&m_thread);
        QMetaObject::invokeMethod(owner, [this] { claim = owner->claim(); }, Qt::BlockingQueuedConnection);
    }
    ~OwnerThread()
    {
        QMetaObject::invokeMethod(owner, [this] { delete owner; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    platform::SingleInstance* owner = nullptr;
    platform::SingleInstance::Claim claim{};

private:
    QThread m_thread;
};

TEST(SingleInstance, SecondClaimOnTheSameSeatAsksTheOwnerToComeForward)
{
    TempTree tree;
    const QString folder = tree / "run";
    const platform::SingleInstance::Seat seat{1000, "alice", ":1"};
    auto firstOwner = std::make_unique<OwnerThread>(folder, seat);
    ASSERT_EQ(firstOwner->claim, platform::SingleInstance::Claim::Owner);
    // The lock and socket live in a folder of their own user's alone.
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x0077, 0) << "group or others may enter";
    QSignalSpy activated(firstOwner->owner, &platform::SingleInstance::activationRequested);
    {
        // ":1.0" is the display ":1".
        platform::SingleInstance second(folder, "instance-test", {1000, "alice", platform::SingleInstance::displayName(":1.0")});
        EXPECT_EQ(second.claim(), platform::SingleInstance::Claim::BroughtForward);
    }
    EXPECT_TRUE(activated.count() == 1 || activated.wait(3000));

    // The lock goes with its owner: the next one takes over.
    firstOwner.reset();
    platform::SingleInstance other(folder, "instance-test", seat);
    EXPECT_EQ(other.claim(), platform::SingleInstance::Claim::Owner);
}

// A window shown for another user, or on another display, cannot come to the
// asker's screen: the asker learns for whom and where it is open, and the
// owner does not come forward.
TEST(SingleInstance, AClaimForAnotherUserOrDisplayLearnsWhereTheProgramIsOpen)
{
    TempTree tree;
    OwnerThread first(tree / "run", {0, "root", ":0"});
    ASSERT_EQ(first.claim, platform::SingleInstance::Claim::Owner);
    QSignalSpy activated(first.owner, &platform::SingleInstance::activationRequested);
    const struct
    {
        platform::SingleInstance::Seat asker;
        const char* why;
    } cases[] = {{{1000, "alice", ":0"}, "another user, same display"},
                 {{0, "root", ":1"}, "same user, another display"},
                 {{0, "root", ""}, "no display at all"}};
    for (const auto& c : cases) {
        platform::SingleInstance second(tree / "run", "instance-test", c.asker);
        EXPECT_EQ(second.claim(), platform::SingleInstance::Claim::OpenElsewhere) << c.why;
        EXPECT_EQ(second.owner(), (platform::SingleInstance::Seat{0, "root", ":0"})) << c.why;
    }
    QTest::qWait(200);
    EXPECT_EQ(activated.count(), 0);
    EXPECT_EQ(platform::SingleInstance::openElsewhereSentence({0, "root", ":0"}),
              "Tarnwick Vantoly is already open for root on display :0, so it was not opened again here.");
}

TEST(SingleInstance, LockIsReleasedWithTheOwner)
{
    TempTree tree;
    {
        platform::SingleInstance first(tree.path(), "instance-test");
        ASSERT_EQ(first.claim(), platform::SingleInstance::Claim::Owner);
    }
    platform::SingleInstance next(tree.path(), "instance-test");
    EXPECT_EQ(next.claim(), platform::SingleInstance::Claim::Owner);
}

// The staged program, copied into a private prefix so it finds its own state
// folder there (the program locates its tree from its real executable path).
class ProgramCopy
{
public:
    ProgramCopy()
    {
        const QString libexec = tree.folder("libexec/tarnwick-vantoly");
        program = libexec + "/tarnwick-vantoly";
        EXPECT_TRUE(QFile::copy(QStringLiteral(TV_PROGRAM_PATH), program));
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        tree.folder("share");
        QFile::link(QStringLiteral(TV_STAGE_DIR) + "/share/tarnwick-vantoly", tree / "share/tarnwick-vantoly");
        tree.folder("var/lib/tarnwick-vantoly");
        runtime = platform::Layout(QFileInfo(tree.path()).canonicalFilePath()).runtimeDir();
    }
    ~ProgramCopy() { QDir(runtime).removeRecursively(); }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", tree.path());
        env.remove("XDG_CONFIG_HOME");
        return env;
    }
    void start(QProcess& p) const
    {
        p.setProcessEnvironment(environment());
        p.start(program, {});
    }
    // With `extra` over the environment start() gives.
    void start(QProcess& p, const QProcessEnvironment& extra) const
    {
        QProcessEnvironment env = environment();
        for (const QString& key : extra.keys())
            env.insert(key, extra.value(key));
        p.setProcessEnvironment(env);
        p.start(program, {});
    }
    QString stateFile(const QString& name) const { return tree / ("var/lib/tarnwick-vantoly/" + name); }
    // The socket, there once the program owns its instance.
    QString socket() const { return runtime + "/com.tarnwick.vantoly.sock"; }

    TempTree tree;
    QString program;
    QString runtime;  // the prefix's own folder under /run (or the user's runtime folder)
};

// A second start on the first one's display exits 0 and leaves the first
// running; one on another display says where the program is open and ends 3,
// which the launcher turns into its sentence.
TEST(Program, ASecondStartComesForwardOnItsOwnDisplayAndSaysWhereOtherwise)
{
    ProgramCopy copy;
    QProcessEnvironment onDisplay1;
    onDisplay1.insert("DISPLAY", ":91");
    QProcess first;
    copy.start(first, onDisplay1);
    ASSERT_TRUE(first.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(copy.socket()), 10000);

    QProcess second;
    copy.start(second, onDisplay1);
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    QProcessEnvironment onDisplay2;
    onDisplay2.insert("DISPLAY", ":92.0");
    QProcess elsewhere;
    copy.start(elsewhere, onDisplay2);
    ASSERT_TRUE(elsewhere.waitForFinished(10000));
    EXPECT_EQ(elsewhere.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(elsewhere.exitCode(), AppDelegate::kOpenElsewhereStatus);
    const QString said = QString::fromUtf8(elsewhere.readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("Tarnwick Vantoly is already open for %1 on display :91, so it was not "
                                             "opened again here.")
                                  .arg(platform::invokingUser().name)))
        << said.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    // Termination by signal leaves through the ordinary way out.
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);

    // The start-up defaults were written.
    const QByteArray settings = TempTree::read(copy.stateFile("VantolyBase.plist"));
    EXPECT_TRUE(settings.contains("Lato Light"));
}

// The erasure history names what was erased: after a start its folder and
// files are their owner's alone, also where an older version left them open;
// a link planted in the folder is not followed.
TEST(Program, AStartLeavesTheHistoryReadableByItsOwnerAlone)
{
    ProgramCopy copy;
    const QString state = copy.tree / "var/lib/tarnwick-vantoly";
    const QString outside = copy.tree.file("outside.txt", "not ours to change");
    QFile::setPermissions(outside, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    copy.tree.file("var/lib/tarnwick-vantoly/DataBase.db", "");
    copy.tree.link("var/lib/tarnwick-vantoly/planted", outside);
    QFile::setPermissions(state, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                     QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                     QFileDevice::ExeOther);
    QFile::setPermissions(state + "/DataBase.db", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const auto mode = [](const QString& path) {
        struct stat st{};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };

    QProcess p;
    copy.start(p);
    ASSERT_TRUE(p.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(mode(state + "/DataBase.db") == 0600, 20000);
    EXPECT_EQ(mode(state), 0700);
    QTRY_VERIFY_WITH_TIMEOUT(mode(state + "/VantolyBase.plist") == 0600, 10000);
    EXPECT_EQ(mode(outside), 0604) << "the link's target was changed";
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(20000));
}

// Every change to a file inotify sees in the watched folders, as
// "folder/name", folders made or removed included: the single-instance lock
// and socket live under /run, so a start with nothing to store makes none.
class ChangeWatch
{
public:
    explicit ChangeWatch(const QStringList& folders)
    {
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        for (const QString& folder : folders) {
            const int wd = ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                                               IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM |
                                                   IN_DELETE | IN_ATTRIB);
            if (wd >= 0)
                m_folders.insert(wd, folder);
        }
    }
    ~ChangeWatch() { ::close(m_fd); }
    int watched() const { return int(m_folders.size()); }

    QStringList changes() const
    {
        QStringList seen;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                const QString name = e->len ? QFile::decodeName(e->name) : QString();
                seen << m_folders.value(e->wd) + '/' + name;
                at += ssize_t(sizeof(inotify_event)) + e->len;
            }
        }
        seen.removeDuplicates();
        return seen;
    }

private:
    int m_fd = -1;
    QHash<int, QString> m_folders;
};

// Runs the program until it has been up for a while, then ends it the ordinary way.
void runOnce(const ProgramCopy& copy)
{
    QProcess p;
    copy.start(p);
    ASSERT_TRUE(p.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(copy.socket()), 20000);
    // The window, the tools and what they start once the window is up.
    QTest::qWait(3000);
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0);
}

TEST(Program, AStartWithUnchangedSettingsWritesNoFileAndMakesNothingInTheStateFolder)
{
    ProgramCopy copy;
    runOnce(copy);  // the first start stores the start-up defaults
    const QString config = copy.tree / ".config/tarnwick-vantoly";
    ASSERT_TRUE(TempTree::read(copy.stateFile("VantolyBase.plist")).contains("Lato Light"));
    ASSERT_TRUE(TempTree::read(config + "/tarnwick-vantoly.ini").contains("EraserTimes=1"));

    ChangeWatch watch({copy.tree / "var/lib/tarnwick-vantoly", config, copy.tree / ".config", copy.tree.path()});
    ASSERT_EQ(watch.watched(), 4);
    runOnce(copy);
    EXPECT_EQ(watch.changes().join(", ").toStdString(), "") << "a start with nothing to store wrote these";
}

TEST(Program, AtScaleTwoOnAFullHdScreenTheWholeWindowIsOnTheScreen)
{
    ScratchDisplay x(QStringLiteral("1920x1080"));
    if (x.display().isEmpty())
        GTEST_SKIP() << "no Xvfb to give a 1920x1080 screen";
    ProgramCopy copy;
    QProcessEnvironment extra;
    extra.insert("QT_QPA_PLATFORM", "xcb");
    extra.insert("DISPLAY", x.display());
    extra.insert("QT_SCALE_FACTOR", "2");
    QProcess p;
    copy.start(p, extra);
    ASSERT_TRUE(p.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(copy.socket()), 20000);
    // The program's window as the X server holds it: "WxH+X+Y" of the one
    // large top-level window (the others Qt makes are a few pixels).
    QRect frame;
    for (int tries = 0; tries < 50 && frame.isEmpty(); ++tries) {
        QTest::qWait(200);
        QProcess info;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", x.display());
        info.setProcessEnvironment(env);
        info.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
        if (!info.waitForFinished(5000))
            continue;
        static const QRegularExpression line(QStringLiteral("\\s(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)\\s"));
        for (const QString& row : QString::fromUtf8(info.readAllStandardOutput()).split('\n')) {
            const QRegularExpressionMatch m = line.match(row);
            if (m.hasMatch() && m.captured(1).toInt() > 400)
                frame = QRect(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
        }
    }
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(20000));
    ASSERT_FALSE(frame.isEmpty()) << "the window was never seen";
    EXPECT_TRUE(QRect(0, 0, 1920, 1080).contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_GT(frame.width(), 1500) << "the scale is lowered only as far as needed";
}

TEST(OpenUrl, OnlyWebAddressesAreOpened)
{
    for (const char* ok : {"http://example.org/a?b=c", "https://www.tarnwick.example/vantoly/"})
        EXPECT_TRUE(platform::isOpenableWebUrl(ok)) << ok;
    for (const char* bad : {"file:///etc/shadow", "javascript:alert(1)", "--help", "", "https://", "ftp://x.org/",
                            "smb://host/share"})
        EXPECT_FALSE(platform::isOpenableWebUrl(bad)) << bad;
}

TEST(OpenUrl, RootOpensAsTheInvokingUserWithACleanEnvironment)
{
    platform::InvokingUser user{1000, 1000, "alice", "/home/alice"};
    QProcessEnvironment env;
    env.insert("DISPLAY", ":1");
    env.insert("HOME", "/root");
    env.insert("LD_PRELOAD", "/tmp/evil.so");
    const auto cmd = platform::openUrlCommand("https://example.org/a?q=x%20y", user, true, env);
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->program, "runuser");
    EXPECT_EQ(cmd->arguments.mid(0, 5), (QStringList{"-u", "alice", "--", "env", "-i"}));
    EXPECT_TRUE(cmd->arguments.contains("HOME=/home/alice"));
    EXPECT_TRUE(cmd->arguments.contains("DISPLAY=:1"));
    EXPECT_TRUE(cmd->arguments.contains("XDG_RUNTIME_DIR=/run/user/1000"));
    EXPECT_FALSE(cmd->arguments.join(' ').contains("LD_PRELOAD"));
    EXPECT_FALSE(cmd->arguments.join(' ').contains("/root"));
    EXPECT_EQ(cmd->arguments.mid(cmd->arguments.size() - 2), (QStringList{"xdg-open", "https://example.org/a?q=x%20y"}));

    // No unprivileged user to open it for: nothing is opened as root.
    EXPECT_FALSE(platform::openUrlCommand("https://example.org/", {0, 0, "root", "/root"}, true, env));
    EXPECT_FALSE(platform::openUrlCommand("file:///etc/shadow", user, true, env));
    const auto plain = platform::openUrlCommand("https://example.org/", user, false, env);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->program, "xdg-open");
}

TEST(OpenFile, PathsOpenAndRevealAsTheInvokingUserOnly)
{
    platform::InvokingUser user{1000, 1000, "alice", "/home/alice"};
    const platform::InvokingUser root{0, 0, "root", "/root"};
    QProcessEnvironment env;
    env.insert("DISPLAY", ":1");

    const auto open = platform::openFileCommand("/home/alice/a b.txt", user, true, env);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->program, "runuser");
    EXPECT_EQ(open->arguments.mid(open->arguments.size() - 2), (QStringList{"xdg-open", "/home/alice/a b.txt"}));
    // A relative name could pass for an option; an address is not a file.
    for (const char* bad : {"--help", "a.txt", "", "https://example.org/"})
        EXPECT_FALSE(platform::openFileCommand(bad, user, true, env)) << bad;
    EXPECT_FALSE(platform::openFileCommand("/tmp/x", root, true, env)) << "never as root";

    const auto reveal = platform::revealCommand("/home/alice/a b#1.txt", user, true, env);
    ASSERT_TRUE(reveal);
    EXPECT_EQ(reveal->arguments.mid(0, 3), (QStringList{"-u", "alice", "--"}));
    EXPECT_TRUE(reveal->arguments.contains("dbus-send"));
    EXPECT_EQ(reveal->arguments.mid(reveal->arguments.size() - 2),
              (QStringList{"array:string:file:///home/alice/a%20b%231.txt", "string:"}));
    EXPECT_FALSE(platform::revealCommand("/tmp/x", root, true, env));

    // Not root: the command runs as it is, as the user who started it.
    const auto plain = platform::revealCommand("/tmp/x", user, false, env);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->program, "dbus-send");
}

TEST(EditShortcuts, CtrlKeysMapToEditActions)
{
    auto action = [](int key, Qt::KeyboardModifiers mods) {
        QKeyEvent e(QEvent::KeyPress, key, mods);
        const char* a = MyNSApplication::editActionFor(e);
        return a ? QString::fromLatin1(a) : QString();
    };
    EXPECT_EQ(action(Qt::Key_C, Qt::ControlModifier), "copy");
    EXPECT_EQ(action(Qt::Key_A, Qt::ControlModifier), "selectAll");
    EXPECT_EQ(action(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier), "redo");
    EXPECT_EQ(action(Qt::Key_Z, Qt::ShiftModifier), "") << "a capital Z types the letter";
    EXPECT_EQ(action(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier), "");

    QLineEdit edit("hello");
    edit.show();
    edit.setFocus();
    QApplication::setActiveWindow(&edit);
    edit.deselect();
    EXPECT_TRUE(MyNSApplication::sendEditAction("selectAll"));
    EXPECT_EQ(edit.selectedText(), "hello");
    EXPECT_FALSE(MyNSApplication::sendEditAction("noSuchAction"));
}

}  // namespace
