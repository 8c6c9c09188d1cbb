/*
 * Tests the uninstall screen against a fake machine built in a temporary tree. The UninstallScreen
 * fixture writes desktop entries, an AppImage and leftovers under a fake home, and points
 * ScanSetup and RelatedRoots at them. It swaps dpkg-query and apt-get for FakeTool scripts that
 * log their arguments. Each screen test scans through scanned(), then drives the controller by its
 * action methods. Every panel the controller would show goes through setPanelRunner, where the
 * confirmation and progress controllers are inspected, clicked and deleted. Scans and removals end
 * asynchronously, so tests wait on scanEnded or removalEnded spies and QTest::qWaitFor; the
 * UninstallRun tests skip the screen and feed records to the run directly.
 */
#include "uninstall/UninstallViewController.h"

#include "FakeTool.h"
#include "TempTree.h"
#include "Main/Tools/CustemOutlineView.h"
#include "Main/Tools/CustomTableView.h"
#include "Main/Tools/ImageAndTextCell.h"
#include "uninstall/FocusRing.h"
#include "ToolCon/TextImageButton.h"
#include "uninstall/UninstallProgressViewController.h"
#include "uninstall/UninstallRun.h"
#include "uninstall/UninstallTableModel.h"
#include "Main/TabBarView.h"
#include "ProgressView/ProgressView.h"
#include "TopView/HMTrafficButtonsContainer.h"
#include "platform/ImageStore.h"
#include "PopWindow/BlockedWindowClose.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>
#include <QFileInfo>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <unistd.h>

namespace {

// Builds the smallest desktop entry the scanner lists: a type, a name and an Exec line, with the
// Exec taken as UTF-8 so tree paths can be embedded. Its byte length counts: entry("Zed", image)
// is asserted to be 101 bytes, and that adds to the 1601-byte total of Zed's removal.
QByteArray entry(const QByteArray& name, const QString& exec)
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec.toUtf8() + "\n";
}

// The header is given with an explicit length of 11 because it holds a zero byte, at which the
// plain const char* constructor would stop. The 989 filler bytes bring the file to exactly 1000,
// which the tests read back as "1.00 KB" when the size cell is measured.
QByteArray appImageBytes()
{
    QByteArray bytes("\x7f" "ELF\x02\x01\x01\x00" "AI\x02", 11);
    return bytes + QByteArray(989, 'x');  // 1000 bytes in all
}

// A fixture machine: three applications and leftovers in a fake home.
class UninstallScreen : public ::testing::Test
{
protected:
    // Each test gets a fresh tree, and every path the fixture builds lies under it, so nothing
    // outside the tree is scanned or removed.
    TempTree tree;
    // By default dpkg-query fails on every call, so no entry is owned by a package unless
    // packagedPkg or packagesOwning replaces this tool.
    FakeTool dpkg{"dpkg-query", "exit 1\n"};
    ScanSetup setup;
    RelatedRoots roots;
    QString image;

    // Runs before each test body and lays out three applications: Zed as an AppImage in the user's
    // entries, and Alpha and Beta Tool in the system entries.
    void SetUp() override
    {
        setup.home = tree / "home";
        setup.applicationRoots = {tree.folder("home/.local/share/applications"), tree.folder("usr/share/applications")};
        setup.optRoot = tree / "opt";
        // No link folders at all, so only the application roots and the opt root are walked.
        setup.linkFolders = {};
        setup.tools.dpkgQuery = dpkg.path();
        roots = RelatedRoots::forHome(tree / "home");
        roots.etc = tree / "etc";
        roots.varCache = tree / "var/cache";
        roots.varLib = tree / "var/lib";
        roots.varLog = tree / "var/log";
        // This copies the tools as they are now. Any later change to setup.tools must be copied
        // into roots.tools again, or the leftover finder would keep calling the old dpkg-query;
        // packagedPkg and packagesOwning both do this.
        roots.tools = setup.tools;

        // Kept in `image` because Zed's Exec points at it and several tests check that this file
        // is gone or stays.
        image = tree.file("home/Apps/Zed.AppImage", appImageBytes());
        tree.file("home/.local/share/applications/zed.desktop", entry("Zed", image));
        tree.file("usr/share/applications/alpha.desktop", entry("Alpha", "alpha"));
        tree.file("usr/share/applications/beta.desktop", entry("Beta Tool", "beta"));
        // 500 bytes of settings: with the AppImage's 1000 they make the "1.50 KB" group total, and
        // with the entry's 101 the 1601 freed.
        tree.file("home/.config/zed/settings.json", QByteArray(500, 'y'));
        // A folder whose name only starts with "zed": the tests expect it to be offered with Zed
        // yet left unticked. The 15 characters of its content show as "15 byte".
        tree.file("home/.config/zedit/keep", "other program's");
    }

    // Held by unique_ptr so each helper can swap in fresh scripts; the fixture owns them until it
    // is torn down.
    std::unique_ptr<FakeTool> pkgDpkg, pkgApt;
    QString pkgEntry;

    // "Pkg": an entry of the package pkg (10 KiB installed, and installed it
    // stays); dpkg-query logs its calls, apt-get runs `aptBody`.
    void packagedPkg(const QString& aptBody)
    {
        // The entry's Exec names a program that does not exist; only dpkg-query's answer ties the
        // entry to the package pkg.
        pkgEntry = tree.file("usr/share/applications/pkg.desktop", entry("Pkg", "pkg-tool"));
        // Three answers. An ownership query (-S) says pkg owns the entry, and a status query says
        // installed. Any other query prints one tab-separated record for pkg whose fourth field,
        // 10, is its installed size in KiB: 10 × 1024 = 10240 bytes, shown as "10.24 KB".
        pkgDpkg = std::make_unique<FakeTool>(
            "dpkg-query", "echo \"$*\" >> \"$LOG\"\n"
                          "if [ \"$1\" = -S ]; then echo 'pkg: " + pkgEntry + "'; exit 0; fi\n"
                          "if [ \"$2\" = '-f=${db:Status-Status}' ]; then echo installed; exit 0; fi\n"
                          "printf 'pkg\\tpkg\\t1.0\\t10\\tno\\toptional\\tinstalled\\n'\n");
        pkgApt = std::make_unique<FakeTool>("apt-get", aptBody);
        // Both the scan's tools and the leftover roots' tools are repointed, so the listing and
        // the leftover search ask the same fakes.
        setup.tools.dpkgQuery = pkgDpkg->path();
        setup.tools.aptGet = pkgApt->path();
        roots.tools = setup.tools;
    }

    // Packages whose files are `owned` (path -> package): installed until
    // apt-get -y removes or purges one (a mark in the tree says so; nothing
    // of it is kept then), held when
    // named in `held`; apt-get -s plans each alone.
    void packagesOwning(const QHash<QString, QString>& owned, const QStringList& held = {},
                        const QString& beforeRemoval = {})
    {
        // One case arm per owned path, echoing "package: path" in the form dpkg-query -S prints,
        // for the script to match each path it is asked about.
        QString cases;
        for (auto it = owned.begin(); it != owned.end(); ++it)
            cases += "    '" + it.key() + "') echo '" + it.value() + ": " + it.key() + "';;\n";
        // Groups the quoted paths by package, so removing one package deletes every file it owns
        // in a single rm.
        QHash<QString, QStringList> files;
        for (auto it = owned.begin(); it != owned.end(); ++it)
            files[it.value()] << "'" + it.key() + "'";
        QString removals;
        for (auto it = files.begin(); it != files.end(); ++it)
            removals += "  " + it.key() + ") rm -f " + it.value().join(' ') + ";;\n";
        // A file named after a package in this folder marks it as removed. The status query then
        // exits 1 for it, and the listing reports it not-installed.
        const QString marks = tree.folder("marks");
        // In the script, an ownership query shifts off "-S --" and answers each remaining path. A
        // status query takes the package as its fourth argument, and a format beginning with @@
        // prints nothing. Any other query shifts three arguments and prints a record per package,
        // with the wanted state "hold" for names in `held` and "install" otherwise.
        pkgDpkg = std::make_unique<FakeTool>(
            "dpkg-query", "echo \"$*\" >> \"$LOG\"\n"
                          "if [ \"$1\" = -S ]; then shift 2; for p; do case \"$p\" in\n" + cases + "  esac; done; exit 0; fi\n"
                          "state() { if [ -e '" + marks + "/'\"$1\" ]; then echo not-installed; else echo installed; fi; }\n"
                          "if [ \"$2\" = '-f=${db:Status-Status}' ]; then [ -e '" + marks + "/'\"$4\" ] && exit 1; state \"$4\"; exit 0; fi\n"
                          "case \"$2\" in -f=@@*) exit 0;; esac\n"
                          "shift 3; for p; do want=install; case ' " + held.join(' ') + " ' in *\" $p \"*) want=hold;; esac\n"
                          "printf '%s\\t%s\\t1.0\\t10\\tno\\toptional\\t%s\\t%s\\n' \"$p\" \"$p\" \"$(state \"$p\")\" \"$want\"; done\n");
        // The empty loop leaves `p` set to the last argument, the package. A simulated run (-s)
        // prints only the planned Remv line. A real run first runs `beforeRemoval`, then marks the
        // package and deletes its files.
        pkgApt = std::make_unique<FakeTool>(
            "apt-get", "echo \"$*\" >> \"$LOG\"\n"
                       "for p; do :; done\n"
                       "case \"$*\" in -s*) echo \"Remv $p [1.0]\"; exit 0;; esac\n"
                       + beforeRemoval + "\ntouch '" + marks + "/'\"$p\"\ncase \"$p\" in\n" + removals + "esac\n");
        setup.tools.dpkgQuery = pkgDpkg->path();
        setup.tools.aptGet = pkgApt->path();
        roots.tools = setup.tools;
    }

    // An executable file in the tree.
    QString program(const QString& rel)
    {
        // setPermissions replaces every permission bit, so the script ends up readable, writable
        // and executable by its owner alone.
        const QString path = tree.file(rel, "#!/bin/sh\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // Confirms with what `look` leaves ticked once the plan is in, and
    // returns the end view's message.
    QString removeWith(UninstallViewController& screen, const std::function<void()>& start,
                       const std::function<void(MakeSureUninstallViewController*)>& look = {})
    {
        // The runner captures `message` by reference and fills it from the progress panel's end
        // view. The confirmation is clicked only after planPending turns false, so `look` sees the
        // finished package plan.
        QString message;
        screen.setPanelRunner([&](PanelController* controller) {
            if (auto* confirm = qobject_cast<MakeSureUninstallViewController*>(controller)) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return !confirm->planPending(); }, 10000));
                if (look)
                    look(confirm);
                confirm->clickedDeleteBtn();
            } else if (auto* progress = qobject_cast<UninstallProgressViewController*>(controller)) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return progress->endShown() && !progress->messageText().isEmpty(); },
                                            10000));
                message = progress->messageText();
            }
            // The runner deletes every controller handed to it, whichever kind it is.
            delete controller;
        });
        // The spy exists before `start` runs, so a removalEnded emitted during start is still
        // caught.
        QSignalSpy removed(&screen, &UninstallViewController::removalEnded);
        start();
        EXPECT_TRUE(removed.wait(15000));
        return message;
    }

    std::unique_ptr<UninstallViewController> scanned()
    {
        // The false third argument builds the screen without the deferred startup scan that
        // TheScanOfAStartingScreenWaitsForTheEventLoop checks, so the scan starts here by the
        // explicit call.
        auto screen = std::make_unique<UninstallViewController>(setup, roots, false);
        QSignalSpy ended(screen.get(), &UninstallViewController::scanEnded);
        screen->begimScanFile();
        // The scan has begun but not ended on return: isScan is already true and the tab segment
        // is not yet marked ended.
        EXPECT_TRUE(screen->isScan());
        EXPECT_FALSE(screen->typeSegment()->isEndit());
        EXPECT_TRUE(ended.wait(10000));
        return screen;
    }

    // Indexes the screen's table model; the row counts in showList order, so any search or sort in
    // force changes what a row number means.
    static QModelIndex cell(UninstallViewController& s, int row, int column)
    {
        return s.model()->index(row, column);
    }
};

// Searches fullList(0), not showList, so a search cannot hide a record. It returns null when no
// record has the path, which tests use to prove a record left the list.
AMAppItemPtr recordAt(const UninstallViewController& s, const QString& path)
{
    for (const auto& item : s.fullList(0))
        if (item->path == path)
            return item;
    return nullptr;
}

// Each record of the group with whether it starts ticked, by path.
QHash<QString, bool> ticks(const AMAppGroup& group)
{
    // A path seen twice keeps the later record's default tick.
    QHash<QString, bool> out;
    for (const auto& r : group)
        out.insert(r->path, r->defaultTicked);
    return out;
}

// Looks only at what is shown, in shown order, and returns the first match; a record that is
// filtered out or removed gives -1.
int rowOf(const UninstallViewController& s, const QString& name)
{
    for (int i = 0; i < s.showList().size(); ++i)
        if (s.showList()[i]->name == name)
            return i;
    return -1;
}

}  // namespace

// Three entries are listed, so the header says 3 items and the count line "Total: 3 Items".
// Uninstall stays off until something is ticked.
TEST_F(UninstallScreen, ScanFillsTheTabsAndTheCountLineFollowsTicksAndSearch)
{
    auto screen = scanned();
    EXPECT_FALSE(screen->isScan());
    EXPECT_TRUE(screen->typeSegment()->isEndit());
    ASSERT_EQ(screen->showList().size(), 3);
    EXPECT_EQ(screen->nameColumnTitle(), "   Applications(Total: 3 items)");
    EXPECT_EQ(screen->countLineText(), "Total: 3 Items");
    EXPECT_FALSE(screen->uninstallEnabled());

    CheckButtonCell box;
    // The CheckButtonCell only stands in for the clicked cell; the model index picks the row. A
    // second click on Alpha unticks it again.
    screen->clickButtonAction(&box, cell(*screen, rowOf(*screen, "Alpha"), UninstallTableModel::CheckBox));
    EXPECT_EQ(screen->countLineText(), "Selected: 1/3 Items");
    EXPECT_EQ(screen->selectAllText(), "Select all");
    EXPECT_TRUE(screen->uninstallEnabled());
    screen->clickButtonAction(&box, cell(*screen, rowOf(*screen, "Alpha"), UninstallTableModel::CheckBox));
    EXPECT_TRUE(screen->tickedList(0).isEmpty());

    // With a search in force Select all ticks exactly the shown records;
    // pressing it again empties the whole ticked list.
    screen->searchField()->setText("bet");
    // "bet" matches only Beta Tool. The header counts the shown rows, so it reads Total: 1.
    ASSERT_EQ(screen->showList().size(), 1);
    EXPECT_EQ(screen->nameColumnTitle(), "   Applications(Total: 1 items)");
    screen->selectAllButtonAction();
    EXPECT_EQ(screen->tickedList(0).size(), 1);
    EXPECT_EQ(screen->tickedList(0)[0]->name, "Beta Tool");
    screen->selectAllButtonAction();
    EXPECT_TRUE(screen->tickedList(0).isEmpty());
    // The count line uses "Item" for one and "Items" for three, while the header always says
    // "items".
    EXPECT_EQ(screen->countLineText(), "Total: 1 Item");
    screen->closeSearchButton();
    EXPECT_EQ(screen->showList().size(), 3);

    // Header sort: the first click on the name sorts descending.
    screen->tableDidClickColumn(UninstallTableModel::AppName);
    EXPECT_EQ(screen->showList().first()->name, "Zed");
    screen->tableDidClickColumn(UninstallTableModel::AppName);
    EXPECT_EQ(screen->showList().first()->name, "Alpha");

    // Sizes are measured when a row's size cell is first asked for, once.
    const int zed = rowOf(*screen, "Zed");
    const AMAppItemPtr record = screen->showList()[zed];
    // No size is measured at scan time, so the record still shows "0KB".
    EXPECT_EQ(record->size, "0KB");
    QSignalSpy changed(screen->model(), &QAbstractItemModel::dataChanged);
    // Asking for the display value of the size cell starts the measurement, which reports back
    // through dataChanged. The 1000-byte AppImage then reads "1.00 KB".
    screen->model()->data(cell(*screen, zed, UninstallTableModel::Size), Qt::DisplayRole);
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(record->size, "1.00 KB");
    // Asking again measures nothing new: no dataChanged arrives within 300 ms.
    screen->model()->data(cell(*screen, zed, UninstallTableModel::Size), Qt::DisplayRole);
    EXPECT_FALSE(changed.wait(300));

    // Another tab shows its own (empty) list.
    screen->typeSegment()->buttonSelectAction("1");
    EXPECT_EQ(screen->appsType(), 1);
    EXPECT_EQ(screen->nameColumnTitle(), "   Items(Total: 0 items)");
    EXPECT_EQ(screen->countLineText(), "Total: 0 Item");
}

TEST_F(UninstallScreen, TheScanOfAStartingScreenWaitsForTheEventLoop)
{
    // This dpkg-query appends its arguments to the log, so any call made during startup would
    // show.
    FakeTool logging{"dpkg-query", "echo \"$*\" >> \"$LOG\"\nexit 1\n"};
    setup.tools.dpkgQuery = logging.path();
    // True marks a starting screen, whose scan waits until the event loop runs.
    UninstallViewController screen(setup, roots, true);
    // Anything started in the background has had its time.
    QThreadPool::globalInstance()->waitForDone(10000);
    EXPECT_FALSE(screen.isScan());
    EXPECT_EQ(logging.log(), "") << "dpkg-query ran while the program was still starting";

    QSignalSpy ended(&screen, &UninstallViewController::scanEnded);
    // Waiting on the spy spins the event loop; only then does the scan run and issue its -S
    // ownership query.
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_TRUE(logging.log().contains("-S")) << logging.log().toStdString();
}

TEST_F(UninstallScreen, ConfirmationTicksOnlyWhatTheFinderProposes)
{
    auto screen = scanned();
    const int zed = rowOf(*screen, "Zed");
    ASSERT_GE(zed, 0);
    // One group per record: Zed's AppImage first, followed by the leftovers the finder proposes
    // for it.
    const auto groups = screen->groupsFor({screen->showList()[zed]});
    ASSERT_EQ(groups.size(), 1);
    ASSERT_EQ(groups[0].size(), 3);  // the AppImage, ~/.config/zed, ~/.config/zedit

    MakeSureUninstallViewController confirm;
    confirm.setAllRelaltedFiles(groups);
    EXPECT_EQ(confirm.selectDeletePath().size(), 2);  // zedit starts unticked
    // The group box shows three states: mixed while only some rows are ticked, then all after one
    // click, then none after the next.
    EXPECT_EQ(confirm.groupPicture(0), "checkbox_election");
    const QModelIndex group = confirm.outlineView()->model()->index(0, 0);
    confirm.selectRemoveLanguage(group);
    EXPECT_EQ(confirm.groupPicture(0), "checkbox_yes");
    confirm.selectRemoveLanguage(group);
    EXPECT_EQ(confirm.groupPicture(0), "checkbox_no");
    EXPECT_FALSE(confirm.uninstallButton()->buttonEnabled());
    // Child row 0 of the group is the AppImage. Ticking it alone enables Uninstall and makes it
    // the only path to delete.
    confirm.selectRemoveLanguage(confirm.outlineView()->model()->index(0, 0, group));
    EXPECT_TRUE(confirm.uninstallButton()->buttonEnabled());
    EXPECT_EQ(confirm.selectDeletePath(), AMAppItemList{groups[0][0]});
    // No package record is in these groups, so there is no plan line.
    EXPECT_TRUE(confirm.planText().isEmpty());

    // A package names every package that would go; one the system needs cannot be ticked.
    auto package = std::make_shared<AMAppItem>();
    package->name = "Pkg";
    package->kind = AppKind::Package;
    package->alsoRemoves = {"pkg", "pkg-data"};
    auto needed = std::make_shared<AMAppItem>();
    needed->name = "Core";
    needed->kind = AppKind::Package;
    // A blocked record starts unticked, and clicking its group's box leaves the ticked list
    // unchanged.
    needed->blocked = true;
    needed->defaultTicked = false;
    needed->failReason = "removing core would remove libc6";
    MakeSureUninstallViewController packages;
    packages.setAllRelaltedFiles({{package}, {needed}});
    EXPECT_EQ(packages.planText(), "Packages to be removed: pkg, pkg-data");
    EXPECT_EQ(packages.selectDeletePath(), AMAppItemList{package});
    packages.selectRemoveLanguage(packages.outlineView()->model()->index(1, 0));
    EXPECT_EQ(packages.selectDeletePath(), AMAppItemList{package});

    // A long plan is shown whole: the panel grows rather than cut it.
    const int before = packages.height();
    for (int i = 0; i < 40; ++i)
        package->alsoRemoves << QString("libsomething-extra%1").arg(i);
    MakeSureUninstallViewController longPlan;
    longPlan.setAllRelaltedFiles({{package}});
    EXPECT_GT(longPlan.height(), before + 60);
    EXPECT_GT(longPlan.uninstallButton()->y(), 348);
}

TEST_F(UninstallScreen, RemovalFromTheTrashButtonEndsWithATrueMessage)
{
    auto screen = scanned();
    QString message;
    bool endShownAtClose = false;
    QRect bar;
    // Confirms at once; the progress panel is dismissed by its title bar's
    // close button once it shows its end.
    screen->setPanelRunner([&](PanelController* controller) {
        if (auto* confirm = qobject_cast<MakeSureUninstallViewController*>(controller)) {
            confirm->clickedDeleteBtn();
        } else if (auto* progress = qobject_cast<UninstallProgressViewController*>(controller)) {
            bar = progress->progressBar()->geometry();
            (void)QTest::qWaitFor([&] { return progress->endShown(); }, 10000);
            endShownAtClose = progress->endShown();
            message = progress->messageText();
            progress->tabBarView()->closeButton()->click();
        }
        delete controller;
    });
    // A search in force stays in force after the removal.
    screen->searchField()->setText("e");
    // "e" matches Zed and Beta Tool, but not Alpha.
    ASSERT_EQ(screen->showList().size(), 2);  // Zed and Beta Tool
    QSignalSpy removed(screen.get(), &UninstallViewController::removalEnded);
    // The trash button removes its own row without any tick; the screen turns busy at once.
    screen->trashClicked(cell(*screen, rowOf(*screen, "Zed"), UninstallTableModel::Trash));
    EXPECT_TRUE(screen->isBusy());
    ASSERT_TRUE(removed.wait(10000));
    EXPECT_FALSE(screen->isBusy());
    // Pins the progress bar's geometry inside the panel.
    EXPECT_EQ(bar, QRect(32, 118, 496, 4));

    EXPECT_TRUE(endShownAtClose);
    EXPECT_FALSE(QFileInfo::exists(image));
    EXPECT_FALSE(QFileInfo::exists(tree / "home/.local/share/applications/zed.desktop"));
    EXPECT_FALSE(QFileInfo::exists(tree / "home/.config/zed"));
    // The unticked ~/.config/zedit stays, since only what is ticked by default is removed.
    EXPECT_TRUE(QFileInfo::exists(tree / "home/.config/zedit/keep"));
    // 1000 bytes of AppImage, its 101-byte entry and 500 of settings, counted once each.
    ASSERT_EQ(entry("Zed", image).size(), 101);
    // Counted once each: 1000 + 101 + 500 = 1601 bytes, shown as "1.60 KB". The unticked 15 bytes
    // of zedit are not part of it.
    EXPECT_EQ(screen->lastRun()->totalSize(), 1601u);
    EXPECT_TRUE(message.startsWith("Tarnwick Vantoly has successfully removed"));
    EXPECT_TRUE(message.contains("1.60 KB"));
    // Zed left the full list (3 to 2), while the search "e" stays, so only Beta Tool is shown.
    EXPECT_EQ(rowOf(*screen, "Zed"), -1);
    EXPECT_EQ(screen->searchField()->text(), "e");
    ASSERT_EQ(screen->showList().size(), 1);
    EXPECT_EQ(screen->nameColumnTitle(), "   Applications(Total: 1 items)");
    EXPECT_EQ(screen->fullList(0).size(), 2);

    // Refresh finds a new program; the header counts what is shown.
    tree.file("usr/share/applications/echo.desktop", entry("Echo", "echo-tool"));
    // With "e" still in force, the refreshed list shows Beta Tool and the new Echo: two rows.
    screen->refButtonAction();
    // The walk runs off the window's thread: Refresh returns at once.
    EXPECT_TRUE(screen->isScan());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isScan(); }, 10000));
    EXPECT_EQ(screen->showList().size(), 2);
    EXPECT_EQ(screen->nameColumnTitle(), "   Applications(Total: 2 items)");
}

TEST_F(UninstallScreen, TheConfirmationOpensAtOnceAndItsPackagePlanFollowsWhenAptAnswers)
{
    // apt-get sleeps 2 s before it prints its plan, which gives the confirmation something to wait
    // for.
    packagedPkg("sleep 2\necho 'Remv pkg [1.0]'\n");
    // A system leftover each: whose it is must be asked.
    tree.file("etc/pkg.conf", "p");
    tree.file("etc/alpha.conf", "a");
    auto screen = scanned();
    const int row = rowOf(*screen, "Pkg");
    ASSERT_GE(row, 0);
    // The scan has already asked about ownership; the later count is taken as a difference from
    // this one.
    const qsizetype ownershipAtScan = pkgDpkg->log().count("-S --");

    QElapsedTimer clock;
    qint64 openedAt = -1, filledAt = -1;
    QString planAtOpen, sizeAtOpen, planFilled, sizeFilled;
    bool enabledAtOpen = true;
    // Records when the confirmation opens and when Uninstall turns on. qWaitFor spins the event
    // loop meanwhile, so the screen's background work can finish.
    screen->setPanelRunner([&](PanelController* controller) {
        if (auto* confirm = qobject_cast<MakeSureUninstallViewController*>(controller)) {
            openedAt = clock.elapsed();
            planAtOpen = confirm->planText();
            enabledAtOpen = confirm->uninstallButton()->buttonEnabled();
            const QModelIndex group = confirm->outlineView()->model()->index(0, 0);
            sizeAtOpen = confirm->outlineView()->model()->index(0, 2, group).data().toString();
            // The panel's own loop runs while apt-get works.
            if (QTest::qWaitFor([&] { return confirm->uninstallButton()->buttonEnabled(); }, 10000))
                filledAt = clock.elapsed();
            planFilled = confirm->planText();
            sizeFilled = confirm->outlineView()->model()->index(0, 2, group).data().toString();
        }
        delete controller;
    });
    // The window answers throughout: gaps between timer ticks are measured.
    qint64 last = 0, worst = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        worst = std::max(worst, clock.elapsed() - last);
        last = clock.elapsed();
    });
    CheckButtonCell box;
    screen->clickButtonAction(&box, cell(*screen, row, UninstallTableModel::CheckBox));
    screen->clickButtonAction(&box, cell(*screen, rowOf(*screen, "Alpha"), UninstallTableModel::CheckBox));
    clock.start();
    tick.start();
    screen->uninstallAppButtonAction();
    EXPECT_TRUE(screen->isBusy());
    // Clicks meanwhile change nothing.
    screen->clickButtonAction(&box, cell(*screen, row, UninstallTableModel::CheckBox));
    EXPECT_EQ(screen->tickedList(0).size(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return filledAt >= 0; }, 15000));
    tick.stop();
    EXPECT_LT(worst, 250);  // apt-get alone takes 2 s; a loaded machine adds its own pauses

    // Open well before apt-get has answered, the plan marked as being worked out.
    EXPECT_LT(openedAt, 1000);
    EXPECT_EQ(planAtOpen, "Packages to be removed: being worked out with the package manager…");
    EXPECT_EQ(sizeAtOpen, "…");
    EXPECT_FALSE(enabledAtOpen);
    // Uninstall only once the plan is shown.
    EXPECT_GE(filledAt, 2000);
    EXPECT_EQ(planFilled, "Packages to be removed: pkg");
    // The fake's 10 KiB installed size: 10 × 1024 = 10240 bytes, shown as "10.24 KB".
    EXPECT_EQ(sizeFilled, "10.24 KB");
    // Both groups' leftovers in one ownership question.
    EXPECT_EQ(pkgDpkg->log().count("-S --") - ownershipAtScan, 1);
    EXPECT_FALSE(screen->isBusy());
    // Never shown, yet measured: the package's installed size.
    EXPECT_EQ(screen->showList()[row]->size, "10.24 KB");
}

namespace {

// Keeps the first list handed to uninstallConfirmed; the second list is ignored.
struct ConfirmedTicks : MakeSureUninstallVCDelegate
{
    AMAppItemList ticked;
    void completeCleanRelatedFiles() override {}
    void uninstallConfirmed(const AMAppItemList& t, const AMAppItemList&) override { ticked = t; }
};

}  // namespace

TEST_F(UninstallScreen, EveryTickChangeInTheConfirmationIsDrawnAndTheRemovalFollowsIt)
{
    auto screen = scanned();
    const auto groups = screen->groupsFor({screen->showList()[rowOf(*screen, "Zed")]});
    ASSERT_EQ(groups.size(), 1);
    ASSERT_EQ(groups[0].size(), 3);
    int settingsRow = -1, otherRow = -1;
    // The rows are found by path suffix, since the group's order past its first row is not
    // assumed. "/.config/zed" does not match the zedit path.
    for (int r = 0; r < groups[0].size(); ++r) {
        settingsRow = groups[0][r]->path.endsWith("/.config/zed") ? r : settingsRow;
        otherRow = groups[0][r]->path.endsWith("/.config/zedit") ? r : otherRow;
    }
    ASSERT_GE(settingsRow, 0);
    ASSERT_GE(otherRow, 0);

    MakeSureUninstallViewController confirm;
    ConfirmedTicks delegate;
    confirm.setDelegate(&delegate);
    confirm.setAllRelaltedFiles(groups);
    confirm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&confirm));
    CustemOutlineView* view = confirm.outlineView();
    const QModelIndex group = view->model()->index(0, 0);
    const QModelIndex settings = view->model()->index(settingsRow, 0, group);
    const QModelIndex other = view->model()->index(otherRow, 0, group);
    // Rows read their full paths.
    EXPECT_EQ(view->model()->index(otherRow, 1, group).data().toString(), groups[0][otherRow]->path);

    // What the screen really shows: the window's backing store, not a fresh rendering.
    auto drawnTicked = [&](const QModelIndex& index) {
        QTest::qWait(50);
        const QImage shot = confirm.screen()->grabWindow(confirm.winId()).toImage();
        const QRect row = view->visualRect(index);
        const QPoint at = view->viewport()->mapTo(&confirm, QPoint(26, row.center().y() - 4));
        const QColor c = shot.pixelColor(at);
        return c.blue() > 200 && c.red() < 80;
    };
    // A click 2 px above the box's centre, as a user's hand lands.
    auto click = [&](const QModelIndex& index) {
        const QRect row = view->visualRect(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(31, row.center().y() - 2));
    };
    qint64 now = 0;
    // Each read of the clock is 1000 later than the last, so the timing of consecutive clicks does
    // not depend on real time. The empty function set afterwards restores the default clock.
    CheckButtonCell::setClock([&] { return now += 1000; });
    EXPECT_TRUE(drawnTicked(settings));
    EXPECT_FALSE(drawnTicked(other));
    click(other);
    EXPECT_TRUE(drawnTicked(other));
    click(other);
    EXPECT_FALSE(drawnTicked(other));
    click(settings);
    EXPECT_FALSE(drawnTicked(settings));
    // With the AppImage still ticked the group is mixed, and its box is drawn blue as well.
    EXPECT_TRUE(drawnTicked(group));  // some still ticked: the mixed box is blue too
    CheckButtonCell::setClock({});

    confirm.clickedDeleteBtn();
    // Of the three rows, only the AppImage is ticked: other was ticked and unticked again, and
    // settings was unticked.
    EXPECT_EQ(delegate.ticked, AMAppItemList{groups[0][0]});
}

TEST(UninstallList, AnApplicationWithoutAThemeIconGetsAGenericOneNotTheTrash)
{
    AMAppItem item;
    item.iconName = "tv-no-such-icon-anywhere";
    // A theme name found nowhere still yields a non-null icon that matches neither the uninstall
    // image nor the trash image.
    const QImage icon = UninstallTableModel::iconOf(item).toImage();
    ASSERT_FALSE(icon.isNull());
    EXPECT_NE(icon, platform::imageNamed("ic_uninstall", QSize(32, 32)).toImage());
    EXPECT_NE(icon, platform::imageNamed("ic_trash", QSize(32, 32)).toImage());

    // A name the theme lacks, found in the pixmaps folder at once, its dot no extension.
    TempTree tree;
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    // The XPM is named so that its base name has a dot in it. "tv-mini.test" must be looked up
    // whole, with ".test" not taken as an extension.
    ASSERT_TRUE(red.save(tree.folder("pixmaps") + "/tv-mini.test.xpm", "XPM"));
    // pixmapFolders returns a list the test can change. The temporary folder goes first, and it is
    // taken out again before any assertion, so a failure cannot leave it in the list.
    UninstallTableModel::pixmapFolders().prepend(tree / "pixmaps");
    AMAppItem mini;
    mini.iconName = "tv-mini.test";
    const QImage found = UninstallTableModel::iconOf(mini).toImage();
    UninstallTableModel::pixmapFolders().removeFirst();
    ASSERT_FALSE(found.isNull());
    EXPECT_EQ(found.pixelColor(found.width() / 2, found.height() / 2), QColor(Qt::red));
}

TEST_F(UninstallScreen, AFailedRecordStaysListedAndIsNamed)
{
    // Only root can set the immutable flag with chattr; without it the AppImage could not be made
    // to fail.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for the immutable flag";
    auto screen = scanned();
    if (QProcess::execute("chattr", {"+i", image}) != 0)
        GTEST_SKIP() << "no immutable flag here";
    QString message;
    screen->setPanelRunner([&](PanelController* controller) {
        if (auto* confirm = qobject_cast<MakeSureUninstallViewController*>(controller))
            confirm->clickedDeleteBtn();
        else if (auto* progress = qobject_cast<UninstallProgressViewController*>(controller)) {
            (void)QTest::qWaitFor([&] { return progress->endShown() && !progress->messageText().isEmpty(); }, 10000);
            message = progress->messageText();
        }
        delete controller;
    });
    QSignalSpy removed(screen.get(), &UninstallViewController::removalEnded);
    CheckButtonCell box;
    screen->clickButtonAction(&box, cell(*screen, rowOf(*screen, "Zed"), UninstallTableModel::CheckBox));
    screen->uninstallAppButtonAction();
    const bool ended = removed.wait(10000);
    // The flag is cleared before the result is asserted, so the tree can still be deleted when the
    // assertion fails.
    QProcess::execute("chattr", {"-i", image});
    ASSERT_TRUE(ended);
    EXPECT_TRUE(QFileInfo::exists(image));
    EXPECT_TRUE(message.contains("could not be removed"));
    EXPECT_TRUE(message.contains(image));
    // The program stays, so its settings stay, and the end view says why.
    EXPECT_TRUE(QFileInfo::exists(tree / "home/.config/zed/settings.json"));
    // A ticked leftover is kept when its program stays, and the end view names the folder along
    // with the reason.
    EXPECT_TRUE(message.contains("Kept, as the program they belong to is still there:\n" + tree / "home/.config/zed"
                                 + " (Zed could not be removed)"))
        << message.toStdString();
    EXPECT_TRUE(message.contains("0 byte of disk space was freed")) << message.toStdString();
    EXPECT_GE(rowOf(*screen, "Zed"), 0);
    EXPECT_TRUE(screen->lastRun()->isFail());

    // No row stays ticked after a removal, failed or not.
    EXPECT_TRUE(screen->tickedList(0).isEmpty());
    EXPECT_EQ(screen->countLineText(), "Total: 3 Items");
    // A tick the search hides is neither counted nor taken along.
    screen->clickButtonAction(&box, cell(*screen, rowOf(*screen, "Zed"), UninstallTableModel::CheckBox));
    screen->searchField()->setText("alp");
    ASSERT_EQ(screen->showList().size(), 1);
    EXPECT_EQ(screen->countLineText(), "Total: 1 Item");
    EXPECT_FALSE(screen->uninstallEnabled());
    screen->clickButtonAction(&box, cell(*screen, rowOf(*screen, "Alpha"), UninstallTableModel::CheckBox));
    EXPECT_EQ(screen->countLineText(), "Selected: 1/1 Items");
    QStringList offered;
    // The runner now records each offered group's first name and cancels, so the only effect
    // checked is what the confirmation would take.
    screen->setPanelRunner([&](PanelController* controller) {
        if (auto* confirm = qobject_cast<MakeSureUninstallViewController*>(controller)) {
            for (const AMAppGroup& group : confirm->allRelaltedFiles())
                offered << group.first()->name;
            confirm->clickedCancelBtn();
        }
        delete controller;
    });
    screen->uninstallAppButtonAction();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !offered.isEmpty(); }, 10000));
    EXPECT_EQ(offered, QStringList{"Alpha"});
    // Shown again, it counts again.
    screen->closeSearchButton();
    // Once shown again, Zed's tick counts, alongside Alpha's.
    EXPECT_EQ(screen->countLineText(), "Selected: 2/3 Items");
}

TEST(UninstallRun, TwoEntriesOfOnePackageRemoveItOnceAndCountItsInstalledSizeOnce)
{
    TempTree tree;
    // This file stands in for dpkg's status. The simulation plans a removal only while it reads
    // "installed", and the real removal overwrites it.
    const QString state = tree.file("state", "installed");
    FakeTool apt("apt-get", "echo \"$*\" >> \"$LOG\"\n"
                            "if [ \"$1\" = -s ]; then grep -q installed '" + state + "' && echo 'Remv demo [1.0]'; exit 0; fi\n"
                            "echo removed > '" + state + "'\n");
    FakeTool dpkg("dpkg-query", "if [ \"$2\" = '-f=${db:Status-Status}' ]; then cat '" + state + "'; exit 0; fi\n"
                                "printf 'demo\\tdemo\\t1.0\\t2000\\tno\\toptional\\tinstalled\\n'\n");
    PackageTools tools;
    tools.aptGet = apt.path();
    tools.dpkgQuery = dpkg.path();
    AMAppItemList records;
    // Two entries of one package, each given its plan by planPackageRemoval before the run starts.
    for (const char* entry : {"/usr/share/applications/demo.desktop", "/usr/share/applications/demo-admin.desktop"}) {
        auto item = std::make_shared<AMAppItem>();
        item->kind = AppKind::Package;
        item->packageName = "demo";
        item->path = entry;
        ASSERT_TRUE(AsMDeleteExecutor::planPackageRemoval(*item, tools));
        records << item;
    }
    UninstallRun run;
    run.executor().setTools(tools);
    QSignalSpy ended(&run, &UninstallRun::ended);
    QSignalSpy working(&run, &UninstallRun::working);
    QList<int> percents;
    QObject::connect(&run, &UninstallRun::progressed, [&](int p, const QString&) { percents << p; });
    run.doRemove(records);
    ASSERT_TRUE(ended.wait(10000));
    // One progress step per record: 50 after the first of two, 100 after the second.
    EXPECT_EQ(percents, QList<int>({50, 100}));
    // While apt-get works the panel says what it is doing.
    ASSERT_FALSE(working.isEmpty());
    EXPECT_TRUE(working.first().first().toString().contains("package demo"));
    EXPECT_EQ(run.removed().size(), 2);
    EXPECT_FALSE(run.isFail());
    // The second record finds its package already gone, so apt-get removes demo only once.
    EXPECT_EQ(apt.log().count("-y remove demo"), 1);
    // The installed size counts once: 2000 KiB × 1024 = 2048000 bytes.
    EXPECT_EQ(run.totalSize(), 2000u * 1024);
    EXPECT_TRUE(run.endMessage().contains("successfully removed"));

    // A removal after which dpkg still keeps the package's record ('rc'): not all of it went.
    tree.file("state", "installed");
    // This apt-get leaves the status at config-files, so the end message must report the kept
    // record instead of success.
    FakeTool keeps("apt-get", "if [ \"$1\" = -s ]; then echo 'Remv demo [1.0]'; exit 0; fi\n"
                              "echo config-files > '" + state + "'\n");
    tools.aptGet = keeps.path();
    ASSERT_TRUE(AsMDeleteExecutor::planPackageRemoval(*records[0], tools));
    UninstallRun kept;
    kept.executor().setTools(tools);
    QSignalSpy keptEnded(&kept, &UninstallRun::ended);
    kept.doRemove({records[0]});
    ASSERT_TRUE(keptEnded.wait(10000));
    EXPECT_FALSE(kept.endMessage().contains("successfully")) << kept.endMessage().toStdString();
    EXPECT_TRUE(kept.endMessage().contains("dpkg keeps a record of the package demo (state 'rc')"))
        << kept.endMessage().toStdString();
}

TEST(UninstallRun, AFolderRemovedInPartIsSaidSoAndWhatWentIsCounted)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for the immutable flag";
    TempTree tree;
    // 3000 bytes that can go, beside 1000 that cannot; only the 3000 counts as freed, shown as
    // "3.00 KB".
    tree.file("leftover/gone", QByteArray(3000, 'g'));
    const QString locked = tree.file("leftover/locked", QByteArray(1000, 'l'));
    if (QProcess::execute("chattr", {"+i", locked}) != 0)
        GTEST_SKIP() << "no immutable flag here";
    const QString whole = tree.file("stuck/locked", QByteArray(500, 's'));
    // Its result is not checked, since the chattr call just above has already succeeded.
    QProcess::execute("chattr", {"+i", whole});
    UninstallRun run;
    // The removal runs as uid and gid 0, set through the executor.
    platform::InvokingUser root;
    root.uid = 0;
    root.gid = 0;
    run.executor().setUser(root);
    QSignalSpy ended(&run, &UninstallRun::ended);
    run.doRemove({RelatedAppFilesScanner::constructItem(tree / "leftover", 0),
                  RelatedAppFilesScanner::constructItem(tree / "stuck", 0)});
    const bool done = ended.wait(10000);
    QProcess::execute("chattr", {"-i", locked});
    QProcess::execute("chattr", {"-i", whole});
    ASSERT_TRUE(done);
    EXPECT_FALSE(QFileInfo::exists(tree / "leftover/gone"));
    EXPECT_TRUE(QFileInfo::exists(locked));
    ASSERT_EQ(run.failed().size(), 2);
    // Failures come in record order. The first folder lost part of its content, while the second
    // lost nothing.
    EXPECT_TRUE(run.failed()[0]->partlyRemoved);
    EXPECT_FALSE(run.failed()[1]->partlyRemoved);
    EXPECT_EQ(run.totalSize(), 3000u);
    const QString message = run.endMessage();
    EXPECT_TRUE(message.contains("removed only in part"));
    EXPECT_TRUE(message.contains(tree / "leftover"));
    EXPECT_TRUE(message.contains("could not be removed and were left in place:\n" + tree / "stuck"));
    EXPECT_TRUE(message.contains("3.00 KB"));
}

TEST_F(UninstallScreen, ClearingTheSearchCountsTheWholeListInTheHeaderAndTheCountLine)
{
    // Clearing a search must bring the header and the count line back to the whole list, 3 items
    // each.
    auto screen = scanned();
    screen->searchField()->setText("bet");
    ASSERT_EQ(screen->showList().size(), 1);
    screen->closeSearchButton();
    ASSERT_EQ(screen->showList().size(), 3);
    EXPECT_EQ(screen->nameColumnTitle(), "   Applications(Total: 3 items)");
    EXPECT_EQ(screen->countLineText(), "Total: 3 Items");
}

namespace {

// Runs the confirmation through `confirmStep` and the progress panel to its
// end; `message` is the end view's text.
UninstallViewController::PanelRunner confirmAndRun(std::function<void(MakeSureUninstallViewController*)> confirmStep,
                                                   QString& message)
{
    // confirmStep is copied into the runner, while `message` is captured by reference, so the
    // caller's string must outlive the runner. Uninstall being enabled is the sign that the
    // package plan is in.
    return [confirmStep, &message](PanelController* controller) {
        if (auto* confirm = qobject_cast<MakeSureUninstallViewController*>(controller)) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return confirm->uninstallButton()->buttonEnabled(); }, 15000));
            confirmStep(confirm);
        } else if (auto* progress = qobject_cast<UninstallProgressViewController*>(controller)) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return progress->endShown() && !progress->messageText().isEmpty(); },
                                        30000));
            message = progress->messageText();
        }
        delete controller;
    };
}

}  // namespace

TEST_F(UninstallScreen, ThePlanLineFollowsTheTicksAndTheEndViewNamesWhatWentAndWhatStayed)
{
    // apt-get logs each call and plans the removal of pkg.
    packagedPkg("echo \"$*\" >> \"$LOG\"\necho 'Remv pkg [1.0]'\n");
    const QString settings = tree.file("home/.config/pkg/settings", QByteArray(500, 's'));
    auto screen = scanned();

    QString planWhole, planUnticked, planNothing, message;
    bool enabledWithNothing = true;
    screen->setPanelRunner(confirmAndRun([&](MakeSureUninstallViewController* confirm) {
        auto* model = confirm->outlineView()->model();
        const QModelIndex group = model->index(0, 0);
        // Two rows in the group: the package first, then the ~/.config/pkg leftover.
        ASSERT_EQ(model->rowCount(group), 2);  // the package, ~/.config/pkg
        planWhole = confirm->planText();
        // Unticking the package empties the plan line. Unticking the leftover as well leaves
        // nothing ticked, and Uninstall turns off.
        confirm->selectRemoveLanguage(model->index(0, 0, group));
        planUnticked = confirm->planText();
        confirm->selectRemoveLanguage(model->index(1, 0, group));
        planNothing = confirm->planText();
        enabledWithNothing = confirm->uninstallButton()->buttonEnabled();
        // The leftover is ticked again alone, then confirmed: the package stays, so even that
        // leftover is kept.
        confirm->selectRemoveLanguage(model->index(1, 0, group));
        confirm->clickedDeleteBtn();
    }, message));
    QSignalSpy removed(screen.get(), &UninstallViewController::removalEnded);
    screen->trashClicked(cell(*screen, rowOf(*screen, "Pkg"), UninstallTableModel::Trash));
    ASSERT_TRUE(removed.wait(20000));

    EXPECT_EQ(planWhole, "Packages to be removed: pkg");
    EXPECT_EQ(planUnticked, "");
    EXPECT_EQ(planNothing, "");
    EXPECT_FALSE(enabledWithNothing);
    // Only the leftover went, and the end view says so.
    EXPECT_FALSE(pkgApt->log().contains("-y remove"));
    // The package stays, so its settings stay with it, and the end view says so.
    EXPECT_TRUE(QFileInfo::exists(settings));
    EXPECT_FALSE(message.contains("successfully")) << message.toStdString();
    EXPECT_TRUE(message.contains("Kept, as the program they belong to is still there:\n" + tree / "home/.config/pkg"
                                 + " (the package pkg was not removed)"))
        << message.toStdString();
    EXPECT_TRUE(message.contains("Not removed, as they were not ticked:\nthe package pkg (" + pkgEntry + ")"))
        << message.toStdString();
    EXPECT_TRUE(message.contains("0 byte of disk space"));
    EXPECT_GE(rowOf(*screen, "Pkg"), 0);
}

namespace {

// Clears the immutable flag whatever the test does.
struct ImmutableGuard
{
    QString path;
    // Clears the flag in the destructor, so it runs on every way out of the test, including skips
    // and failed assertions.
    ~ImmutableGuard() { QProcess::execute("chattr", {"-i", path}); }
};

}  // namespace

TEST_F(UninstallScreen, AnOptProgramRemovedOnlyInPartKeepsItsEntryAndItsRowAfterRefresh)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for the immutable flag";
    const QString program = tree.file("opt/vendor/app/bin/app", "#!/bin/sh\n");
    // Adds the owner's execute bit to the permissions already there, so the launcher's Exec points
    // at a runnable program.
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    tree.file("opt/vendor/app/share/data", QByteArray(2000, 'd'));
    // Of /opt/vendor/app, 2000 bytes of data and the program can go, while this 1000-byte file is
    // made immutable.
    const QString locked = tree.file("opt/vendor/app/share/locked", QByteArray(1000, 'l'));
    const QString launcher = tree.file("home/.local/share/applications/optapp.desktop", entry("OptApp", program));
    // The guard is declared before chattr runs, so the flag is cleared whatever happens next.
    ImmutableGuard guard{locked};
    if (QProcess::execute("chattr", {"+i", locked}) != 0)
        GTEST_SKIP() << "no immutable flag here";
    auto screen = scanned();
    ASSERT_GE(rowOf(*screen, "OptApp"), 0);
    // A program under the opt root is listed as the whole opt folder.
    EXPECT_EQ(screen->showList()[rowOf(*screen, "OptApp")]->kind, AppKind::OptFolder);

    QString message;
    screen->setPanelRunner(confirmAndRun([](MakeSureUninstallViewController* c) { c->clickedDeleteBtn(); }, message));
    QSignalSpy removed(screen.get(), &UninstallViewController::removalEnded);
    screen->trashClicked(cell(*screen, rowOf(*screen, "OptApp"), UninstallTableModel::Trash));
    ASSERT_TRUE(removed.wait(20000));

    EXPECT_FALSE(QFileInfo::exists(program));
    EXPECT_TRUE(QFileInfo::exists(locked));
    EXPECT_TRUE(message.contains("removed only in part")) << message.toStdString();
    // The way back to what is left stays.
    EXPECT_TRUE(QFileInfo::exists(launcher));
    EXPECT_GE(rowOf(*screen, "OptApp"), 0);
    // What is left of it is measured again as it is shown, without a Refresh.
    const AMAppItemPtr left = screen->showList()[rowOf(*screen, "OptApp")];
    // Asking for the size cell measures the remains again: only the locked 1000 bytes, shown as
    // "1.00 KB".
    screen->model()->data(cell(*screen, rowOf(*screen, "OptApp"), UninstallTableModel::Size), Qt::DisplayRole);
    EXPECT_TRUE(QTest::qWaitFor([&] { return left->size == "1.00 KB"; }, 10000)) << left->size.toStdString();
    screen->refButtonAction();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isScan(); }, 10000));
    ASSERT_GE(rowOf(*screen, "OptApp"), 0);
    // After a Refresh the row still points at the folder, not at the removed program.
    EXPECT_EQ(screen->showList()[rowOf(*screen, "OptApp")]->path, tree / "opt/vendor/app");
}

TEST_F(UninstallScreen, AGroupCountsOnlyItsTickedRowsAFewBytesShowAsBytesAndTheTrashIsRedOnlyUnderThePointer)
{
    auto screen = scanned();
    const int zed = rowOf(*screen, "Zed");
    ASSERT_GE(zed, 0);
    const auto groups = screen->groupsFor({screen->showList()[zed]});
    // The zedit folder holds "other program's", 15 bytes, shown with the unit "byte".
    ASSERT_EQ(groups[0].size(), 3);  // the AppImage (1000), ~/.config/zed (500), ~/.config/zedit (15, unticked)
    for (const AMAppItemPtr& r : groups[0]) {
        if (r->path.endsWith("/zedit")) {
            EXPECT_EQ(r->size, "15 byte");
        }
    }
    MakeSureUninstallViewController confirm;
    confirm.setAllRelaltedFiles(groups);
    auto* model = confirm.outlineView()->model();
    const QModelIndex group = model->index(0, 0);
    // The group's size sums only its ticked rows: 1000 + 500 = 1500, shown as "1.50 KB". Unticking
    // the AppImage leaves 500, which is shown in bytes.
    EXPECT_EQ(model->index(0, 2).data().toString(), "1.50 KB");
    confirm.selectRemoveLanguage(model->index(0, 0, group));  // the AppImage unticked
    EXPECT_EQ(model->index(0, 2).data().toString(), "500 byte");

    // No trash button is red while the pointer is elsewhere; under it, its row's is.
    screen->resize(1000, 640);
    screen->show();
    // The plain and hover images are the references each trash cell's decoration is compared with.
    const QImage plain = platform::imageNamed("ic_trash").toImage();
    const QImage red = platform::imageNamed("ic_trash_hover").toImage();
    auto trashOf = [&](int row) {
        return screen->model()->data(cell(*screen, row, UninstallTableModel::Trash), Qt::DecorationRole).value<QPixmap>().toImage();
    };
    for (int row = 0; row < screen->showList().size(); ++row)
        EXPECT_EQ(trashOf(row), plain) << row;
    QWidget* viewport = screen->tableView()->viewport();
    const QPoint over = screen->tableView()->visualRect(cell(*screen, 1, UninstallTableModel::Trash)).center();
    // A synthetic move over row 1's trash cell, sent straight to the viewport. Only that row's
    // decoration turns red, and the Leave event turns it back.
    QMouseEvent move(QEvent::MouseMove, over, viewport->mapToGlobal(over), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    EXPECT_EQ(trashOf(1), red);
    EXPECT_EQ(trashOf(0), plain);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(viewport, &leave);
    EXPECT_EQ(trashOf(1), plain);
}

TEST_F(UninstallScreen, TheWholeUninstallGoesByKeysAlone)
{
    auto screen = scanned();
    screen->resize(1000, 640);
    screen->show();
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    QTableView* table = screen->tableView();
    // A tab-focus reason gives the table its current index on the first row, and the focus ring is
    // drawn around it.
    table->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->hasFocus(); }, 2000));
    // The first row has the keyboard, and shows it.
    ASSERT_EQ(table->currentIndex().row(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->focusRing()->ringRect().isEmpty(); }, 2000));
    const QString first = screen->showList()[0]->name;
    // Space ticks the current row. On row 1, Space twice ticks and unticks, so only the first row
    // stays ticked.
    QTest::keyClick(table, Qt::Key_Space);
    EXPECT_EQ(screen->tickedList(0).size(), 1);
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(table->currentIndex().row(), 1);
    QTest::keyClick(table, Qt::Key_Space);
    QTest::keyClick(table, Qt::Key_Space);  // and off again
    QTest::keyClick(table, Qt::Key_Up);
    ASSERT_EQ(screen->tickedList(0).size(), 1);
    EXPECT_EQ(screen->tickedList(0)[0]->name, first);
    // Tab reaches the row's trash button, which turns red and wears the ring.
    QTest::keyClick(table, Qt::Key_Tab);
    EXPECT_EQ(table->currentIndex().column(), int(UninstallTableModel::Trash));
    EXPECT_EQ(screen->model()->highlightedRow(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return screen->focusRing()->ringRect().width() < table->visualRect(cell(*screen, 0, 0)).width() * 3;
    }, 2000));
    QTest::keyClick(table, Qt::Key_Backtab);
    EXPECT_EQ(table->currentIndex().column(), int(UninstallTableModel::CheckBox));

    // Space on the trash button: the confirmation, by keys too.
    bool closedThenOpened = false, ticksChanged = false, okByReturn = false, okByEscape = false;
    QString message;
    screen->setPanelRunner([&](PanelController* controller) {
        if (auto* confirm = qobject_cast<MakeSureUninstallViewController*>(controller)) {
            auto* outline = confirm->outlineView();
            confirm->show();
            outline->setFocus();
            auto* model = outline->model();
            const QModelIndex group = model->index(0, 0);
            outline->setCurrentIndex(group);
            // Left collapses the current group and Right expands it again.
            QTest::keyClick(outline, Qt::Key_Left);
            const bool closed = !outline->isExpanded(group);
            QTest::keyClick(outline, Qt::Key_Right);
            closedThenOpened = closed && outline->isExpanded(group);
            // The group box ticks all, then none, then all; then two files
            // are unticked: ~/.config/zed and ~/.config/zedit stay.
            const int before = int(confirm->selectDeletePath().size());
            // Space on the group cycles from two ticked to all three, then to none, then to all
            // again. Two Downs reach the second file and a third reaches the last, each unticked
            // by Space, which leaves one of three.
            QTest::keyClick(outline, Qt::Key_Space);
            const int all = int(confirm->selectDeletePath().size());
            QTest::keyClick(outline, Qt::Key_Space);
            const int none = int(confirm->selectDeletePath().size());
            QTest::keyClick(outline, Qt::Key_Space);
            QTest::keyClick(outline, Qt::Key_Down);
            QTest::keyClick(outline, Qt::Key_Down);
            QTest::keyClick(outline, Qt::Key_Space);
            QTest::keyClick(outline, Qt::Key_Down);
            QTest::keyClick(outline, Qt::Key_Space);
            ticksChanged = before == 2 && all == 3 && none == 0 && confirm->selectDeletePath().size() == 1;
            // Return activates Uninstall, the panel's default button.
            QTest::keyClick(outline, Qt::Key_Return);  // Uninstall, the panel's default button
        } else if (auto* progress = qobject_cast<UninstallProgressViewController*>(controller)) {
            progress->show();
            EXPECT_TRUE(QTest::qWaitFor([&] { return progress->endShown(); }, 10000));
            message = progress->messageText();
            QSignalSpy ok(progress->okButton(), &QAbstractButton::clicked);
            // Return and Escape both press OK in the end view: one click each, two in all.
            QTest::keyClick(progress, Qt::Key_Return);
            okByReturn = ok.size() == 1;
            QTest::keyClick(progress, Qt::Key_Escape);
            okByEscape = ok.size() == 2;
        }
        delete controller;
    });
    QSignalSpy removed(screen.get(), &UninstallViewController::removalEnded);
    const int zed = rowOf(*screen, "Zed");
    // The current cell is Zed's trash button, which Space presses.
    table->setCurrentIndex(cell(*screen, zed, UninstallTableModel::Trash));
    QTest::keyClick(table, Qt::Key_Space);
    ASSERT_TRUE(removed.wait(20000));
    EXPECT_TRUE(closedThenOpened);
    EXPECT_TRUE(ticksChanged);
    EXPECT_TRUE(okByReturn);
    EXPECT_TRUE(okByEscape);
    EXPECT_FALSE(QFileInfo::exists(image));
    EXPECT_TRUE(QFileInfo::exists(tree / "home/.config/zed/settings.json"));
    EXPECT_TRUE(message.contains("Not removed, as they were not ticked:\n" + tree / "home/.config/zed"))
        << message.toStdString();
}

TEST_F(UninstallScreen, QuittingDuringARemovalAsksFirstAndQuitsOnceItHasEnded)
{
    // apt-get takes its time over the removal.
    packagedPkg("echo \"$*\" >> \"$LOG\"\n"
                "case \"$*\" in *-s*) echo 'Remv pkg [1.0]';; *) sleep 2;; esac\n");
    auto screen = scanned();
    screen->show();
    int asked = 0;
    // Answers yes to quitting and counts how often it is asked.
    screen->setQuitAsker([&] {
        ++asked;
        return true;
    });
    // The progress panel is closed at once: the removal goes on without it.
    screen->setPanelRunner([&](PanelController* controller) {
        if (auto* confirm = qobject_cast<MakeSureUninstallViewController*>(controller)) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return confirm->uninstallButton()->buttonEnabled(); }, 15000));
            confirm->clickedDeleteBtn();
        }
        delete controller;
    });
    QSignalSpy removed(screen.get(), &UninstallViewController::removalEnded);
    screen->trashClicked(cell(*screen, rowOf(*screen, "Pkg"), UninstallTableModel::Trash));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->removalRunning(); }, 10000));
    // The close is refused while the removal runs. The question is asked once, the window stays,
    // and the answer is kept in quitsWhenDone.
    EXPECT_FALSE(screen->close());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(screen->isVisible());
    EXPECT_TRUE(screen->quitsWhenDone());
    // A second close is refused without asking again.
    EXPECT_FALSE(screen->close());  // asked once
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(removed.wait(20000));
    // Once the removal has ended, the remembered quit hides the window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isVisible(); }, 5000));
    EXPECT_TRUE(screen->lastRun()->isDone());
    EXPECT_TRUE(pkgApt->log().contains("-y remove pkg"));
}

TEST_F(UninstallScreen, TheWindowManagersCloseOfTheWindowBehindTheProgressPanelAsksAsAQuitDoes)
{
    packagedPkg("echo \"$*\" >> \"$LOG\"\n"
                "case \"$*\" in *-s*) echo 'Remv pkg [1.0]';; *) sleep 2;; esac\n");
    auto screen = scanned();
    screen->show();
    // As the program has it: a close taken while a panel is open is a quit,
    // and a quit is the window's close.
    constexpr std::uint32_t protocols = 301, deleteWindow = 302;
    BlockedWindowClose blockedClose(screen.get());
    blockedClose.setAtoms(protocols, deleteWindow);
    // A close request taken by the filter becomes the window's close, as a quit would.
    QObject::connect(&blockedClose, &BlockedWindowClose::closeRequested, screen.get(), [&] { screen->close(); });
    int asked = 0;
    bool askedOverThePanel = false;
    // Answers no, and records whether the question came up while the attached progress panel was
    // the active modal widget.
    screen->setQuitAsker([&] {
        ++asked;
        askedOverThePanel = qobject_cast<StatusAttachedWindow*>(QApplication::activeModalWidget());
        return false;
    });
    bool closeTaken = false;
    screen->setPanelRunner([&](PanelController* controller) {
        if (auto* confirm = qobject_cast<MakeSureUninstallViewController*>(controller)) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return confirm->uninstallButton()->buttonEnabled(); }, 15000));
            confirm->clickedDeleteBtn();
        } else if (auto* progress = qobject_cast<UninstallProgressViewController*>(controller);
                   progress && !progress->endShown()) {
            // The panel runs modally over the window; the window manager
            // then asks the window behind it to close.
            QTimer::singleShot(0, progress, [&, progress] {
                // Zero-initialised, so every field not set here is zero. It is a 32-bit-format
                // client message to the screen's window, typed with the protocols value and
                // carrying the delete value in its first word.
                xcb_client_message_event_t message{};
                message.response_type = XCB_CLIENT_MESSAGE;
                message.format = 32;
                message.window = static_cast<xcb_window_t>(screen->winId());
                message.type = protocols;
                message.data.data32[0] = deleteWindow;
                qintptr result = 0;
                // Passes the message through the application's native event filters. The result
                // says whether one of them took it.
                closeTaken = QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &message,
                                                                                      &result);
                EXPECT_TRUE(QTest::qWaitFor([&] { return asked > 0; }, 5000));
                // Closing the panel ends runModalPanel.
                progress->closePanel();
            });
            runModalPanel(progress, screen.get());
            return;
        }
        delete controller;
    });
    QSignalSpy removed(screen.get(), &UninstallViewController::removalEnded);
    screen->trashClicked(cell(*screen, rowOf(*screen, "Pkg"), UninstallTableModel::Trash));
    ASSERT_TRUE(removed.wait(20000));
    EXPECT_TRUE(closeTaken);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(askedOverThePanel);
    // Answered "no": the removal ended and the program stays.
    EXPECT_TRUE(screen->isVisible());
    // The question was answered no, so nothing waits to quit and the window stays open.
    EXPECT_FALSE(screen->quitsWhenDone());
    EXPECT_TRUE(pkgApt->log().contains("-y remove pkg"));
}

TEST_F(UninstallScreen, ALauncherThatIsNotItsProgramsOwnGoesAloneAndLeavesTheProgramsSettings)
{
    const QString calc = program("usr/bin/calc");
    const QString calcEntry = tree.file("usr/share/applications/calc.desktop", entry("Calc", calc));
    // The package calc owns both its entry and its program.
    packagesOwning({{calcEntry, "calc"}, {calc, "calc"}});
    // Named as the program: a wrapper of the user's, a file opened with it,
    // and a profile of it (as the program writes such launchers itself).
    const QString wrapper = program("home/bin/calc.sh");
    const QString mine = tree.file("home/.local/share/applications/my-calc.desktop", entry("Calc", wrapper));
    const QString opensFile = tree.file("home/.local/share/applications/calc-sums.desktop",
                                        entry("Calc", calc + " --new-instance " + tree / "home/Documents/sums.txt"));
    QStringList profiles;
    // Four profile launchers of calc with different options, named calc-work0 to calc-work3 by the
    // running count.
    for (const QString& exec : {calc + " --profile-directory=Work", calc + " -P Work", calc + " --user-data-dir=/tmp/w",
                                calc + " --class=CalcWork"})
        profiles << tree.file(QString("home/.local/share/applications/calc-work%1.desktop").arg(profiles.size()),
                              entry("Calc Work", exec));
    const QString settings = tree.file("home/.config/calc/settings", "s");
    const QString state = tree.file("home/.local/state/calc/history", "h");
    auto screen = scanned();

    // Each launcher that is not the package's own is a plain file record, tied to no package, and
    // its group holds nothing but itself.
    for (const QString& launcher : QStringList{mine, opensFile} + profiles) {
        const AMAppItemPtr record = recordAt(*screen, launcher);
        ASSERT_TRUE(record) << launcher.toStdString();
        EXPECT_EQ(record->kind, AppKind::Path) << launcher.toStdString();
        EXPECT_EQ(record->packageName, "") << launcher.toStdString();
        // The launcher alone: none of the program's settings, ticked or not.
        EXPECT_EQ(screen->groupsFor({record}).value(0).size(), 1) << launcher.toStdString();
    }
    // The program's own launcher still takes its settings: the others' names claim nothing.
    const auto own = ticks(screen->groupsFor({recordAt(*screen, calcEntry)}).value(0));
    EXPECT_TRUE(own.value(QFileInfo(settings).path())) << own.keys().join(' ').toStdString();
    EXPECT_TRUE(own.value(QFileInfo(state).path()));

    // Another program named as one that stays never takes the settings of the one that stays.
    tree.file("home/.local/share/applications/calc-image.desktop", entry("Calc", image));
    screen->refButtonAction();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isScan(); }, 10000));
    const auto imageGroup = ticks(screen->groupsFor({recordAt(*screen, image)}).value(0));
    EXPECT_FALSE(imageGroup.contains(QFileInfo(settings).path()));
    EXPECT_FALSE(imageGroup.contains(QFileInfo(state).path()));

    // Uninstall with the default ticks: the launcher goes, the program and its settings stay.
    const QString message = removeWith(*screen, [&] {
        screen->trashClicked(cell(*screen, int(screen->showList().indexOf(recordAt(*screen, mine))),
                                  UninstallTableModel::Trash));
    });
    EXPECT_FALSE(QFileInfo::exists(mine));
    EXPECT_TRUE(QFileInfo::exists(wrapper));
    EXPECT_TRUE(QFileInfo::exists(settings));
    EXPECT_TRUE(QFileInfo::exists(state));
    EXPECT_FALSE(pkgApt->log().contains("remove")) << pkgApt->log().toStdString();
    EXPECT_TRUE(message.startsWith("Tarnwick Vantoly has successfully removed")) << message.toStdString();
}

TEST_F(UninstallScreen, WhicheverLauncherRemovesAPackageTheLeftoversOfAllItsLaunchersGoWithIt)
{
    const QString pad = program("usr/bin/pad");
    const QString padEntry = tree.file("usr/share/applications/org.ex.pad.desktop", entry("Pad", pad));
    const QString settingsEntry = tree.file("usr/share/applications/org.ex.pad-settings.desktop",
                                            entry("Pad Settings", pad + " --preferences"));
    // The package pad owns both launchers and its program.
    packagesOwning({{padEntry, "pad"}, {settingsEntry, "pad"}, {pad, "pad"}});
    // The settings folder here is capitalised (~/.config/Pad), and it is still expected among the
    // offered leftovers.
    const QString config = tree.file("home/.config/Pad/pad.rc", "r");
    const QString data = tree.file("home/.local/share/pad/sessions", "d");
    auto screen = scanned();
    const AMAppItemPtr second = recordAt(*screen, settingsEntry);
    ASSERT_TRUE(second);
    ASSERT_EQ(second->packageName, "pad");

    QHash<QString, bool> offered;
    const QString message = removeWith(*screen, [&] {
        CheckButtonCell box;
        // The second launcher, not the main one, starts the removal; its confirmation still offers
        // both of the package's leftover folders, ticked.
        screen->clickButtonAction(&box, cell(*screen, int(screen->showList().indexOf(second)), UninstallTableModel::CheckBox));
        screen->uninstallAppButtonAction();
    }, [&](MakeSureUninstallViewController* confirm) {
        for (const AMAppGroup& group : confirm->allRelaltedFiles())
            for (const AMAppItemPtr& r : group)
                offered.insert(r->path, confirm->isTicked(r.get()));
    });
    EXPECT_TRUE(offered.value(QFileInfo(config).path())) << offered.keys().join(' ').toStdString();
    EXPECT_TRUE(offered.value(QFileInfo(data).path()));
    EXPECT_TRUE(pkgApt->log().contains("-y remove pad")) << pkgApt->log().toStdString();
    EXPECT_FALSE(QFileInfo::exists(config));
    EXPECT_FALSE(QFileInfo::exists(data));
    EXPECT_TRUE(message.startsWith("Tarnwick Vantoly has successfully removed")) << message.toStdString();
    // The main launcher's record left the list with its package.
    EXPECT_EQ(recordAt(*screen, padEntry), nullptr);
}

TEST_F(UninstallScreen, QuitWhenDoneAppliesToTheRemovalItWasAskedAboutAndAnEndSeenByNoOneIsShown)
{
    QHash<QString, QString> owned;
    // Two packages, one and two, each owning an entry and a program.
    for (const char* name : {"one", "two"})
        owned.insert(tree.file(QString("usr/share/applications/%1.desktop").arg(name), entry(name, program(QString("usr/bin/") + name))), name);
    // apt-get sleeps 1 s before each real removal, so the quit can be asked while it runs.
    packagesOwning(owned, {}, "sleep 1");
    auto screen = scanned();
    screen->show();
    // The progress panel is closed at once; an end view that comes later is read.
    int progressPanels = 0;
    QString endSeen;
    // Counts every progress panel and keeps the message of one that arrives already showing its
    // end.
    screen->setPanelRunner([&](PanelController* controller) {
        if (auto* confirm = qobject_cast<MakeSureUninstallViewController*>(controller)) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !confirm->planPending(); }, 10000));
            confirm->clickedDeleteBtn();
        } else if (auto* progress = qobject_cast<UninstallProgressViewController*>(controller)) {
            ++progressPanels;
            if (progress->endShown())
                endSeen = progress->messageText();
        }
        delete controller;
    });
    // The question is answered only after the removal has ended: the program quits then.
    int asked = 0;
    // The answer is held back until the run is done, so the quit applies to a removal that has
    // already ended.
    screen->setQuitAsker([&] {
        ++asked;
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->lastRun()->isDone(); }, 10000));
        return true;
    });
    screen->trashClicked(cell(*screen, rowOf(*screen, "one"), UninstallTableModel::Trash));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->removalRunning(); }, 10000));
    EXPECT_FALSE(screen->close());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->isVisible(); }, 5000));
    // Quitting suppresses the later end view, so only the running panel was shown.
    EXPECT_EQ(progressPanels, 1);  // quitting, its end view is not put up

    // The next removal, with no quit asked, leaves the program open, and its
    // end view appears when it ends although its panel was closed.
    screen->show();
    QSignalSpy removed(screen.get(), &UninstallViewController::removalEnded);
    screen->trashClicked(cell(*screen, rowOf(*screen, "two"), UninstallTableModel::Trash));
    ASSERT_TRUE(removed.wait(15000));
    // The second removal shows its running panel and later its end view: 1 + 2 = 3 panels in all.
    EXPECT_TRUE(QTest::qWaitFor([&] { return progressPanels == 3; }, 5000));
    EXPECT_TRUE(endSeen.startsWith("Tarnwick Vantoly has successfully removed")) << endSeen.toStdString();
    QTest::qWait(200);
    EXPECT_TRUE(screen->isVisible());
    EXPECT_FALSE(screen->quitsWhenDone());
    EXPECT_EQ(asked, 1);
}

TEST_F(UninstallScreen, AHeldPackageIsShownHeldInThePlanAndCannotBeTicked)
{
    QHash<QString, QString> owned;
    for (const char* name : {"held", "free"})
        owned.insert(tree.file(QString("usr/share/applications/%1.desktop").arg(name), entry(name, program(QString("usr/bin/") + name))), name);
    // "held" gets the wanted state hold from the fake dpkg-query, while "free" does not.
    packagesOwning(owned, {"held"});
    auto screen = scanned();
    CheckButtonCell box;
    for (const char* name : {"held", "free"})
        screen->clickButtonAction(&box, cell(*screen, rowOf(*screen, name), UninstallTableModel::CheckBox));
    QString plan, heldText;
    bool heldTicked = true, heldTickedAfterClick = true;
    const QString message = removeWith(*screen, [&] { screen->uninstallAppButtonAction(); },
                                       [&](MakeSureUninstallViewController* confirm) {
        const auto& groups = confirm->allRelaltedFiles();
        ASSERT_EQ(groups.size(), 2);
        // Group order is not assumed; the held group is found by its package name.
        const int h = groups[0][0]->packageName == "held" ? 0 : 1;
        heldTicked = confirm->isTicked(groups[h][0].get());
        auto* model = confirm->outlineView()->model();
        const QModelIndex row = model->index(0, 0, model->index(h, 0));
        // Clicks on the held row and on its group's box leave it unticked.
        confirm->selectRemoveLanguage(row);
        confirm->selectRemoveLanguage(model->index(h, 0));
        heldTickedAfterClick = confirm->isTicked(groups[h][0].get());
        heldText = model->index(0, 1, model->index(h, 0)).data().toString();
        plan = confirm->planText();
    });
    EXPECT_FALSE(heldTicked);
    EXPECT_FALSE(heldTickedAfterClick);
    EXPECT_EQ(plan, "Packages to be removed: free\nHeld, so not removed: held. A held package stays as it is until "
                    "its hold is released (apt-mark unhold).");
    EXPECT_TRUE(heldText.contains("cannot be removed: held is held (apt-mark hold)")) << heldText.toStdString();
    EXPECT_TRUE(pkgApt->log().contains("-y remove free"));
    EXPECT_FALSE(pkgApt->log().contains("-y remove held")) << pkgApt->log().toStdString();
    EXPECT_TRUE(message.contains("held is held (apt-mark hold)")) << message.toStdString();
    EXPECT_FALSE(message.contains("successfully")) << message.toStdString();
}

TEST_F(UninstallScreen, KeysAndTheGapBeforeARemovalStartsAreHeld)
{
    QHash<QString, QString> owned;
    // The only package, slow, sleeps 1 s before its removal. That gap lets the runner try further
    // removals while the first is starting.
    owned.insert(tree.file("usr/share/applications/slow.desktop", entry("Slow", program("usr/bin/slow"))), "slow");
    packagesOwning(owned, {}, "sleep 1");
    auto screen = scanned();
    screen->resize(1000, 640);
    screen->show();
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    // The Version text stops short of Size.
    auto* version = qobject_cast<ImageAndTextCell*>(screen->tableView()->itemDelegateForColumn(UninstallTableModel::Version));
    ASSERT_TRUE(version);
    // The Version cell's text must end at least 8 px short of its column's width.
    EXPECT_LT(version->subWidth(), screen->tableView()->columnWidth(UninstallTableModel::Version) - 8);

    // The cross that appears while searching takes no Tab stop: Tab goes on as before.
    QLineEdit* search = screen->searchField();
    // The next widget Tab should reach is found before any text is typed, while the search's cross
    // is still hidden, skipping anything hidden, disabled or without tab focus.
    QWidget* next = search->nextInFocusChain();  // while the cross is hidden
    while (next && !(next->focusPolicy() & Qt::TabFocus && next->isVisible() && next->isEnabled()))
        next = next->nextInFocusChain();
    search->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return search->hasFocus(); }, 2000));
    QTest::keyClicks(search, "slo");
    QTest::keyClick(search, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next);
    search->setFocus();
    // Escape empties the search, and all four rows come back.
    QTest::keyClick(search, Qt::Key_Escape);  // clears, as the cross does
    EXPECT_EQ(search->text(), "");
    EXPECT_EQ(screen->showList().size(), 4);

    // Return on a tick box presses Uninstall; a confirmation tried in the
    // half second before the confirmed removal starts finds the screen busy.
    int confirmations = 0;
    bool busyInGap = false, quitAskedFromPanel = false;
    screen->setQuitAsker([&] {
        quitAskedFromPanel = true;
        return false;
    });
    screen->setPanelRunner([&](PanelController* controller) {
        if (auto* confirm = qobject_cast<MakeSureUninstallViewController*>(controller)) {
            ++confirmations;
            EXPECT_TRUE(QTest::qWaitFor([&] { return !confirm->planPending(); }, 10000));
            confirm->clickedDeleteBtn();
            // Called just after confirming. The screen is already busy, and the Uninstall and
            // trash calls that follow start no second confirmation.
            busyInGap = screen->isBusy();
            screen->uninstallAppButtonAction();
            screen->trashClicked(cell(*screen, 0, UninstallTableModel::Trash));
        } else if (auto* progress = qobject_cast<UninstallProgressViewController*>(controller)) {
            // The end view of this panel needs no handling; only the running panel is shown and
            // activated.
            if (!progress->endShown()) {
                // Ctrl+Q reaches the panel, not past it: the quit question.
                progress->show();
                progress->activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(progress));
                // Ctrl+Q goes to the active panel and asks the quit question, which the asker
                // answers no.
                QTest::keyClick(progress, Qt::Key_Q, Qt::ControlModifier);
                EXPECT_TRUE(QTest::qWaitFor([&] { return progress->endShown(); }, 10000));
            }
        }
        delete controller;
    });
    QTableView* table = screen->tableView();
    table->setFocus(Qt::TabFocusReason);
    const int slow = rowOf(*screen, "Slow");
    table->setCurrentIndex(cell(*screen, slow, UninstallTableModel::CheckBox));
    // With nothing ticked Return starts nothing. After Space ticks Slow, Return opens the
    // confirmation.
    QTest::keyClick(table, Qt::Key_Return);  // nothing ticked: nothing to press
    EXPECT_EQ(confirmations, 0);
    QTest::keyClick(table, Qt::Key_Space);
    QSignalSpy removed(screen.get(), &UninstallViewController::removalEnded);
    QTest::keyClick(table, Qt::Key_Return);
    ASSERT_TRUE(removed.wait(15000));
    EXPECT_EQ(confirmations, 1);
    EXPECT_TRUE(busyInGap);
    EXPECT_TRUE(quitAskedFromPanel);
    EXPECT_TRUE(pkgApt->log().contains("-y remove slow"));
}

TEST_F(UninstallScreen, TheSortListOpensClearOfItsButtonAndTheTabStrip)
{
    auto screen = scanned();
    screen->resize(730, 580);
    screen->show();
    // Opens the sort list at a window size of 730 × 580.
    screen->sortButtonAction();
    QWidget* popOver = screen->sortDropDownWindow();
    ASSERT_TRUE(popOver);
    const QRect windowArea(screen->mapToGlobal(QPoint(0, 0)), screen->size());
    EXPECT_TRUE(windowArea.contains(popOver->frameGeometry()));
    // These widgets are found by object name. The popover's frame must fit inside the window and
    // cover none of them.
    for (const char* name : {"sortButton", "segmentHolder", "searchBgView"}) {
        auto* widget = screen->findChild<QWidget*>(name);
        ASSERT_TRUE(widget) << name;
        const QRect onScreen(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        EXPECT_FALSE(onScreen.intersects(popOver->frameGeometry())) << name << " is covered";
    }
}
