/*
 * Tests the screen that finds installed browsers, shows each with its data categories, and cleans
 * the ticked ones. Screen builds a temporary home, one .desktop file per named browser in a
 * temporary applications root, and an InternetViewController whose askToClose records the names it
 * is given and returns `answer`. Tests then scan, tick rows by clicks or keys, clean, and check
 * both the widgets (sizes, outcomes, end-view texts, which widget is on top) and the SQLite files
 * left on disk. A scan must finish before any clean, and node() reads the page's live browser
 * array, so objects fetched before a clean show its results.
 */
#include "BrowserFixtures.h"

#include "ProgressView/ActivityAnimation.h"
#include "ToolCon/TextImageButton.h"
#include "inter/BrowserListWidgets.h"
#include "inter/CloseBrowerViewController.h"
#include "inter/InternetViewController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace fixture;

namespace {

struct Screen
{
    Home h;
    TempTree apps;
    QStringList asked;
    // Returned by askToClose; true agrees to close running browsers, false cancels the clean.
    bool answer = true;
    // Canonical path of the install folder made for a Firefox entry; empty when no Firefox is
    // named. makeFirefox takes it to tie the profile to that installation.
    QString firefoxInstall;
    std::unique_ptr<InternetViewController> page;

    explicit Screen(const QStringList& browsers,
                    const QString& plist = QStringLiteral(TV_SOURCE_DIR "/resources/share/EraserHistory.plist"))
    {
        for (const QString& name : browsers) {
            // Spaces become dashes and letters go lowercase, so "Google Chrome" gives both the
            // program name and the desktop file name google-chrome.
            QString program = QString(name).replace(' ', '-').toLower();
            // Firefox's profile is its installation's: one made here.
            if (name.contains("Firefox")) {
                apps.file("install/" + program, "#!/bin/sh\n");
                apps.file("install/application.ini", "[App]\n");
                // canonicalFilePath resolves symbolic links in the temporary path, so this path
                // matches what the page finds for the running or listed program.
                firefoxInstall = QFileInfo(apps / "install").canonicalFilePath();
                program = firefoxInstall + '/' + program;
            }
            apps.file("applications/" + QString(name).replace(' ', '-').toLower() + ".desktop",
                      QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n")
                          .arg(name, program)
                          .toUtf8());
        }
        InternetViewController::Environment env;
        env.user = h.user();
        env.applicationRoots = {apps / "applications"};
        env.eraserHistoryPath = plist;
        env.closeTimeoutMs = 3000;
        // Captures `this`, so the callback is valid only while this Screen lives; the page it is
        // given to is owned by the same Screen.
        env.askToClose = [this](const QStringList& names) {
            asked = names;
            return answer;
        };
        page = std::make_unique<InternetViewController>(env);
        page->resize(730, 580);
        page->show();
    }

    void scan()
    {
        // The spy exists before the call, but wait() returns true only for a signal arriving while
        // it waits, so scan() requires scanFinished to come after checkOpenBrower returns.
        QSignalSpy done(page.get(), &InternetViewController::scanFinished);
        page->checkOpenBrower();
        ASSERT_TRUE(done.wait(10000));
    }
    void clean()
    {
        QSignalSpy done(page.get(), &InternetViewController::cleanFinished);
        page->cleanButtonAction();
        // Unlike scan(), this also accepts a cleanFinished already emitted inside
        // cleanButtonAction, such as when nothing is cleaned.
        ASSERT_TRUE(done.count() == 1 || done.wait(10000));
    }
    // Returns the browser itself when no category is given, otherwise that category within it. If
    // nothing matches, it records a failure and returns an empty object, so callers can still
    // dereference the result.
    BrowerObjPtr node(const QString& browser, const QString& category = {}) const
    {
        for (const BrowerObjPtr& b : page->browserArr())
            if (b->name == browser) {
                if (category.isEmpty())
                    return b;
                for (const BrowerObjPtr& c : b->chrArr)
                    if (c->name == category)
                        return c;
            }
        ADD_FAILURE() << browser.toStdString() << "/" << category.toStdString();
        return std::make_shared<BrowerObj>();
    }
    // The widget a click at the middle of `target` reaches, as the user meets it.
    bool onTop(QWidget* target) const
    {
        // Hit-tests the page at the target's centre. A widget covered by another one gives false
        // even when visible.
        const QPoint at = target->mapTo(page.get(), target->rect().center());
        QWidget* hit = page->childAt(at);
        return hit && (hit == target || target->isAncestorOf(hit));
    }
    template <typename T> T* child(const char* name) const { return page->findChild<T*>(QString::fromLatin1(name)); }
    void click(BroTableView* list, int row)
    {
        // Sets the clicked row first, because selectBrower acts on the list's clicked row.
        list->setClickedRow(row);
        page->selectBrower(list);
    }
};

}  // namespace

TEST(InternetScreen, ScanShowsTheFixtureBrowsersWithTrueCountsAndCleansWhatIsTicked)
{
    // "Text Editor" gets a .desktop file but is not a browser, so the scan lists only the other
    // three.
    Screen s({"Google Chrome", "Firefox ESR", "Opera", "Text Editor"});
    makeChrome(s.h, 6);
    makeFirefox(s.h, 4, s.firefoxInstall);
    makeOpera(s.h, 2);
    chownHome(s.h);
    // The loading picture moves while the scan runs, and stops with it.
    const auto* moving = s.page->findChild<ActivityAnimation*>();
    ASSERT_TRUE(moving);
    // The animation is checked idle before the scan, running right after checkOpenBrower, and idle
    // again after the lists have appeared.
    EXPECT_FALSE(moving->isRunning());
    {
        QSignalSpy done(s.page.get(), &InternetViewController::scanFinished);
        s.page->checkOpenBrower();
        EXPECT_TRUE(moving->isRunning());
        ASSERT_TRUE(done.count() == 1 || done.wait(10000));
    }
    // Once the lists have slid in over it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !moving->isRunning(); }, 5000));

    ASSERT_EQ(s.page->browserArr().size(), 3);
    EXPECT_EQ(s.page->broSelectIndex(), 0);
    EXPECT_EQ(s.page->leftTableView()->rowNum(), 0);
    // After a scan the first browser is selected and shown, with its 6 categories listed and none
    // of them highlighted (row -1).
    EXPECT_EQ(s.page->rightTableView()->rowNum(), -1);
    EXPECT_EQ(s.page->rightTableView()->model()->rowCount(), 6);
    EXPECT_FALSE(s.page->nameLabel()->text().isEmpty());
    EXPECT_TRUE(s.page->cleanButton()->buttonEnabled());
    EXPECT_EQ(s.node("Google Chrome", "Browsing History")->size, "6 Items");
    EXPECT_TRUE(s.node("Firefox ESR", "Browsing History")->size.endsWith(" KB"));
    EXPECT_EQ(s.node("Opera", "Browsing History")->size, "2 Items");

    // Untick all of Opera from its row, and Chrome's passwords from the
    // category list of the shown browser.
    int operaRow = -1, chromeRow = -1;
    for (int i = 0; i < s.page->browserArr().size(); ++i) {
        if (s.page->browserArr()[i]->name == "Opera")
            operaRow = i;
        if (s.page->browserArr()[i]->name == "Google Chrome")
            chromeRow = i;
    }
    // Clicking Opera's row unticks it whole (isSelect 0). Unticking one of Chrome's categories
    // leaves Chrome partly ticked, which these tests read as isSelect 2, against 1 for fully
    // ticked.
    s.click(s.page->leftTableView(), operaRow);
    EXPECT_EQ(s.node("Opera")->isSelect, 0);
    s.page->selectRow(s.page->leftTableView(), chromeRow);
    EXPECT_EQ(s.page->nameLabel()->text(), "Google Chrome");
    const BrowerObjPtr chrome = s.node("Google Chrome");
    s.click(s.page->rightTableView(), int(chrome->chrArr.indexOf(s.node("Google Chrome", "Save Password"))));
    EXPECT_EQ(chrome->isSelect, 2);
    // Below the last row nothing changes.
    s.click(s.page->rightTableView(), 99);
    EXPECT_EQ(chrome->isSelect, 2);

    const QString operaBefore = dump(s.h.operaDir() + "/History");
    s.clean();
    // No browser is running, so askToClose is never called.
    EXPECT_TRUE(s.asked.isEmpty());
    EXPECT_FALSE(s.page->cleanEndView()->isHidden());
    EXPECT_FALSE(s.page->cleanButton()->buttonEnabled());
    EXPECT_EQ(s.node("Google Chrome", "Browsing History")->size, "0 Item");
    // Save Password was unticked, so it keeps its one login in both the shown size and the Login
    // Data file. Opera was unticked, so its History file is byte-for-byte unchanged.
    EXPECT_EQ(s.node("Google Chrome", "Save Password")->size, "1 Items");
    EXPECT_EQ(s.node("Firefox ESR", "Browsing History")->size, "0 Item");
    EXPECT_EQ(s.node("Opera", "Browsing History")->size, "2 Items");
    EXPECT_EQ(dump(s.h.operaDir() + "/History"), operaBefore);
    EXPECT_EQ(scalar(s.h.chromeDir() + "/Default/Login Data", "SELECT count(*) FROM logins"), 1);
    EXPECT_EQ(s.page->cleanEndNote()->text(), "The selected browser data has been removed.");
    for (const BrowerObjPtr& b : s.page->browserArr())
        EXPECT_EQ(b->isSelect, 0);

    s.page->cleanEndBackHomeButtonAction();
    // Waits out the slide animation before hit-testing the scan button.
    QTest::qWait(700);
    EXPECT_TRUE(s.onTop(s.child<QWidget>("scanButton")));
}

TEST(InternetScreen, NoBrowserMeansEmptyListsAndNoClean)
{
    Screen s({"Text Editor"});
    s.scan();
    EXPECT_TRUE(s.page->browserArr().isEmpty());
    EXPECT_EQ(s.page->leftTableView()->model()->rowCount(), 0);
    EXPECT_EQ(s.page->rightTableView()->model()->rowCount(), 0);
    EXPECT_TRUE(s.page->nameLabel()->text().isEmpty());
    EXPECT_FALSE(s.page->cleanButton()->buttonEnabled());
}

TEST(InternetScreen, ARunningBrowserIsClosedBeforeTheCleanOrTheCleanIsCancelled)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a browser as the test user";
    // Needs root to start a process as uid 4253. startAsBrowser then runs a program named opera as
    // that user, which the page must find running at clean time.
    useUid(4253);
    Screen s({"Opera"});
    makeOpera(s.h, 3);
    chownHome(s.h);
    s.scan();

    TempTree bin;
    QProcess opera;
    ASSERT_TRUE(startAsBrowser(opera, bin, "opera"));

    // Refusing the close leaves the browser running, its 3 history rows in place, and no end view
    // shown.
    s.answer = false;
    s.page->cleanButtonAction();
    EXPECT_EQ(s.asked, QStringList{"Opera"});
    EXPECT_EQ(opera.state(), QProcess::Running);
    EXPECT_EQ(scalar(s.h.operaDir() + "/History", "SELECT count(*) FROM urls"), 3);
    EXPECT_TRUE(s.page->cleanEndView()->isHidden());

    s.answer = true;
    s.clean();
    EXPECT_TRUE(opera.state() == QProcess::NotRunning || opera.waitForFinished(1000));
    EXPECT_EQ(scalar(s.h.operaDir() + "/History", "SELECT count(*) FROM urls"), 0);
    EXPECT_EQ(s.node("Opera", "Browsing History")->size, "0 Item");
}

TEST(InternetScreen, ACategoryThatFailedIsShownAsFailedAndNamedOnTheEndView)
{
    Screen s({"Google Chrome"});
    makeChrome(s.h, 2);
    chownHome(s.h);
    s.scan();
    sqlite3* holder = nullptr;
    // BEGIN IMMEDIATE takes the database's write lock and holds it through the clean. The History
    // category therefore fails as "in use", while Cookies is still cleaned.
    sqlite3_open(QFile::encodeName(s.h.chromeDir() + "/Default/History").constData(), &holder);
    sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    s.clean();
    sqlite3_close(holder);
    EXPECT_EQ(s.node("Google Chrome", "Browsing History")->size, "Failed");
    EXPECT_EQ(s.node("Google Chrome", "Cookies")->size, "0 Item");
    EXPECT_TRUE(s.page->cleanEndNote()->text().contains("Google Chrome – Browsing History: the database is in use"))
        << s.page->cleanEndNote()->text().toStdString();

    // A file with the immutable flag, which not even its owner may remove.
    Screen flagged({"Google Chrome"});
    makeChrome(flagged.h, 2);
    const QString visited = flagged.h.chromeDir() + "/Default/Visited Links";
    QFile(visited).open(QIODevice::WriteOnly);
    chownHome(flagged.h);
    // Sets FS_IMMUTABLE_FL on the file through the same descriptor. The `|=` inside the call adds
    // the flag to `flags` before its address is passed.
    const int fd = ::open(QFile::encodeName(visited).constData(), O_RDONLY);
    int flags = 0;
    if (::geteuid() != 0 || fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0
        || ::ioctl(fd, FS_IOC_SETFLAGS, &(flags |= FS_IMMUTABLE_FL)) != 0) {
        if (fd >= 0)
            ::close(fd);
        GTEST_SKIP() << "the immutable flag needs root and a file system that keeps it";
    }
    flagged.scan();
    flagged.clean();
    // Clears the flag again after the clean so the temporary home can be removed; the file must
    // still exist, since the clean could not delete it.
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    ::close(fd);
    EXPECT_EQ(flagged.node("Google Chrome", "Browsing History")->outcome, BrowerObj::Outcome::Failed);
    EXPECT_EQ(flagged.child<QLabel>("cleanEndTitle")->text(), "Some data could not be cleaned");
    EXPECT_TRUE(QFileInfo::exists(visited));
}

TEST(InternetScreen, TheCloseDialogTellsItsDelegateOnlyOnClose)
{
    // Counts calls to closeBrowerButtonAction, to show that cancel never calls the delegate and
    // close calls it once.
    struct Delegate : CloseBrowerVCDelegate
    {
        int calls = 0;
        void closeBrowerButtonAction() override { ++calls; }
    } delegate;
    CloseBrowerViewController dialog;
    dialog.setDelegate(&delegate);
    dialog.setBrowserNames({"Google Chrome", "Opera"});
    EXPECT_TRUE(dialog.noteLabel()->text().startsWith("Google Chrome, Opera must be closed"));
    EXPECT_TRUE(dialog.cancelButton()->buttonEnabled());
    EXPECT_TRUE(dialog.closeButton()->buttonEnabled());
    dialog.cancelButtonAction();
    EXPECT_EQ(delegate.calls, 0);
    dialog.closeButtonAction();
    EXPECT_EQ(delegate.calls, 1);
}

TEST(InternetScreen, AFlatpakBrowserBesideTheSystemsOwnIsNotListedAndItsProfileStaysAsItWas)
{
    Screen s({"Firefox ESR"});
    // Adds a Flatpak Firefox desktop entry and a Wine-launched one beside the native Firefox ESR;
    // the scan must list only Firefox ESR.
    s.apps.file("applications/org.mozilla.firefox.desktop",
                "[Desktop Entry]\nType=Application\nName=Firefox\nX-Flatpak=org.mozilla.firefox\n"
                "Exec=/usr/bin/flatpak run --branch=stable --command=firefox org.mozilla.firefox @@u %u @@\n");
    s.apps.file("applications/safari.desktop",
                "[Desktop Entry]\nType=Application\nName=Safari\nExec=env WINEPREFIX=/w wine Safari.exe\n");
    makeFirefox(s.h, 3, s.firefoxInstall);
    // The Flatpak's own profile, laid out as the native one.
    Home flat;
    // Builds a second Firefox profile in its own Home, then moves it to where a Flatpak keeps one
    // under the first home's .var/app.
    makeFirefox(flat, 4);
    const QString flatRoot = s.h.home + "/.var/app/org.mozilla.firefox/.mozilla";
    QDir().mkpath(QFileInfo(flatRoot).path());
    ASSERT_TRUE(QDir().rename(flat.home + "/.mozilla", flatRoot));
    chownHome(s.h);
    const QString flatPlaces = flatRoot + "/firefox/k3x9.default-release/places.sqlite";
    // places.sqlite together with its -wal file, so a write that has not yet been checkpointed
    // into the main file would still show as a change.
    const QByteArray flatBefore = TempTree::read(flatPlaces) + TempTree::read(flatPlaces + "-wal");

    s.scan();
    ASSERT_EQ(s.page->browserArr().size(), 1);
    EXPECT_EQ(s.page->browserArr()[0]->name, "Firefox ESR");
    s.clean();
    EXPECT_EQ(scalar(s.h.firefoxProfile() + "/places.sqlite", "SELECT count(*) FROM moz_historyvisits"), 0);
    EXPECT_EQ(TempTree::read(flatPlaces) + TempTree::read(flatPlaces + "-wal"), flatBefore);
    EXPECT_TRUE(QFileInfo::exists(flatRoot + "/firefox/k3x9.default-release/cookies.sqlite"));
}

TEST(InternetScreen, ACategoryWithNoCleanIsNeverCalledCleaned)
{
    TempTree t;
    QString list = QString::fromUtf8(TempTree::read(QStringLiteral(TV_SOURCE_DIR "/resources/share/EraserHistory.plist")));
    // Inserts a Form Values category for Firefox just before the Session key, a category the page
    // can list but has no clean for.
    list.replace("<key>Session</key>", "<key>Form Values</key><string>%@/.mozilla/firefox/</string><key>Session</key>");
    Screen s({"Firefox ESR"}, t.file("EraserHistory.plist", list.toUtf8()));
    makeFirefox(s.h, 2, s.firefoxInstall);
    chownHome(s.h);
    s.scan();
    const BrowerObjPtr form = s.node("Firefox ESR", "Form Values");
    // An empty size before and after the clean, an Untouched outcome, and a mention on the end
    // view: the category is never reported as cleaned, so the title is not "Cleaning complete".
    EXPECT_EQ(form->size, "");
    s.clean();
    EXPECT_EQ(form->outcome, BrowerObj::Outcome::Untouched);
    EXPECT_EQ(form->size, "");
    EXPECT_EQ(s.node("Firefox ESR", "Cookies")->outcome, BrowerObj::Outcome::Cleaned);
    EXPECT_NE(s.child<QLabel>("cleanEndTitle")->text(), "Cleaning complete");
    EXPECT_TRUE(s.page->cleanEndNote()->text().contains("Form Values")) << s.page->cleanEndNote()->text().toStdString();
}

TEST(InternetScreen, ABrowserWithNoProfileOrNothingToCleanIsNeverCalledComplete)
{
    Screen s({"Firefox ESR", "Opera"});
    makeFirefox(s.h, 3, s.firefoxInstall);
    // Firefox's own profile is gone; the older build's one beside it is not
    // Firefox's to use and stays as it is.
    QDir(s.h.firefoxProfile()).removeRecursively();
    QDir(s.h.firefoxCache()).removeRecursively();
    chownHome(s.h);
    const QString old = s.h.firefoxRoot() + "/old1.default/places.sqlite";
    const QByteArray oldBefore = TempTree::read(old);
    s.scan();
    ASSERT_EQ(s.page->browserArr().size(), 2);
    EXPECT_EQ(s.node("Firefox ESR", "Browsing History")->size, "No profile");
    // The browser's own row says so, before any clean.
    EXPECT_TRUE(BrowserListModel::noProfile(*s.node("Firefox ESR")));
    const int row = int(s.page->browserArr().indexOf(s.node("Firefox ESR")));
    // Column 1 of the browser list carries the no-profile tooltip before any clean.
    EXPECT_TRUE(s.page->leftTableView()->model()->data(s.page->leftTableView()->model()->index(row, 1), Qt::ToolTipRole)
                    .toString()
                    .contains("no profile"));
    s.clean();
    EXPECT_EQ(TempTree::read(old), oldBefore);
    EXPECT_EQ(s.node("Firefox ESR", "Cookies")->outcome, BrowerObj::Outcome::NoProfile);
    // Opera has a .desktop file but no makeOpera data, so its categories end as NothingFound.
    EXPECT_EQ(s.node("Opera", "Cookies")->outcome, BrowerObj::Outcome::NothingFound);
    const QString title = s.child<QLabel>("cleanEndTitle")->text();
    const QString note = s.page->cleanEndNote()->text();
    EXPECT_EQ(title, "Nothing was found to clean");
    EXPECT_TRUE(note.contains("Firefox ESR: no profile")) << note.toStdString();
    EXPECT_TRUE(note.contains("Opera – Cookies: nothing found to clean")) << note.toStdString();
    EXPECT_FALSE(note.contains("removed")) << note.toStdString();

    // With something cleaned beside what was not found: still not complete.
    Screen mixed({"Firefox ESR", "Opera"});
    makeFirefox(mixed.h, 2, mixed.firefoxInstall);
    chownHome(mixed.h);
    mixed.scan();
    mixed.clean();
    EXPECT_EQ(mixed.child<QLabel>("cleanEndTitle")->text(), "Some data was not found");
    EXPECT_FALSE(mixed.page->cleanEndNote()->text().contains("Firefox ESR")) << mixed.page->cleanEndNote()->text().toStdString();
}

TEST(InternetScreen, ABrowserTheTableCannotCleanIsSaidSoAndNeverTickedOrCalledComplete)
{
    TempTree plists;
    // Opera's entry is missing from a table that has Firefox's.
    QByteArray shipped = TempTree::read(TV_SOURCE_DIR "/resources/share/EraserHistory.plist");
    // Cuts Opera's entry from its key to the end of the first "</dict>" after it, 7 being the
    // length of "</dict>". For example, with the key at 100 and "</dict>" at 400, 307 characters
    // are removed, positions 100 to 406.
    const qsizetype opera = shipped.indexOf("<key>Opera</key>");
    ASSERT_GT(opera, 0);
    shipped.remove(opera, shipped.indexOf("</dict>", opera) + 7 - opera);
    plists.file("noopera.plist", shipped);
    plists.file("garbage.plist", "<plist><dict><key>Opera");
    const struct
    {
        QString plist;
        QString why;
    } cases[] = {{plists / "missing.plist", "cannot be read"},
                 {plists / "garbage.plist", "cannot be read"},
                 {plists / "noopera.plist", "has no entry"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plist.toStdString());
        Screen s({"Opera"}, c.plist);
        makeOpera(s.h, 2);
        chownHome(s.h);
        s.scan();
        const BrowerObjPtr opera = s.node("Opera");
        EXPECT_EQ(opera->isSelect, 0);
        EXPECT_FALSE(s.page->cleanButton()->buttonEnabled());
        // Its check stays empty when clicked.
        s.click(s.page->leftTableView(), 0);
        EXPECT_EQ(opera->isSelect, 0);
        EXPECT_FALSE(s.page->cleanButton()->buttonEnabled());
        const QString tip =
            s.page->leftTableView()->model()->data(s.page->leftTableView()->model()->index(0, 1), Qt::ToolTipRole).toString();
        EXPECT_TRUE(tip.contains(c.why)) << tip.toStdString();
        // A clean started anyway (by a key) attempts nothing and says so.
        s.clean();
        EXPECT_EQ(s.child<QLabel>("cleanEndTitle")->text(), "Nothing was cleaned");
        EXPECT_EQ(scalar(s.h.operaDir() + "/History", "SELECT count(*) FROM urls"), 2);
    }
}

TEST(InternetScreen, EveryWayBackLeavesTheScanButtonOnTopAndWorking)
{
    Screen s({"Opera"});
    makeOpera(s.h, 2);
    chownHome(s.h);
    auto* scanButton = s.child<QWidget>("scanButton");
    ASSERT_TRUE(scanButton);
    EXPECT_TRUE(s.onTop(scanButton));

    // Clicks whatever widget is at the scan button's centre, so the scan starts only if that
    // button is really on top.
    auto scanByClick = [&] {
        QSignalSpy done(s.page.get(), &InternetViewController::scanFinished);
        QTest::mouseClick(s.page->childAt(scanButton->mapTo(s.page.get(), scanButton->rect().center())),
                          Qt::LeftButton);
        return done.wait(10000);
    };
    // From the detail view.
    ASSERT_TRUE(scanByClick());
    QTest::qWait(700);
    // The detail view slides over the scan button after a scan.
    EXPECT_FALSE(s.onTop(scanButton));
    QTest::mouseClick(s.child<QWidget>("backHomeButton"), Qt::LeftButton);
    QTest::qWait(700);
    EXPECT_TRUE(s.onTop(scanButton));

    // From the end view, by its OK and by its back arrow.
    for (const char* way : {"cleanEndOkBut", "cleanEndBack"}) {
        ASSERT_TRUE(scanByClick()) << way;
        QTest::qWait(700);
        s.clean();
        QTest::qWait(700);
        QTest::mouseClick(s.child<QWidget>(way), Qt::LeftButton);
        QTest::qWait(700);
        EXPECT_TRUE(s.onTop(scanButton)) << way;
        EXPECT_TRUE(s.page->cleanEndView()->isHidden()) << way;
    }
    // A last scan by click shows that the button still works after every way back.
    ASSERT_TRUE(scanByClick());
    EXPECT_EQ(s.page->browserArr().size(), 1);
}

TEST(InternetScreen, TheListsAreReachedAndTickedByKeysAlone)
{
    Screen s({"Google Chrome", "Opera"});
    makeChrome(s.h, 3);
    makeOpera(s.h, 3);
    chownHome(s.h);
    s.scan();
    BroTableView* browsers = s.page->leftTableView();
    BroTableView* categories = s.page->rightTableView();
    s.page->activateWindow();
    browsers->setFocus();
    // Tab focus must be in the list's focus policy for it to be reachable without a mouse.
    ASSERT_EQ(browsers->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    EXPECT_EQ(browsers->focusRow(), 0);

    // Down moves to the next browser and shows its categories.
    QTest::keyClick(browsers, Qt::Key_Down);
    EXPECT_EQ(s.page->broSelectIndex(), 1);
    EXPECT_EQ(browsers->rowNum(), 1);
    EXPECT_EQ(s.page->nameLabel()->text(), "Opera");
    // Down on the last row keeps the selection there.
    QTest::keyClick(browsers, Qt::Key_Down);  // stays on the last
    EXPECT_EQ(s.page->broSelectIndex(), 1);
    // Space ticks as a click in the check would: all its categories follow.
    QTest::keyClick(browsers, Qt::Key_Space);
    EXPECT_EQ(s.node("Opera")->isSelect, 0);
    EXPECT_EQ(s.node("Opera", "Cookies")->isSelect, 0);
    EXPECT_EQ(s.node("Google Chrome")->isSelect, 1);
    QTest::keyClick(browsers, Qt::Key_Up);
    EXPECT_EQ(s.page->nameLabel()->text(), "Google Chrome");
    // With Opera already unticked, unticking Chrome leaves nothing ticked, so the clean button
    // turns off; a second Space ticks Chrome again and turns it back on.
    QTest::keyClick(browsers, Qt::Key_Space);
    EXPECT_FALSE(s.page->cleanButton()->buttonEnabled());
    QTest::keyClick(browsers, Qt::Key_Space);
    EXPECT_TRUE(s.page->cleanButton()->buttonEnabled());

    // The categories of the shown browser: no row highlighted until Down.
    categories->setFocus();
    EXPECT_EQ(categories->rowNum(), -1);
    QTest::keyClick(categories, Qt::Key_Down);
    EXPECT_EQ(categories->rowNum(), 0);
    QTest::keyClick(categories, Qt::Key_Down);
    EXPECT_EQ(categories->rowNum(), 1);
    const BrowerObjPtr second = s.node("Google Chrome")->chrArr[1];
    // Unticking one category makes Chrome partly ticked.
    QTest::keyClick(categories, Qt::Key_Space);
    EXPECT_EQ(second->isSelect, 0);
    EXPECT_EQ(s.node("Google Chrome")->isSelect, 2);
    // Return on a row does what a click on it does.
    QTest::keyClick(categories, Qt::Key_Up);
    // Return on row 0 acts there; the second category keeps its untick.
    QTest::keyClick(categories, Qt::Key_Return);
    EXPECT_EQ(categories->rowNum(), 0);
    EXPECT_EQ(second->isSelect, 0);
    // Return on a browser row shows that browser.
    browsers->setFocus();
    QTest::keyClick(browsers, Qt::Key_Down);
    QTest::keyClick(browsers, Qt::Key_Up);
    QTest::keyClick(browsers, Qt::Key_Return);
    EXPECT_EQ(s.page->broSelectIndex(), 0);
    EXPECT_EQ(s.page->nameLabel()->text(), "Google Chrome");
}

TEST(InternetScreen, BrowserAndProfileNamesAreShownAsPlainText)
{
    Screen s({});
    // The desktop Name holds markup and an entity; the label must show them as literal text.
    s.apps.file("applications/opera.desktop",
                "[Desktop Entry]\nType=Application\nName=<b>Opera</b> &amp; more\nExec=opera %U\n");
    makeOpera(s.h, 1);
    chownHome(s.h);
    s.scan();
    ASSERT_EQ(s.page->browserArr().size(), 1);
    EXPECT_EQ(s.page->nameLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(s.page->nameLabel()->text(), "<b>Opera</b> &amp; more");
    EXPECT_EQ(s.page->cleanEndNote()->textFormat(), Qt::PlainText);
    CloseBrowerViewController dialog;
    // The dialog likewise shows the name's markup as plain characters.
    dialog.setBrowserNames({"<i>Firefox ESR</i>"});
    EXPECT_EQ(dialog.noteLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(dialog.noteLabel()->text().contains("<i>Firefox ESR</i>"));
}

TEST(InternetScreen, TheDialogAtScanNamesTheRowsOwnBrowser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a browser as the test user";
    useUid(4254);
    Screen s({});
    TempTree bin;
    QProcess firefox;
    // The browser program is started before its application.ini is added to the same folder, which
    // is also the install path given to makeFirefox. The page must then tie the running program to
    // the listed Firefox ESR row and ask about it during the scan.
    ASSERT_TRUE(startAsBrowser(firefox, bin, "firefox-esr"));
    bin.file("application.ini", "[App]\n");
    s.apps.file("applications/firefox-esr.desktop",
                QStringLiteral("[Desktop Entry]\nType=Application\nName=Firefox ESR\nExec=%1 %u\n")
                    .arg(bin / "firefox-esr")
                    .toUtf8());
    makeFirefox(s.h, 2, QFileInfo(bin.path()).canonicalFilePath());
    chownHome(s.h);
    // Refusing at scan time must leave the browser running; it is killed at the end so it does not
    // outlive the test.
    s.answer = false;
    s.page->checkOpenBrower();
    EXPECT_EQ(s.asked, QStringList{"Firefox ESR"});
    EXPECT_EQ(firefox.state(), QProcess::Running);
    firefox.kill();
    firefox.waitForFinished(5000);
}
