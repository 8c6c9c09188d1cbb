#include "RunScript.h"
#include "StartFailedAlert.h"

#include "FakeTool.h"
#include "TempTree.h"
#include "platform/InvokingUser.h"
#include "platform/Layout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include "ScopedEnv.h"

#include <unistd.h>

namespace {

struct Recorder
{
    QString program;
    QStringList arguments;
    int calls = 0;
    int32_t status = 0;
    RunScript::Runner runner()
    {
        return [this](const QString& p, const QStringList& a) {
            ++calls;
            program = p;
            arguments = a;
            return status;
        };
    }
};

}  // namespace

TEST(RunScript, UserStartsMainProgramThroughPkexecWithTheOneArgument)
{
    if (RunScript::pkexecPath().isEmpty())
        GTEST_SKIP() << "pkexec is not installed";
    FakeTool mainProgram("tarnwick-vantoly", "exit 0");
    Recorder rec;
    EXPECT_EQ(RunScript::RunTool(mainProgram.path(), false, rec.runner()), 0);
    EXPECT_EQ(rec.program, RunScript::pkexecPath());
    EXPECT_EQ(rec.arguments, (QStringList{mainProgram.path(), "en*loaderflag*"}));

    // A refused authorisation comes back as a non-zero status.
    rec.status = 126;
    EXPECT_EQ(RunScript::RunTool(mainProgram.path(), false, rec.runner()), 126);
}

TEST(RunScript, RootStartsMainProgramDirectlyWithTheOneArgument)
{
    FakeTool mainProgram("tarnwick-vantoly", "exit 0");
    Recorder rec;
    EXPECT_EQ(RunScript::RunTool(mainProgram.path(), true, rec.runner()), 0);
    EXPECT_EQ(rec.program, mainProgram.path());
    EXPECT_EQ(rec.arguments, QStringList{"en*loaderflag*"});
}

TEST(RunScript, MissingMainProgramIsNotStarted)
{
    Recorder rec;
    EXPECT_NE(RunScript::RunTool("/nonexistent/tarnwick-vantoly", true, rec.runner()), 0);
    EXPECT_NE(RunScript::RunTool("relative/tarnwick-vantoly", false, rec.runner()), 0);
    EXPECT_EQ(rec.calls, 0);
}

TEST(RunScript, PrivilegedRunnerWaitsForTheHandOverOrTheRefusal)
{
    // A stand-in that refuses, as pkexec does when the dialog is dismissed.
    FakeTool refusing("pkexec", "exit 126");
    EXPECT_EQ(RunScript::runPrivileged(refusing.path(), {"/bin/true"}), 126);

    // One that hands over: the process becomes the program it was asked to run.
    FakeTool granting("pkexec", R"(exec "$@")");
    EXPECT_EQ(RunScript::runPrivileged(granting.path(), {"/bin/sleep", "1"}), 0);

    EXPECT_NE(RunScript::runPrivileged("/nonexistent/pkexec", {}), 0);
}

// A start that did not happen is told in one sentence in the launcher's own
// window, naming its true cause: rights refused (dismissed, or a wrong
// password), no agent to ask, what pkexec said when it could not ask, a main
// program that ended (or was killed) before its window opened, or one that
// is open for someone else or on another display.
TEST(RunScript, AFailedStartIsToldInOneSentence)
{
    const QString refused = "Administrator rights were not given, so Tarnwick Vantoly did not start.";
    FakeTool dismissed("pkexec", "exit 126");
    EXPECT_EQ(RunScript::failureSentence(RunScript::runPrivileged(dismissed.path(), {"/bin/true"})), refused);

    // Asked, then refused: the authentication takes its time.
    FakeTool wrongPassword("pkexec", "sleep 2; exit 127");
    EXPECT_EQ(RunScript::failureSentence(RunScript::runPrivileged(wrongPassword.path(), {"/bin/true"})), refused);

    // Refused at once with no terminal: there was no agent to ask.
    FakeTool noAgent("pkexec", "exit 127");
    const int32_t atOnce = RunScript::runPrivileged(noAgent.path(), {"/bin/true"});
    EXPECT_EQ(atOnce, ::isatty(STDIN_FILENO) ? 127 : RunScript::kNoAgent);
    EXPECT_TRUE(RunScript::failureSentence(RunScript::kNoAgent).startsWith("No authentication agent is running: "));

    // Handed over, then the program fails before its window could open.
    FakeTool granting("pkexec", R"(exec "$@")");
    EXPECT_EQ(RunScript::runPrivileged(granting.path(), {"/bin/sh", "-c", "sleep 0.5; exit 5"}),
              RunScript::kEndedEarly);
    EXPECT_EQ(RunScript::failureSentence(RunScript::kEndedEarly),
              "Tarnwick Vantoly ended before its window opened; run brisklaunch in a terminal to see why.");

    // Handed over, then killed by a signal (Qt aborting with no display):
    // ended before its window, never "pkexec could not be run".
    EXPECT_EQ(RunScript::runPrivileged(granting.path(), {"/bin/sh", "-c", "kill -ABRT $$"}), RunScript::kEndedEarly);
    EXPECT_EQ(RunScript::runPrivileged(granting.path(), {"/bin/sh", "-c", "sleep 0.3; kill -ABRT $$"}),
              RunScript::kEndedEarly);
    // As root the program is started directly and watched the same way.
    EXPECT_EQ(RunScript::runWatched("/bin/sh", {"-c", "kill -ABRT $$"}), RunScript::kEndedEarly);
    EXPECT_EQ(RunScript::runWatched("/bin/sh", {"-c", "exit 0"}), 0);

    // pkexec that says why it could not ask (not set-user-ID, no polkitd,
    // no_new_privs): that cause is named, not a missing agent.
    FakeTool notSetuid("pkexec", "echo 'pkexec must be setuid root' >&2; exit 127");
    QString said;
    EXPECT_EQ(RunScript::runPrivileged(notSetuid.path(), {"/bin/true"}, &said), RunScript::kPkexecFailed);
    EXPECT_EQ(RunScript::failureSentence(RunScript::kPkexecFailed, said),
              "pkexec could not ask for administrator rights (it said: pkexec must be setuid root), so Tarnwick "
              "Vantoly did not start.");
    FakeTool noAuthority("pkexec", "printf 'Error getting authority: Error initializing authority: Could not connect: "
                                   "No such file or directory\n' >&2; exit 127");
    said.clear();
    EXPECT_EQ(RunScript::runPrivileged(noAuthority.path(), {"/bin/true"}, &said), RunScript::kPkexecFailed);
    EXPECT_TRUE(said.startsWith("Error getting authority: ")) << said.toStdString();
    // No agent, and no terminal for pkexec's own: that is what it says then.
    FakeTool noTerminal("pkexec", "echo \"Error creating textual authentication agent: Error opening current "
                                  "controlling terminal for the process (\\`/dev/tty'): No such device or address\" >&2; "
                                  "sleep 2; exit 127");
    EXPECT_EQ(RunScript::runPrivileged(noTerminal.path(), {"/bin/true"}), RunScript::kNoAgent);
    // A wrong password: the password helper's complaint is no cause of its own.
    FakeTool refusedAfterHelper("pkexec", "echo 'polkit-agent-helper-1: pam_authenticate failed: Authentication "
                                          "failure' >&2; echo 'Error executing command as another user: Not "
                                          "authorized' >&2; sleep 2; exit 127");
    EXPECT_EQ(RunScript::failureSentence(RunScript::runPrivileged(refusedAfterHelper.path(), {"/bin/true"})), refused);

    // The main program open for someone else or on another display says so
    // and ends 3: its sentence is the launcher's.
    const QString elsewhere =
        "Tarnwick Vantoly is already open for root on display :0, so it was not opened again here.";
    said.clear();
    EXPECT_EQ(RunScript::runPrivileged(granting.path(), {"/bin/sh", "-c", "echo '" + elsewhere + "' >&2; exit 3"},
                                       &said),
              RunScript::kOpenElsewhere);
    EXPECT_EQ(RunScript::failureSentence(RunScript::kOpenElsewhere, said), elsewhere);

    for (int32_t status : {RunScript::kNotStarted, RunScript::kNoProgram, RunScript::kNoAgent, RunScript::kEndedEarly,
                           RunScript::kPkexecFailed, RunScript::kOpenElsewhere, int32_t(126), int32_t(127)}) {
        const QString sentence = RunScript::failureSentence(status);
        EXPECT_TRUE(sentence.endsWith('.')) << status;
        EXPECT_EQ(sentence.count(". "), 0) << "one sentence: " << sentence.toStdString();
    }

    StartFailedAlert alert(refused);
    EXPECT_EQ(alert.sentence(), refused);
    EXPECT_EQ(alert.findChild<QLabel*>("noticeLabel")->textFormat(), Qt::PlainText);
    EXPECT_TRUE(alert.okButton()->isDefault());
}

// The launcher's judgement of the real main program's start, in a private
// prefix: open on another display it says for whom and where; killed by Qt
// with no display to open, it ended before its window.
TEST(RunScript, TheMainProgramsOwnEarlyEndsAreToldTruly)
{
    TempTree tree;
    const QString program = tree.folder("libexec/tarnwick-vantoly") + "/tarnwick-vantoly";
    ASSERT_TRUE(QFile::copy(QStringLiteral(TV_PROGRAM_PATH), program));
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    tree.folder("share");
    QFile::link(QStringLiteral(TV_STAGE_DIR) + "/share/tarnwick-vantoly", tree / "share/tarnwick-vantoly");
    tree.folder("var/lib/tarnwick-vantoly");
    const QString runtime = platform::Layout(QFileInfo(tree.path()).canonicalFilePath()).runtimeDir();
    ScopedEnv home("HOME", QFile::encodeName(tree.path()).constData());
    ScopedEnv config("XDG_CONFIG_HOME", nullptr);

    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("DISPLAY", ":91");
    first.setProcessEnvironment(env);
    first.start(program, {RunScript::loaderFlag()});
    ASSERT_TRUE(first.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(runtime + "/com.tarnwick.vantoly.sock"), 20000);
    {
        ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
        ScopedEnv display("DISPLAY", ":92");
        QString said;
        const int32_t status = RunScript::runWatched(program, {RunScript::loaderFlag()}, &said);
        EXPECT_EQ(status, RunScript::kOpenElsewhere);
        EXPECT_EQ(RunScript::failureSentence(status, said),
                  QStringLiteral("Tarnwick Vantoly is already open for %1 on display :91, so it was not opened again "
                                 "here.")
                      .arg(platform::invokingUser().name));
    }
    first.terminate();
    EXPECT_TRUE(first.waitForFinished(20000));
    {
        // No display at all: the toolkit aborts before any window.
        ScopedEnv platform("QT_QPA_PLATFORM", "xcb");
        ScopedEnv display("DISPLAY", nullptr);
        ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
        const int32_t status = RunScript::runWatched(program, {RunScript::loaderFlag()});
        EXPECT_EQ(status, RunScript::kEndedEarly);
        EXPECT_TRUE(RunScript::failureSentence(status).startsWith("Tarnwick Vantoly ended before its window opened"));
    }
    QDir(runtime).removeRecursively();
}
