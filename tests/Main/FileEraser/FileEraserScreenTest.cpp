/*
 * Drives a FileEraserViewController end to end with GoogleTest and Qt's test helpers. Most tests
 * add paths, start a run with makeSureToEraserSelectFiles and wait for runEnded. They then check
 * the files on disk, the rows written to a DoDataBase in a temporary tree, and which end page or
 * label is showing. The ScreenTest fixture sets one overwrite round and points the screen at the
 * staged srm, which a test may swap for a FakeTool script. It also registers a Host that logs each
 * canChangeType call. The remaining tests show the window and drive it by keys, mouse and focus,
 * checking keyboard reach, focus return, popovers, context menus, dark drawing and plain-text
 * display of names.
 */
#include "Comm/PublicUtilities.h"
#include "FakeTool.h"
#include "Main/FileEraser/Engine/EraserLevel.h"
#include "Main/FileEraser/FileEraserOpenPanel.h"
#include "Main/FileEraser/FileEraserViewController.h"
#include "TempTree.h"
#include "Main/Tools/CustomTableView.h"
#include "Main/Tools/ListKeys.h"
#include "PopWindow/FocusReturn.h"
#include "SetEraserLevel/DoDataBase.h"
#include "ToolCon/TextImageButton.h"
#include "platform/InvokingUser.h"
#include "platform/UserDefaults.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTableView>
#include <QTextDocument>
#include <QFileInfo>
#include <QSignalSpy>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Records each canChangeType value in call order. Tests expect {false, true}: the screen bars a
// type change when a run starts and allows it again when the run ends.
struct Host : MainWindowToolHost
{
    QList<bool> calls;
    void canChangeType(bool canChange) override { calls << canChange; }
};

// A stand-in for srm, for what the real one cannot be made to do as root:
// it leaves paths naming "keep" in place and sleeps on "slow".
const QString kSrmScript = FakeTool::srmWithRecords();

// Members are built in declaration order. store needs state's path, and screen needs &store, so
// both must stay declared before screen. In reverse order of destruction, screen goes before the
// store it points at.
class ScreenTest : public ::testing::Test
{
protected:
    ScopedLayout layout;
    // Built from kSrmScript for every test, but used only where a test calls
    // setToolPath(fakeSrm.path()); the others run kSrm.
    FakeTool fakeSrm{"srm", kSrmScript};
    // The srm under the TV_STAGE_DIR build directory, used by SetUp as the default tool.
    const QString kSrm = QStringLiteral(TV_STAGE_DIR) + "/libexec/tarnwick-vantoly/srm";
    TempTree state;
    // Lives in a fresh TempTree, so each test starts with an empty history. historyRows relies on
    // this when it expects exactly one run.
    DoDataBase store{state / "DataBase.db"};
    Host host;
    // No parent widget; it keeps the store pointer for the whole test.
    FileEraserViewController screen{nullptr, &store};

    void SetUp() override
    {
        // One round per item keeps real srm runs short. The large-file test raises this and writes
        // 1 back at its end.
        platform::setUserDefaultInteger(kEraserTimesKey, 1);
        // The tool path and delegate are set before any test starts a run, so every canChangeType
        // call reaches host.
        screen.setToolPath(kSrm);
        screen.setSuperDelegate(&host);
    }

    // The one recorded run as "path=result" rows, and its method.
    QStringList historyRows(QString* method = nullptr)
    {
        // Reads the whole history, expecting the read to succeed and to hold exactly one run. With
        // no runs it walks an empty HistoryRun, so the caller's comparison fails on an empty list
        // instead of reading first() of nothing.
        bool ok = false;
        const HistoryRuns runs = store.getAllData(&ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(runs.size(), 1);
        QStringList rows;
        for (const HistoryRow& row : runs.isEmpty() ? HistoryRun() : runs.first()) {
            if (row.isHeader())
                continue;
            // Header rows are skipped. Each item row becomes, for example, "/tmp/x/a.txt=Erased".
            // method ends holding the algorithm of the last item row and stays untouched when
            // there are none.
            rows << row.items + "=" + row.result;
            if (method)
                *method = row.algorithm;
        }
        return rows;
    }

    template <typename T = QWidget>
    T* child(const char* name)
    {
        // findChild searches all descendants by objectName. A missing widget records a failure
        // naming it, then returns null to the caller.
        T* w = screen.findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    QLabel* label(const char* name) { return child<QLabel>(name); }
    QAbstractButton* button(const char* name) { return child<QAbstractButton>(name); }

    bool runToEnd()
    {
        // The spy is made before the run starts, so a runEnded emitted early is still counted. It
        // waits up to 20 s and returns false on a timeout.
        QSignalSpy ended(&screen, &FileEraserViewController::runEnded);
        screen.makeSureToEraserSelectFiles();
        return ended.wait(20000);
    }
};

// A file of `mib` MiB of `fill`, on the disk: large enough that srm spends
// a while overwriting it.
void writeBig(const QString& path, int mib, char fill)
{
    // A fatal assertion here returns from writeBig only, not from the calling test. The fill byte
    // lets overwriteStarted tell srm's writes apart from the original data.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One MiB per write, so writeBig(big, 192, 'b') makes 192 writes.
    const QByteArray chunk(1 << 20, fill);
    for (int i = 0; i < mib; ++i)
        ASSERT_EQ(f.write(chunk), chunk.size());
    // flush first moves QFile's buffer into the descriptor, so the fsync that follows covers every
    // byte written.
    f.flush();
    ASSERT_EQ(::fsync(f.handle()), 0);
}

// True once the first block of `path` no longer holds `fill`: srm is on it.
bool overwriteStarted(const QString& path, char fill)
{
    QFile f(path);
    // A file that can no longer be opened counts as started, because srm has already removed it.
    if (!f.open(QIODevice::ReadOnly))
        return true;  // already gone
    const QByteArray head = f.read(4096);
    // A short read means the file was truncated. Any byte other than fill means it was
    // overwritten. For example, 4096 bytes all 'b' give count == size, so the answer is false.
    return head.size() < 4096 || head.count(fill) != head.size();
}

}  // namespace

TEST_F(ScreenTest, TickLabelsAndEraseNowFollowTheTicks)
{
    TempTree tree;
    auto* eraseNow = child<TextImageButton>("eraserFileButton");
    auto* selectAll = child<TextImageButton>("selectAllButton");
    // With nothing in the list, Erase Now stays disabled.
    EXPECT_FALSE(eraseNow->buttonEnabled());
    screen.addChosenPaths({tree.file("a"), tree.file("b"), tree.file("c")});
    EXPECT_TRUE(eraseNow->buttonEnabled());
    // Added paths come in ticked, so the toggle offers "Unselect all".
    EXPECT_EQ(selectAll->label()->text(), "Unselect all");

    // Toggles row 0 off, leaving 2 of 3 ticked. The label shows the ticked count in bold markup,
    // and the toggle goes back to "Select all".
    screen.selectListButton(0);
    EXPECT_TRUE(label("selectCountLabel")->text().contains("font-weight:bold; font-size:14px\">2</span>/3 Items"))
        << label("selectCountLabel")->text().toStdString();
    EXPECT_EQ(selectAll->label()->text(), "Select all");

    // Unticking the last two leaves 0 ticked. The label falls back to the plain total, and Erase
    // Now disables.
    screen.selectListButton(1);
    screen.selectListButton(2);
    EXPECT_FALSE(eraseNow->buttonEnabled());
    EXPECT_EQ(label("selectCountLabel")->text(), "Total: 3 Items");

    // With nothing ticked, the toggle ticks every row, which enables Erase Now again.
    screen.setAllSelectOrNoSelect();
    EXPECT_TRUE(eraseNow->buttonEnabled());
    screen.emptyListButtonAction();
    EXPECT_FALSE(eraseNow->buttonEnabled());
    // An empty list reads "0 Item", in the singular.
    EXPECT_EQ(label("selectCountLabel")->text(), "Total: 0 Item");
}

TEST_F(ScreenTest, ErasesATreeWithoutFollowingLinksAndRecordsWhatHappened)
{
    TempTree outside;
    const QString target = outside.file("target.txt", "keep me");
    TempTree tree;
    // The tree mixes a nested folder, an empty file, an owner-read-only file, a link to a file
    // outside, and a link to a folder outside.
    const QString top = tree.folder("A");
    tree.file("A/B/C/deep.txt", "deep");
    tree.file("A/B/y.txt", "y");
    tree.file("A/empty.txt", "");
    const QString readOnly = tree.file("A/ro.txt", "read only");
    // Read-only for its owner: the run must still remove it.
    QFile::setPermissions(readOnly, QFile::ReadOwner);
    tree.link("A/B/link", target);
    tree.link("A/dirlink", outside.path());
    const QString unticked = tree.file("unticked.txt");

    screen.addChosenPaths({top, unticked});
    // Unticks the second item, so only the folder A is erased.
    screen.selectListButton(1);
    ASSERT_TRUE(runToEnd());

    EXPECT_FALSE(QFileInfo::exists(top));
    // Both links were removed, not followed: the outside file keeps its text and the outside
    // folder remains.
    EXPECT_EQ(TempTree::read(target), "keep me");
    EXPECT_TRUE(QFileInfo::exists(outside.path()));
    QString method;
    // One row for the chosen folder, not one per file inside it.
    EXPECT_EQ(historyRows(&method), QStringList{top + "=Erased"});
    EXPECT_EQ(method, "HMG Infosec Standard 5");
    EXPECT_TRUE(screen.lastRunRecorded());
    // The flag shows "1" only once a run has been recorded (compare the busy-history test).
    EXPECT_EQ(PublicUtilities::getUpDataHistoryStr("WipeFileHistory"), "1");
    EXPECT_FALSE(screen.isFailedEraser());
    EXPECT_FALSE(child("sussView")->isHidden());
    EXPECT_EQ(host.calls, (QList<bool>{false, true}));

    // The unticked item stays until the end page is left.
    ASSERT_EQ(screen.list().valueArr.size(), 1);
    EXPECT_EQ(screen.list().valueArr[0]->url, unticked);
    // Leaving the end page clears the unticked leftovers.
    screen.sussEndBackToMainView();
    EXPECT_TRUE(screen.list().valueArr.isEmpty());
}

TEST_F(ScreenTest, AnItemThatSurvivesShowsTheFailurePage)
{
    // A local FakeTool from kSrmScript. The screen uses it instead of kSrm, so keep.txt stays on
    // disk.
    FakeTool srm{"srm", kSrmScript};
    screen.setToolPath(srm.path());
    TempTree tree;
    const QString kept = tree.file("keep.txt", "data");
    const QString gone = tree.file("gone.txt", "data");
    screen.addChosenPaths({kept, gone});
    ASSERT_TRUE(runToEnd());
    // Rows follow list order, and each item's result comes from whether it still exists.
    EXPECT_EQ(historyRows(), (QStringList{kept + "=Failed", gone + "=Erased"}));
    EXPECT_FALSE(child("failView")->isHidden());
    // failNode stays hidden here, while a cancel fills it with the cancel message.
    EXPECT_TRUE(label("failNode")->isHidden());
}

TEST_F(ScreenTest, CancelRecordsEveryTickedItemByWhetherItIsStillThere)
{
    screen.setToolPath(fakeSrm.path());
    TempTree tree;
    const QString first = tree.file("first.txt", "1");
    const QString slow = tree.file("slow.bin", QByteArray(4096, 's'));  // the stand-in sleeps on it
    const QString later = tree.file("later.txt", "3");
    const QString unticked = tree.file("unticked.txt", "4");
    screen.addChosenPaths({first, slow, later, unticked});
    // Unticks the fourth item; three remain ticked.
    screen.selectListButton(3);

    QSignalSpy ended(&screen, &FileEraserViewController::runEnded);
    screen.makeSureToEraserSelectFiles();
    // srm reports the first file's end and the next file's start on lines of
    // their own, which a loaded machine may hand over in two reads.
    ASSERT_TRUE(QTest::qWaitFor([&] { return label("eraserPathLabel")->text() == slow; }, 10000));
    // The round label counts finished items out of the ticked ones: 1 done of 3.
    EXPECT_TRUE(QTest::qWaitFor([&] { return label("eraserRoundLabel")->text().startsWith("1 of 3"); }, 2000))
        << label("eraserRoundLabel")->text().toStdString();
    // Cancels while the script is still sleeping on slow.
    screen.cancelShred();
    ASSERT_TRUE(ended.wait(10000));

    // Every ticked item is in the record, the ones never reached as "Failed".
    EXPECT_EQ(historyRows(), (QStringList{first + "=Erased", slow + "=Failed", later + "=Failed"}));
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_TRUE(QFileInfo::exists(slow));
    EXPECT_TRUE(QFileInfo::exists(later));
    EXPECT_FALSE(child("failView")->isHidden());
    EXPECT_EQ(label("failNode")->text(), "The operation was canceled by the user.");
    // The list holds only the unticked item.
    ASSERT_EQ(screen.list().valueArr.size(), 1);
    EXPECT_EQ(screen.list().valueArr[0]->url, unticked);
    // A cancelled run still frees the type change at its end.
    EXPECT_EQ(host.calls, (QList<bool>{false, true}));
}

TEST_F(ScreenTest, QuittingDuringARunCancelsItAndRecordsItFirst)
{
    screen.setToolPath(fakeSrm.path());
    TempTree tree;
    const QString first = tree.file("first.txt", "1");
    const QString slow = tree.file("slow.bin", QByteArray(4096, 's'));
    screen.addChosenPaths({first, slow});
    screen.makeSureToEraserSelectFiles();
    ASSERT_TRUE(QTest::qWaitFor([&] { return label("eraserPathLabel")->text() == slow; }, 10000));

    QElapsedTimer t;
    t.start();
    // Must return within 10 s although the script is sleeping. The history is checked right after,
    // with no signal wait, so the record is written before finishBeforeQuit returns.
    screen.finishBeforeQuit();  // what the program's quit runs
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_FALSE(screen.isRunning());
    EXPECT_EQ(historyRows(), (QStringList{first + "=Erased", slow + "=Failed"}));
    EXPECT_TRUE(QFileInfo::exists(slow));
    // The quit path also sets the history flag.
    EXPECT_EQ(PublicUtilities::getUpDataHistoryStr("WipeFileHistory"), "1");
}

TEST_F(ScreenTest, QuittingDuringALargeErasureStopsSrmAndRecordsThePartialRun)
{
    TempTree tree;
    const QString done = tree.file("done.txt", "small");
    const QString big = tree / "big.bin";
    {
        // 300 chunks of 1 MiB give 300 MiB of 'b', enough that 36 rounds are still running when
        // quit is called.
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray chunk(1 << 20, 'b');
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(f.write(chunk), chunk.size());
    }
    platform::setUserDefaultInteger(kEraserTimesKey, 35);  // 36 passes: long enough to be inside it
    // big comes first, so srm is inside it at quit and done is never reached.
    screen.addChosenPaths({big, done});
    screen.makeSureToEraserSelectFiles();
    ASSERT_TRUE(QTest::qWaitFor([&] { return label("eraserPathLabel")->text() == big; }, 20000));
    QTest::qWait(300);  // srm is inside the large file

    QElapsedTimer t;
    t.start();
    screen.finishBeforeQuit();
    EXPECT_LT(t.elapsed(), 10000);
    // Joined into one string so a mismatch prints both lists readably. Both items still exist, so
    // both are "Failed".
    EXPECT_EQ(historyRows().join('\n').toStdString(), QStringList({big + "=Failed", done + "=Failed"}).join('\n').toStdString());
    EXPECT_TRUE(QFileInfo::exists(big));
    EXPECT_TRUE(QFileInfo::exists(done));
    // No srm is left behind working on it.
    QProcess pgrep;
    // pgrep -P with this process's id and -f "srm" lists this test's child processes whose command
    // line names srm. Empty output means none are left running.
    pgrep.start("pgrep", {"-f", "-P", QString::number(QCoreApplication::applicationPid()), "srm"});
    pgrep.waitForFinished();
    EXPECT_TRUE(pgrep.readAllStandardOutput().trimmed().isEmpty());
    // Puts the single round back. SetUp also writes 1 before each test.
    platform::setUserDefaultInteger(kEraserTimesKey, 1);
}

TEST_F(ScreenTest, AnItemLeftInPlaceShowsTheFailurePageEvenWithoutAnEngineFailure)
{
    TempTree tree;
    // Dropped, then gone before the run: nothing was erased.
    const QString vanished = tree.file("vanished-empty", "");
    const QString vanishedFull = tree.file("vanished-full", "data");
    // Both files exist when added and are deleted before the run, so the run finds neither.
    screen.addChosenPaths({vanished, vanishedFull});
    QFile::remove(vanished);
    QFile::remove(vanishedFull);
    ASSERT_TRUE(runToEnd());
    EXPECT_FALSE(child("failView")->isHidden());
    // A hidden success page, or one slid away from x = 0, both count as not shown.
    EXPECT_TRUE(child("sussView")->isHidden() || child("sussView")->x() != 0);

    // An empty file that cannot be removed (an immutable folder holds it).
    TempTree other;
    const QString folder = other.folder("locked");
    const QString empty = other.file("locked/empty", "");
    QProcess chattr;
    // chattr +i on the folder forbids removing entries in it, so the empty file cannot be
    // unlinked. Without root or file-system support the rest is skipped.
    chattr.start("chattr", {"+i", folder});
    if (!chattr.waitForFinished() || chattr.exitCode() != 0)
        GTEST_SKIP() << "the immutable flag cannot be set here (needs root and a file system with the flag)";
    // A second screen on the same store, using the real srm. The fixture's screen is not used for
    // this half.
    FileEraserViewController second{nullptr, &store};
    second.setToolPath(kSrm);
    second.addChosenPaths({empty});
    QSignalSpy ended(&second, &FileEraserViewController::runEnded);
    second.makeSureToEraserSelectFiles();
    const bool done = ended.wait(20000);
    // Clears the flag before the assertion, so even on a timeout TempTree can remove the folder.
    QProcess::execute("chattr", {"-i", folder});
    ASSERT_TRUE(done);
    EXPECT_TRUE(QFileInfo::exists(empty));
    EXPECT_FALSE(second.findChild<QWidget*>("failView")->isHidden());
    // The failure is listed in deleteErrorArr as well as on the page.
    EXPECT_EQ(second.deleteErrorArr().first()->failStr, "Failed");
}

TEST_F(ScreenTest, ABusyHistoryIsWrittenOnceFreeAndOnlyThenFlagged)
{
    // Starts the flag at "0", so the test can see when the write sets it to "1".
    PublicUtilities::writeUpDataHistoryStr("WipeFileHistory", "0");
    TempTree tree;
    const QString file = tree.file("a.txt", "a");
    ASSERT_TRUE(store.getAllData().isEmpty());  // makes the tables
    // Another process holds the write lock until the run has ended, however
    // long a loaded machine takes over it.
    QProcess holder;
    // Holds an exclusive SQLite transaction on the history file, prints "locked", and blocks on
    // stdin until the test sends a newline, then commits.
    holder.start("python3", {"-c",
                             "import sqlite3,sys\n"
                             "c=sqlite3.connect(sys.argv[1],isolation_level=None)\n"
                             "c.execute('BEGIN EXCLUSIVE')\nprint('locked',flush=True)\nsys.stdin.readline()\nc.execute('COMMIT')",
                             store.getDataBase()});
    // Waits for "locked", so the lock is held before the run starts.
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    screen.addChosenPaths({file});
    QSignalSpy written(&screen, &FileEraserViewController::historyWritten);
    QSignalSpy ended(&screen, &FileEraserViewController::runEnded);
    QElapsedTimer gui;
    gui.start();
    screen.makeSureToEraserSelectFiles();
    ASSERT_TRUE(ended.wait(20000));
    // The run has ended while the lock is still held. Nothing is recorded and the flag is still
    // "0", so ending a run does not wait on the database.
    EXPECT_FALSE(screen.lastRunRecorded());
    EXPECT_EQ(PublicUtilities::getUpDataHistoryStr("WipeFileHistory"), "0");
    // The newline, with stdin closed, lets the script commit and release the lock.
    holder.write("\n");
    holder.closeWriteChannel();
    // historyWritten may already have fired. The size check avoids waiting for a signal that has
    // already arrived.
    ASSERT_TRUE(written.size() == 1 || written.wait(30000));
    holder.waitForFinished();
    EXPECT_TRUE(screen.lastRunRecorded());
    EXPECT_EQ(historyRows(), QStringList{file + "=Erased"});
    // The flag turns "1" only after the delayed write has succeeded.
    EXPECT_EQ(PublicUtilities::getUpDataHistoryStr("WipeFileHistory"), "1");
}

TEST_F(ScreenTest, BuildingALargeRunListLeavesTheWindowResponsive)
{
    TempTree tree;
    const QString top = tree.folder("big");
    // 50 folders of 1000 empty files each. The run counts 50,000 files, 50 folders and the top
    // folder, which is 50,051 items.
    for (int d = 0; d < 50; ++d) {
        const QString sub = tree.folder(QString("big/d%1").arg(d));
        for (int f = 0; f < 1000; ++f) {
            QFile file(QString("%1/f%2").arg(sub).arg(f));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    FakeTool idle("srm", "exit 0");  // touches nothing
    screen.setToolPath(idle.path());
    screen.addChosenPaths({top});

    qint64 worstGap = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(5);
    // Ticks every 5 ms and keeps the longest gap between ticks. Work that blocks the window's
    // thread shows up as a long gap.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        worstGap = std::max(worstGap, sinceTick.restart());
    });
    QSignalSpy ended(&screen, &FileEraserViewController::runEnded);
    screen.makeSureToEraserSelectFiles();
    sinceTick.start();
    ticker.start();
    // Until the engine has the run list: the walk of 50,000 entries.
    QElapsedTimer building;
    building.start();
    // The round label is filled in once the engine has the run list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !label("eraserRoundLabel")->text().isEmpty(); }, 30000));
    ticker.stop();
    // A walk on the window's thread stalls it for the whole build; beside
    // other tests the scheduler alone may hold it for tens of milliseconds.
    EXPECT_LT(worstGap, std::max<qint64>(50, building.elapsed() / 3)) << "built in " << building.elapsed() << " ms";
    EXPECT_TRUE(label("eraserRoundLabel")->text().endsWith("of 50051 items")) << label("eraserRoundLabel")->text().toStdString();
    // Cancels so the run ends before the test's objects go away.
    screen.cancelShred();
    ASSERT_TRUE(ended.wait(60000));
}

TEST_F(ScreenTest, AHistoryThatCannotBeWrittenStillEndsTheRunAndSaysSo)
{
    PublicUtilities::writeUpDataHistoryStr("WipeFileHistory", "0");
    TempTree tree;
    // A folder given as the database path, so the store cannot write to it.
    DoDataBase broken{tree.folder("not-a-database")};
    FileEraserViewController other{nullptr, &broken};
    other.setToolPath(kSrm);
    const QString file = tree.file("a.txt", "a");
    other.addChosenPaths({file});
    QSignalSpy ended(&other, &FileEraserViewController::runEnded);
    other.makeSureToEraserSelectFiles();
    ASSERT_TRUE(ended.wait(20000));
    EXPECT_FALSE(other.lastRunRecorded());
    // The file is still erased and the success page shown, even though recording failed.
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(other.findChild<QWidget*>("sussView")->isHidden());
    // Nothing was written: the history button does not announce a new run,
    // and the user is told.
    EXPECT_EQ(PublicUtilities::getUpDataHistoryStr("WipeFileHistory"), "0");
    // The notice is found by objectName among the screen's descendants.
    EXPECT_TRUE(other.findChild<QWidget*>("historyNotRecordedNotice"));
}

TEST_F(ScreenTest, ListPageIsDrawnDark)
{
    TempTree tree;
    screen.resize(730, 580);
    screen.show();
    screen.addChosenPaths({tree.folder("Photos"), tree.file("notes.txt", "n"), tree.file("report.PDF", QByteArray(2500, 'r'))});
    QTest::qWait(700);  // the list slides in
    const QImage image = screen.grab().toImage();
    // With TV_SCREENSHOT set, the grab is saved to that path for viewing.
    if (qEnvironmentVariableIsSet("TV_SCREENSHOT"))
        image.save(qEnvironmentVariable("TV_SCREENSHOT"));
    // Bottom-left, middle and top-right points must each have a gray value under 80 out of 255.
    for (const QPoint p : {QPoint(5, 570), QPoint(400, 440), QPoint(700, 5)})
        EXPECT_LT(qGray(image.pixel(p)), 80) << p.x() << "," << p.y();
}

TEST_F(ScreenTest, TheRunErasesWhatWasTickedWhenTheUserConfirmed)
{
    TempTree tree;
    const QString ticked = tree.file("ticked.txt", "1");
    const QString unticked = tree.file("unticked.txt", "2");
    screen.addChosenPaths({ticked, unticked});
    // Unticks unticked before confirming.
    screen.selectListButton(1);

    QSignalSpy ended(&screen, &FileEraserViewController::runEnded);
    screen.makeSureToEraserSelectFiles();
    // The list page is still on screen while the progress page slides in.
    screen.selectListButton(1);
    screen.setAllSelectOrNoSelect();
    screen.emptyListButtonAction();
    ASSERT_TRUE(ended.wait(20000));

    EXPECT_FALSE(QFileInfo::exists(ticked));
    EXPECT_TRUE(QFileInfo::exists(unticked));
    EXPECT_EQ(historyRows(), QStringList{ticked + "=Erased"});
    ASSERT_EQ(screen.list().valueArr.size(), 1);
    // The unticked item stays in the list afterwards, in spite of the clear.
    EXPECT_EQ(screen.list().valueArr[0]->url, unticked);
}

TEST_F(ScreenTest, ASecondConfirmationDoesNotStartASecondRun)
{
    TempTree tree;
    FakeTool srm{"srm", kSrmScript};
    screen.setToolPath(srm.path());
    const QString item = tree.file("item.txt", "data");
    screen.addChosenPaths({item});

    QSignalSpy ended(&screen, &FileEraserViewController::runEnded);
    screen.makeSureToEraserSelectFiles();
    // A second confirmation while the first run is under way.
    screen.makeSureToEraserSelectFiles();
    ASSERT_TRUE(ended.wait(20000));
    // Gives a late second run time to show up in the log or in the spy.
    QTest::qWait(1500);

    // A single line in the tool's log means srm ran once.
    EXPECT_EQ(srm.log().count('\n'), 1) << srm.log().toStdString();
    EXPECT_EQ(ended.size(), 1);
    // One lock and one unlock, so no second run touched the delegate.
    EXPECT_EQ(host.calls, (QList<bool>{false, true}));
    EXPECT_EQ(historyRows(), QStringList{item + "=Erased"});
}

TEST_F(ScreenTest, ACancelBeforeTheFirstItemErasesNothing)
{
    screen.setToolPath(fakeSrm.path());
    TempTree tree;
    const QString item = tree.file("item.txt", "data");
    screen.addChosenPaths({item});

    QSignalSpy ended(&screen, &FileEraserViewController::runEnded);
    screen.makeSureToEraserSelectFiles();
    // Cancels straight after the start, before the engine reaches the first item.
    screen.cancelShred();
    ASSERT_TRUE(ended.wait(20000));

    EXPECT_TRUE(QFileInfo::exists(item));
    // An empty log shows srm was never run.
    EXPECT_TRUE(fakeSrm.log().isEmpty());
    // Recorded like any cancelled run: the item is still there.
    EXPECT_EQ(historyRows(), QStringList{item + "=Failed"});
    EXPECT_FALSE(child("failView")->isHidden());
    EXPECT_EQ(label("failNode")->text(), "The operation was canceled by the user.");
}

// A user owns a folder on the path of a chosen file. While a large file ahead
// of it is overwritten, the user swaps a subfolder for a link to a folder only
// root may read, holding a file of the same name. Root's file must survive,
// and the run must say the item failed.
TEST_F(ScreenTest, AFolderSwappedForALinkDuringALargeFileLeavesRootsFileAndFailsTheItem)
{
    // Only root can give the folders to another user and keep a folder that user cannot read.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the folders must belong to another user";
    const auto nobody = platform::userNamed("nobody");
    if (!nobody)
        GTEST_SKIP() << "no user 'nobody' to own the folders";
    TempTree tree;
    const QString big = tree / "big.bin";
    // 192 MiB of 'b', so srm is still on big when the folder is swapped.
    writeBig(big, 192, 'b');
    // lchown changes the folders themselves, so home, pub and sub all belong to nobody.
    for (const QString& rel : {QStringLiteral("home"), QStringLiteral("home/pub"), QStringLiteral("home/pub/sub")})
        ASSERT_EQ(::lchown(QFile::encodeName(tree.folder(rel)).constData(), nobody->uid, nobody->gid), 0);
    const QString victim = tree.file("home/pub/sub/victim", "the user's own file");
    ASSERT_EQ(::lchown(QFile::encodeName(victim).constData(), nobody->uid, nobody->gid), 0);
    // Owned by root with mode 0700, and holding a file named victim like the user's.
    const QString decoy = tree.folder("decoy");
    ASSERT_EQ(::chmod(QFile::encodeName(decoy).constData(), 0700), 0);
    const QByteArray secret = "root only: " + QByteArray(5000, 'R');
    const QString rootsFile = tree.file("decoy/victim", secret);

    // big comes first, so the swap happens while srm is still on it.
    screen.addChosenPaths({big, victim});
    QSignalSpy ended(&screen, &FileEraserViewController::runEnded);
    screen.makeSureToEraserSelectFiles();
    // Waits until srm has started overwriting big.
    ASSERT_TRUE(QTest::qWaitFor([&] { return overwriteStarted(big, 'b'); }, 20000));
    // The user's move, as the user could make it in their own folder.
    const QByteArray sub = QFile::encodeName(tree / "home/pub/sub");
    // sub is moved aside, and a link named sub, owned by nobody, now points at the decoy folder.
    ASSERT_EQ(::rename(sub.constData(), (sub + ".old").constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(decoy).constData(), sub.constData()), 0);
    ASSERT_EQ(::lchown(sub.constData(), nobody->uid, nobody->gid), 0);
    ASSERT_TRUE(ended.wait(60000));

    // Root's file and the user's original file are both untouched.
    EXPECT_EQ(TempTree::read(rootsFile), secret);
    EXPECT_EQ(TempTree::read(tree / "home/pub/sub.old/victim"), "the user's own file");
    EXPECT_FALSE(QFileInfo::exists(big));
    // big was erased before the swap took effect. victim is "Failed".
    EXPECT_EQ(historyRows(), QStringList({big + "=Erased", victim + "=Failed"}));
    EXPECT_TRUE(screen.isFailedEraser());
    EXPECT_FALSE(child("failView")->isHidden());
    // The failure page slides in until it sits at x = 0.
    EXPECT_TRUE(QTest::qWaitFor([&] { return child("failView")->x() == 0; }, 3000));
}

// The counter and the path while srm works through a large file, then a small one.
TEST_F(ScreenTest, TheProgressNamesTheFileBeingOverwrittenAndCountsEveryItem)
{
    TempTree tree;
    const QString big = tree / "big.bin";
    // 128 MiB of 'g', so the progress can be read mid-file.
    writeBig(big, 128, 'g');
    const QString small = tree.file("small.txt", "small");
    screen.addChosenPaths({big, small});
    QStringList pathsShown;
    QTimer watch;
    // Every 5 ms, appends the path label's text when it changes, giving the sequence of shown
    // paths.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (pathsShown.isEmpty() || pathsShown.last() != label("eraserPathLabel")->text())
            pathsShown << label("eraserPathLabel")->text();
    });
    watch.start(5);
    screen.makeSureToEraserSelectFiles();
    ASSERT_TRUE(QTest::qWaitFor([&] { return overwriteStarted(big, 'g'); }, 20000));
    EXPECT_EQ(label("eraserPathLabel")->text(), big);
    // While big is still being overwritten, 0 of 2 items are finished.
    EXPECT_EQ(label("eraserRoundLabel")->text(), "0 of 2 items");
    // Made after the start; the large file leaves ample time before runEnded.
    QSignalSpy ended(&screen, &FileEraserViewController::runEnded);
    ASSERT_TRUE(ended.wait(60000));
    watch.stop();
    EXPECT_EQ(label("eraserRoundLabel")->text(), "2 of 2 items");
    // The small file is named only after the large one, never ahead of it.
    pathsShown.removeAll(QString());
    ASSERT_FALSE(pathsShown.isEmpty());
    EXPECT_EQ(pathsShown.first(), big);
    // big appears only once: the label never left it and came back.
    EXPECT_EQ(pathsShown.count(big), 1) << pathsShown.join(", ").toStdString();
    EXPECT_FALSE(QFileInfo::exists(big));
    EXPECT_FALSE(QFileInfo::exists(small));
}

TEST_F(ScreenTest, AddIsReachedWithTabWearsTheRingAndHasAKey)
{
    screen.resize(730, 580);
    screen.show();
    QApplication::setActiveWindow(&screen);
    auto* add = child<TextImageButton>("mainAddButton");
    // Round the screen's controls until Tab comes back to Add.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &screen, Qt::Key_Tab);
    for (int i = 0; i < 12 && QApplication::focusWidget() != add; ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &screen, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), add) << "Tab reaches Add";
    EXPECT_TRUE(add->showsFocusRing());
    // No open panel exists before the shortcut.
    EXPECT_FALSE(screen.findChild<FileEraserOpenPanel*>());

    // Its key opens the panel as a press does.
    add->clearFocus();
    QTest::keyClick(&screen, Qt::Key_O, Qt::ControlModifier);
    QPointer<FileEraserOpenPanel> panel = screen.findChild<FileEraserOpenPanel*>();
    ASSERT_TRUE(panel) << "Ctrl+O opens the panel";
    EXPECT_TRUE(add->toolTip().contains("Ctrl+O"));
    // Closes the panel so it does not outlive the test.
    panel->reject();
}

TEST_F(ScreenTest, TheContextMenuCarriesTheRowUnderThePointerAndOpensThere)
{
    TempTree tree;
    const QString first = tree.file("first.txt", "1");
    const QString second = tree.file("second.txt", "2");
    screen.resize(730, 580);
    screen.show();
    screen.addChosenPaths({first, second});
    QTest::qWait(700);  // the list slides in
    auto* table = child<QTableView>("valueTableView");
    ASSERT_TRUE(table);
    for (int row : {1, 0}) {
        // The centre of the row's column-2 cell, where the right press lands.
        const QPoint at = table->visualRect(table->model()->index(row, 2)).center();
        QString carried;
        QPoint shownAt;
        QColor body;
        bool opened = false;
        // The menu may run its own event loop during the press. It is inspected and closed from a
        // timer that fires inside that loop.
        QTimer::singleShot(50, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                opened = true;
                // The menu carries the row's path as the "itemPath" property.
                carried = menu->property("itemPath").toString();
                shownAt = menu->pos();
                // A pixel in the middle, just above the menu's bottom edge.
                body = menu->grab().toImage().pixelColor(menu->width() / 2, menu->height() - 3);
                menu->close();
            }
        });
        QTest::mousePress(table->viewport(), Qt::RightButton, {}, at);
        QTest::qWait(100);
        ASSERT_TRUE(opened) << "row " << row;
        EXPECT_EQ(carried, row == 1 ? second : first);
        // The menu opens at the pointer's global position.
        EXPECT_EQ(shownAt, table->viewport()->mapToGlobal(at));
        // Drawn in the program's dark look, not the platform's white.
        EXPECT_LT(qGray(body.rgb()), 90) << body.name().toStdString();
    }

    // An item that cannot be opened says so, and once that is answered the
    // keyboard is back on the list.
    QApplication::setActiveWindow(&screen);
    table->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), table);
    // A path the opener refuses, so a message box appears.
    screen.list().valueArr[0]->url = QStringLiteral("not-a-path");  // refused by the opener
    QString said;
    // Reads the box's text and answers it with Return from inside its modal loop.
    QTimer::singleShot(100, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            said = box->text();
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    screen.openFinderWhenClickItems(screen.list().valueArr[0]);
    EXPECT_EQ(said, "Cannot open file");
    // After the box closes, focus goes back to the table.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == table; }, 1000))
        << "the keyboard is on " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
}

TEST_F(ScreenTest, TheListIsWorkedByKeysAlone)
{
    TempTree tree;
    screen.resize(730, 580);
    screen.show();
    QApplication::setActiveWindow(&screen);
    screen.addChosenPaths({tree.file("a", "1"), tree.file("b", "2"), tree.file("c", "3")});
    QTest::qWait(700);  // the list slides in
    auto* table = child<CustomTableView>("valueTableView");
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->focusPolicy() & Qt::TabFocus) << "Tab reaches the list";
    // Adding items puts the keyboard on the list.
    EXPECT_EQ(QApplication::focusWidget(), table) << "what was added has the keyboard";
    table->clearFocus();
    // Tab-reason focus is what makes ListKeys focus row 0 and show the ring.
    table->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), table);
    ListKeys* keys = ListKeys::of(table);
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->focusedRow(), 0) << "coming in, the first row is focused";
    EXPECT_TRUE(keys->ring()->isVisible()) << "and wears the ring";

    // Down moves the focus ring without changing ticks.
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(keys->focusedRow(), 1);
    QTest::keyClick(table, Qt::Key_Space);
    EXPECT_FALSE(screen.list().valueArr[1]->isSelect) << "Space unticks the focused row";
    EXPECT_TRUE(screen.list().valueArr[0]->isSelect);
    EXPECT_EQ(keys->focusedRow(), 1) << "the reload keeps the row";
    // The ring starts at its row's top and ends above the next row.
    EXPECT_EQ(keys->ring()->geometry().top(), table->rowViewportPosition(1));
    EXPECT_LE(keys->ring()->geometry().bottom(), table->rowViewportPosition(2) - 1)
        << "the ring fits its row, clear of the next";
    QTest::keyClick(table, Qt::Key_Down);
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(keys->focusedRow(), 2) << "Down stops at the last row";
    QTest::keyClick(table, Qt::Key_Up);
    QTest::keyClick(table, Qt::Key_Space);
    EXPECT_TRUE(screen.list().valueArr[1]->isSelect) << "and ticks it again";
    // Return selects the focused row as a click does. All rows are ticked again, so the state is
    // kAllSelected.
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(table->rowNum(), 1) << "Return highlights the row as a click does";
    EXPECT_EQ(screen.returnSelectAllState(), FileEraserList::kAllSelected);

    table->clearFocus();
    // Losing focus hides the ring.
    EXPECT_FALSE(keys->ring()->isVisible()) << "no ring without the keyboard";
}

TEST_F(ScreenTest, TheSortPopOverIsWorkedByKeysAndStaysUntilAnswered)
{
    TempTree tree;
    screen.resize(730, 580);
    screen.show();
    QApplication::setActiveWindow(&screen);
    screen.addChosenPaths({tree.file("small", "1"), tree.file("big", "12345"), tree.file("mid", "123")});
    QTest::qWait(700);
    auto* sort = child<QAbstractButton>("sortButton");
    sort->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), sort);

    // Escape closes it; the keyboard stays on the sort button.
    QTest::keyClick(sort, Qt::Key_Space);
    QTest::qWait(100);  // a user's pause: the window system has shown it
    ASSERT_TRUE(screen.sortPopover());
    QPointer<QWidget> pop = screen.sortAttachedWindow();
    // Waits past the auto-close time. A popover opened by keys stays open.
    QTest::qWait(AttachedDropDown::kAutoCloseMs + 300);
    EXPECT_TRUE(pop && pop->isVisible()) << "opened by keys, it does not close by itself";
    EXPECT_EQ(screen.sortPopover()->keyRow(), 1) << "the current key wears the highlight";
    QTest::keyClick(sort, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pop || !pop->isVisible(); }, 1000));
    EXPECT_EQ(QApplication::focusWidget(), sort);

    // Down to "size", Return chooses it; then down to "descending".
    QSignalSpy sorted(&screen, &FileEraserViewController::sorted);
    QTest::keyClick(sort, Qt::Key_Space);
    QTest::qWait(100);  // a user's pause: the window system has shown it
    ASSERT_TRUE(screen.sortPopover());
    // Down moves the highlight from row 1 to row 2, which the test then chooses with Return.
    QTest::keyClick(sort, Qt::Key_Down);
    EXPECT_EQ(screen.sortPopover()->keyRow(), 2);
    QTest::keyClick(sort, Qt::Key_Return);
    ASSERT_TRUE(sorted.wait(5000));
    EXPECT_FALSE(screen.sortPopover()) << "a choice closes it";
    EXPECT_EQ(QApplication::focusWidget(), sort) << "and the keyboard is on the sort button";
    QTest::keyClick(sort, Qt::Key_Space);
    QTest::qWait(100);  // a user's pause: the window system has shown it
    ASSERT_TRUE(screen.sortPopover());
    // Reopened, the highlight starts on the new current key, row 2, so three Downs reach row 5.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(sort, Qt::Key_Down);
    EXPECT_EQ(screen.sortPopover()->keyRow(), 5);
    QTest::keyClick(sort, Qt::Key_Return);
    ASSERT_TRUE(sorted.wait(5000));
    QStringList names;
    for (const auto& item : screen.list().valueArr)
        names << item->name;
    // Sorted by size, largest first: big is 5 bytes, mid 3, small 1.
    EXPECT_EQ(names, (QStringList{"big", "mid", "small"}));
}

TEST_F(ScreenTest, SidePanelsAndTheEndPageGiveTheKeyboardBack)
{
    TempTree tree;
    screen.resize(730, 580);
    screen.show();
    QApplication::setActiveWindow(&screen);
    auto* set = child<QAbstractButton>("setButton");
    set->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), set);
    // Opening the method panel moves focus off the set button; closing it must return focus there.
    screen.setButtonAction();
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != set);
    screen.closeSetEraserLevelView();
    EXPECT_EQ(QApplication::focusWidget(), set) << "the method panel gives it back";

    auto* history = child<QAbstractButton>("historyButton");
    history->setFocus(Qt::TabFocusReason);
    // The same rule applies to the history panel and its button.
    screen.historyButtonAction();
    QTRY_VERIFY(QApplication::focusWidget() != history);
    screen.closeHistoryView();
    EXPECT_EQ(QApplication::focusWidget(), history) << "and so does the history";

    // The end page: its opener (Erase Now) has gone with the list, so the
    // emptied screen's Add takes the keyboard, not the window's home.
    QWidget home;
    // A focusable home for the screen. The test checks that Add gets the keyboard instead.
    home.setParent(&screen);
    home.setFocusPolicy(Qt::TabFocus);
    home.setGeometry(0, 0, 10, 10);
    home.show();
    FocusReturn::setHome(&screen, [&]() -> QWidget* { return &home; });
    screen.addChosenPaths({tree.file("gone", "x")});
    ASSERT_TRUE(runToEnd());
    QTest::qWait(700);
    QAbstractButton* ok = button("sussOkButton");
    // Uses whichever end page's OK button is visible.
    if (!ok->isVisible())
        ok = button("failOkButton");
    ok->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), ok);
    // Space presses OK, which leaves the end page and empties the list.
    QTest::keyClick(ok, Qt::Key_Space);
    auto* add = qobject_cast<FourStateImageButton*>(button("mainAddButton"));
    QTRY_COMPARE(QApplication::focusWidget(), add);
    EXPECT_TRUE(add->showsFocusRing()) << "given by keys, it wears the ring";
}

TEST_F(ScreenTest, NamesThatLookLikeMarkupAreShownAsTheyStand)
{
    TempTree tree;
    // No "/" in a file's name: the markup is an opening tag alone.
    const QString odd = tree.file("A<b>B", "1");
    screen.addChosenPaths({odd});
    auto* table = child<QTableView>("valueTableView");
    // Column 2's tooltip is the name, column 3's the full path.
    for (int column : {2, 3}) {
        const QString tip = table->model()->index(0, column).data(Qt::ToolTipRole).toString();
        QTextDocument shown;
        // Renders the tooltip as Qt would, as HTML if it looks like markup. The visible text must
        // still equal the raw name.
        if (Qt::mightBeRichText(tip))
            shown.setHtml(tip);
        else
            shown.setPlainText(tip);
        EXPECT_EQ(shown.toPlainText(), column == 2 ? QStringLiteral("A<b>B") : odd) << tip.toStdString();
    }
    // The path label treats names as plain text.
    EXPECT_EQ(label("eraserPathLabel")->textFormat(), Qt::PlainText);
}

TEST_F(ScreenTest, DuringARunCancelIsTheOnlyStopAndTakesTheKeyboard)
{
    screen.setToolPath(fakeSrm.path());
    screen.resize(730, 580);
    screen.show();
    QApplication::setActiveWindow(&screen);
    TempTree tree;
    const QString slow = tree.file("slow.bin", QByteArray(4096, 's'));  // the stand-in sleeps on it
    screen.addChosenPaths({slow});
    QTest::qWait(700);
    // Erase Now holds focus before the run, so the test sees focus move off it.
    button("eraserFileButton")->setFocus(Qt::TabFocusReason);
    QSignalSpy ended(&screen, &FileEraserViewController::runEnded);
    screen.makeSureToEraserSelectFiles();
    ASSERT_TRUE(QTest::qWaitFor([&] { return label("eraserPathLabel")->text() == slow; }, 10000));
    QTest::qWait(700);  // the progress page is in place
    QStringList stops;
    // Collects every widget that is visible, enabled, Tab-focusable and not fully covered.
    for (QWidget* w : screen.findChildren<QWidget*>())
        if (w->isVisibleTo(&screen) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->visibleRegion().isEmpty())
            stops << w->objectName();
    EXPECT_EQ(stops, QStringList{"cancelEraserButton"}) << "nothing covered by the progress page takes Tab";
    // Focus has moved to Cancel.
    EXPECT_EQ(QApplication::focusWidget(), button("cancelEraserButton"));
    // Space on Cancel stops the run as a press would.
    QTest::keyClick(button("cancelEraserButton"), Qt::Key_Space);
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_TRUE(screen.isCancel());
}
