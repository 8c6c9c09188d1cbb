/*
 * Exercises package removal against the real apt and dpkg, using throwaway .deb packages built and
 * installed per test. It drives ApplicationScan, AsMDeleteExecutor, UninstallRun and
 * UninstallViewController, then checks package state, files on disk and the text of the end
 * message. Every test skips without root, dpkg-deb and apt-get. RealScreen wraps the screen over a
 * fixture home and fixture system folders. Its scan builds the controller and waits for scanEnded.
 * Its run and removeRow install a panel runner that handles the confirmation panel first (wait for
 * the plan, let the test look, press Uninstall) and then the progress panel (wait for the end
 * message), and finally wait for removalEnded.
 */
#include "uninstall/ApplicationScan.h"
#include "uninstall/AsMDeleteExecutor.h"
#include "uninstall/UninstallProgressViewController.h"
#include "uninstall/UninstallRun.h"
#include "uninstall/UninstallTableModel.h"
#include "uninstall/UninstallViewController.h"

#include "Comm/CommUti.h"
#include "Main/Tools/CustemOutlineView.h"
#include "TempTree.h"
#include "ThrowawayPackage.h"
#include "ToolCon/TextImageButton.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

QByteArray desktopEntry(const QString& name, const QString& exec)
{
    // The two-argument arg() substitutes %1 and %2 in one pass, so a name containing "%2" is not
    // filled in again.
    return QString("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n").arg(name, exec).toUtf8();
}

AMAppItemPtr packageRecord(const QString& name, const QString& entry)
{
    // A record made by hand, without a scan: only kind, package name and entry path are set.
    auto item = std::make_shared<AMAppItem>();
    item->kind = AppKind::Package;
    item->packageName = name;
    item->path = entry;
    return item;
}

// The package manager's lock that another program on this machine holds a
// while (an install of its own) is waited for, not reported as a failure.
PackageTools waitingTools()
{
    PackageTools tools;
    // 600 seconds of waiting covers another program's install holding the lock for the length of
    // this test.
    tools.lockWaitSeconds = 600;
    return tools;
}

QString removeAndTell(const AMAppItemPtr& item, UninstallRun& run)
{
    // The spy is attached before doRemove, so an ended signal emitted during the call is still
    // caught.
    QSignalSpy ended(&run, &UninstallRun::ended);
    run.doRemove({item});
    // endMessage is read even if the 60 s wait timed out; the failed expectation is then the one
    // reported.
    EXPECT_TRUE(ended.wait(60000));
    return run.endMessage();
}

}  // namespace

TEST(PackageRemoval, ARealPackageIsFoundAndRemovedByThePackageManager)
{
    if (!ThrowawayPackages::available())
        GTEST_SKIP() << "needs root, dpkg-deb and apt-get";
    const QString name = ThrowawayPackages::nameFor("probe");
    const QString desktop = "/usr/share/applications/" + name + ".desktop";
    DebSpec spec(name);
    // Installed-Size is in KiB, so the freed bytes checked below are 5 × 1024 = 5120.
    spec.installedSizeKiB = 5;
    spec.files = {{"/usr/share/applications/" + name + ".desktop", desktopEntry(name, "/bin/true")},
                  {"/usr/share/" + name + "/data", QByteArray(5000, 'x')}};
    ThrowawayPackages packages({spec});
    ASSERT_EQ(packages.error(), "");

    ScanSetup setup;
    setup.applicationRoots = {"/usr/share/applications"};
    // Only the system applications folder is scanned; the record is picked out by its desktop
    // entry path.
    const auto items = ApplicationScan::applications(setup);
    AMAppItemPtr item;
    for (const auto& i : items)
        if (i->path == desktop)
            item = i;
    ASSERT_TRUE(item);
    EXPECT_EQ(item->kind, AppKind::Package);
    EXPECT_EQ(item->packageName, name);
    EXPECT_EQ(item->bundleVersion, "1.0-1");
    EXPECT_FALSE(item->isSystemApp);

    // Planning must succeed before removal; it fills alsoRemoves, here with just the package
    // itself.
    ASSERT_TRUE(AsMDeleteExecutor::planPackageRemoval(*item, setup.tools)) << item->failReason.toStdString();
    EXPECT_EQ(item->alsoRemoves, QStringList{name});
    AsMDeleteExecutor executor;
    executor.setTools(waitingTools());
    EXPECT_TRUE(executor.removeTrahFile(item)) << item->failReason.toStdString();
    EXPECT_EQ(item->freedBytes, 5u * 1024);
    EXPECT_FALSE(ThrowawayPackages::installed(name));
    EXPECT_FALSE(QFileInfo::exists(desktop));
}

TEST(PackageRemoval, ARefusedRemovalNamesThePackageAndAptsReason)
{
    if (!ThrowawayPackages::available())
        GTEST_SKIP() << "needs root, dpkg-deb and apt-get";
    const QString name = ThrowawayPackages::nameFor("refuses");
    const QString desktop = "/usr/share/applications/" + name + ".desktop";
    DebSpec spec(name);
    spec.installedSizeKiB = 3;
    spec.files = {{desktop, desktopEntry(name, "/bin/true")}};
    // A pre-removal script that exits 1 makes dpkg refuse the removal, which leaves the package
    // installed.
    spec.prerm = "exit 1";
    ThrowawayPackages packages({spec});
    ASSERT_EQ(packages.error(), "");

    // Its removal script exits 1.
    auto item = packageRecord(name, desktop);
    // Planned with default tools; the waiting tools are only given to the run's executor.
    ASSERT_TRUE(AsMDeleteExecutor::planPackageRemoval(*item, {}));
    UninstallRun run;
    run.executor().setTools(waitingTools());
    const QString message = removeAndTell(item, run);
    EXPECT_TRUE(ThrowawayPackages::installed(name));
    EXPECT_TRUE(QFileInfo::exists(desktop));
    ASSERT_EQ(run.failed().size(), 1);
    EXPECT_TRUE(message.contains(QString("The package %1 could not be removed: ").arg(name))) << message.toStdString();
    // The message carries dpkg's own wording for the failed script after the package name.
    EXPECT_TRUE(message.contains("pre-removal script subprocess returned error exit status 1."))
        << message.toStdString();
    // Not its desktop entry: the package is what failed.
    EXPECT_FALSE(message.contains(desktop + "\n")) << message.toStdString();
    EXPECT_FALSE(message.endsWith(desktop)) << message.toStdString();

    // Another program holds the package manager's lock.
    const int lock = ::open("/var/lib/dpkg/lock-frontend", O_RDWR | O_CREAT | O_CLOEXEC, 0640);
    ASSERT_GE(lock, 0);
    struct flock hold{};
    hold.l_type = F_WRLCK;
    hold.l_whence = SEEK_SET;
    // Another checkout's dpkg may hold it for a moment.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ::fcntl(lock, F_SETLK, &hold) == 0; }, 300000));
    // Unlike run, this run is not given waitingTools, and the test expects the held lock to be
    // reported in the message, not waited out.
    UninstallRun locked;
    const QString lockMessage = removeAndTell(item, locked);
    ::close(lock);
    EXPECT_TRUE(lockMessage.contains(QString("The package %1 could not be removed: another program is using the "
                                             "package manager; try again when it ends.")
                                         .arg(name)))
        << lockMessage.toStdString();
    EXPECT_TRUE(ThrowawayPackages::installed(name));
}

namespace {

// The screen over the real package tools, the real system applications and
// a fixture home, with leftovers looked for in fixture system folders.
struct RealScreen
{
    // Owns the fixture home and fixture system folders; each RealScreen gets its own.
    TempTree tree;
    ScanSetup setup;
    RelatedRoots roots;
    std::unique_ptr<UninstallViewController> screen;
    // Filled in by the progress panel handler in run with the end view's text.
    QString message;

    RealScreen()
    {
        setup.home = tree / "home";
        // The user's applications folder comes first, then the real system one, so user copies of
        // a package's entry are found along with its own.
        setup.applicationRoots = {tree.folder("home/.local/share/applications"), "/usr/share/applications"};
        setup.optRoot = tree / "opt";
        setup.linkFolders = {};
        setup.tools = waitingTools();
        // Leftovers are searched in fixture etc and var folders instead of the real ones, so
        // nothing outside the tree is offered for removal.
        roots = RelatedRoots::forHome(tree / "home");
        roots.etc = tree.folder("etc");
        roots.varCache = tree / "var/cache";
        roots.varLib = tree / "var/lib";
        roots.varLog = tree / "var/log";
    }

    void scan()
    {
        // A new controller on every scan, so rows come only from this scan.
        screen = std::make_unique<UninstallViewController>(setup, roots, false);
        // The spy is attached before the scan starts, so an early scanEnded is not missed.
        QSignalSpy ended(screen.get(), &UninstallViewController::scanEnded);
        screen->begimScanFile();
        EXPECT_TRUE(ended.wait(60000));
    }

    int rowOf(const QString& name) const
    {
        // Searches by displayed name and returns -1 if absent; tests use -1 to show a row was
        // dropped without a rescan.
        for (int i = 0; i < screen->showList().size(); ++i)
            if (screen->showList()[i]->name == name)
                return i;
        return -1;
    }

    // Presses the row's trash button, lets `look` see the confirmation once
    // its plan is in, presses Uninstall and waits for the end view.
    void removeRow(const QString& name, const std::function<void(MakeSureUninstallViewController*)>& look)
    {
        // The row must exist; rowOf returning -1 would give an invalid index.
        run(look, [&] { screen->trashClicked(screen->model()->index(rowOf(name), UninstallTableModel::Trash)); });
    }

    // The same for what `start` sets off (Uninstall of the ticked rows).
    void run(const std::function<void(MakeSureUninstallViewController*)>& look, const std::function<void()>& start)
    {
        // Each panel the screen would show is handed here and then deleted. The confirmation panel
        // is used once its Uninstall button is enabled, which the code takes as the plan being
        // ready; the progress panel once the end is shown with a non-empty message.
        screen->setPanelRunner([&](PanelController* controller) {
            if (auto* confirm = qobject_cast<MakeSureUninstallViewController*>(controller)) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return confirm->uninstallButton()->buttonEnabled(); }, 60000));
                look(confirm);
                confirm->clickedDeleteBtn();
            } else if (auto* progress = qobject_cast<UninstallProgressViewController*>(controller)) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return progress->endShown() && !progress->messageText().isEmpty(); },
                                            120000));
                message = progress->messageText();
            }
            delete controller;
        });
        // The spy is attached before start(), so removalEnded cannot be emitted unseen.
        QSignalSpy removed(screen.get(), &UninstallViewController::removalEnded);
        start();
        EXPECT_TRUE(removed.wait(180000));
    }
};

// What apt says removing `package` frees, in bytes, read from its own summary.
double aptFreedBytes(const QString& package, double* unit)
{
    QString out;
    // LC_ALL=C keeps apt's summary in English for the regex, and --assume-no answers the prompt
    // with no, so nothing is actually removed.
    runPackageTool("env", {"LC_ALL=C", "apt-get", "remove", "--assume-no", package}, &out);
    const auto m = QRegularExpression("After this operation, ([0-9.]+) (B|kB|MB) disk space will be freed").match(out);
    // -1 when apt printed no "will be freed" line.
    if (!m.hasMatch())
        return -1;
    *unit = m.captured(2) == "MB" ? 1e6 : m.captured(2) == "kB" ? 1e3 : 1;
    return m.captured(1).toDouble() * *unit;
}

}  // namespace

TEST(PackageRemoval, APlanOfSeveralPackagesIsSizedAsAptSaysAndTheEndViewCountsEverythingRemoved)
{
    if (!ThrowawayPackages::available())
        GTEST_SKIP() << "needs root, dpkg-deb and apt-get";
    const QString base = ThrowawayPackages::nameFor("base");
    const QString entryPath = "/usr/share/applications/" + base + ".desktop";
    // The program itself says nothing of its size; the two that need it do.
    DebSpec program(base);
    // Named after its package: another checkout may run this test at the same time.
    program.files = {{entryPath, desktopEntry(base, "/bin/true")}};
    DebSpec plugin(ThrowawayPackages::nameFor("plugin"));
    plugin.installedSizeKiB = 7;
    plugin.depends = {base};
    DebSpec extra(ThrowawayPackages::nameFor("extra"));
    extra.installedSizeKiB = 11;
    extra.depends = {base};
    ThrowawayPackages packages({program, plugin, extra});
    ASSERT_EQ(packages.error(), "");
    double unit = 1;
    const double aptSays = aptFreedBytes(base, &unit);
    // Fails early if apt would free nothing or its output did not match.
    ASSERT_GT(aptSays, 0);

    RealScreen s;
    // The user's own copy of its entry, and its settings.
    const QByteArray copy = desktopEntry(base, "/bin/true") + "Comment=mine\n";
    const QString userCopy = s.tree.file("home/.local/share/applications/" + base + ".desktop", copy);
    const QString settings = s.tree.file("home/.config/" + base + "/settings", QByteArray(800, 's'));
    s.scan();
    const int row = s.rowOf(base);
    ASSERT_GE(row, 0);
    const AMAppItemPtr record = s.screen->showList()[row];
    // No Installed-Size: not its desktop entry's size either.
    s.screen->model()->data(s.screen->model()->index(row, UninstallTableModel::Size), Qt::DisplayRole);
    QTest::qWait(500);
    // With no Installed-Size, the row shows 0KB, not the size of its desktop entry file.
    EXPECT_EQ(record->size, "0KB");

    QString sizeShown;
    s.removeRow(base, [&](MakeSureUninstallViewController* confirm) {
        const QModelIndex group = confirm->outlineView()->model()->index(0, 0);
        // Row 0 of the first group, column 2, is the size cell the confirmation shows for the
        // package plan.
        sizeShown = confirm->outlineView()->model()->index(0, 2, group).data().toString();
    });
    // (7 + 11) × 1024 = 18432 bytes.
    const uint64_t plan = (7 + 11) * 1024;
    EXPECT_EQ(sizeShown, CommUti::convertVolSpace(plan));
    // apt rounds its figure, so a tenth of its unit is allowed. If apt prints 18.4 kB, then |18432
    // − 18400| = 32 ≤ 100.
    EXPECT_LE(std::abs(double(plan) - aptSays), unit / 10) << aptSays;

    EXPECT_FALSE(ThrowawayPackages::installed(base));
    EXPECT_FALSE(ThrowawayPackages::installed(plugin.name));
    EXPECT_FALSE(ThrowawayPackages::installed(extra.name));
    EXPECT_FALSE(QFileInfo::exists(userCopy));
    EXPECT_FALSE(QFileInfo::exists(settings));
    // The packages, the user's copy and the settings.
    const uint64_t total = plan + copy.size() + 800;
    EXPECT_EQ(s.screen->lastRun()->totalSize(), total);
    EXPECT_TRUE(s.message.contains(CommUti::convertVolSpace(total) + " of disk space was freed"))
        << s.message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(entryPath));
}

TEST(PackageRemoval, EveryLauncherOfAPackageIsOfferedWithItAndNoneStaysListed)
{
    if (!ThrowawayPackages::available())
        GTEST_SKIP() << "needs root, dpkg-deb and apt-get";
    const QString name = ThrowawayPackages::nameFor("browser");
    const QString tool = "/usr/bin/" + name;
    DebSpec spec(name);
    spec.installedSizeKiB = 4;
    spec.files = {{"/usr/share/applications/" + name + ".desktop", desktopEntry(name, tool)}, {tool, "#!/bin/sh\n"}};
    spec.programs = {tool};
    ThrowawayPackages packages({spec});
    ASSERT_EQ(packages.error(), "");

    RealScreen s;
    // Two launchers of the user's: a copy of the entry and one with an extra option.
    const QString copy = s.tree.file("home/.local/share/applications/" + name + ".desktop",
                                     desktopEntry(name, tool));
    // Different name and Exec arguments than the packaged entry, yet the scan ties it to the same
    // package, as checked below.
    const QString privateOne = s.tree.file("home/.local/share/applications/" + name + "-private.desktop",
                                           desktopEntry(name + " Private", tool + " --private-window"));
    s.scan();
    ASSERT_GE(s.rowOf(name), 0);
    ASSERT_GE(s.rowOf(name + " Private"), 0);
    EXPECT_EQ(s.screen->showList()[s.rowOf(name + " Private")]->packageName, name);

    QStringList offered;
    s.removeRow(name, [&](MakeSureUninstallViewController* confirm) {
        // Collects the paths of every item ticked in any group of the confirmation.
        for (const AMAppGroup& group : confirm->allRelaltedFiles())
            for (const AMAppItemPtr& r : group)
                if (confirm->isTicked(r.get()))
                    offered << r->path;
    });
    EXPECT_TRUE(offered.contains(copy)) << offered.join(' ').toStdString();
    EXPECT_TRUE(offered.contains(privateOne)) << offered.join(' ').toStdString();
    EXPECT_FALSE(ThrowawayPackages::installed(name));
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_FALSE(QFileInfo::exists(privateOne));
    EXPECT_TRUE(s.message.contains("successfully removed")) << s.message.toStdString();
    // No row of it stays, without a Refresh.
    EXPECT_EQ(s.rowOf(name), -1);
    EXPECT_EQ(s.rowOf(name + " Private"), -1);
}

TEST(PackageRemoval, AProgramThatStaysKeepsItsSettingsAndTheEndViewSaysWhy)
{
    if (!ThrowawayPackages::available())
        GTEST_SKIP() << "needs root, dpkg-deb and apt-get";
    const QString name = ThrowawayPackages::nameFor("stays");
    DebSpec spec(name);
    spec.installedSizeKiB = 2;
    spec.files = {{"/usr/share/applications/" + name + ".desktop", desktopEntry(name, "/bin/true")}};
    spec.prerm = "exit 1";  // its removal script refuses
    ThrowawayPackages packages({spec});
    ASSERT_EQ(packages.error(), "");

    RealScreen s;
    const QString settings = s.tree.file("home/.config/" + name + "/settings", QByteArray(300, 's'));
    const QString folder = QFileInfo(settings).path();
    s.scan();
    ASSERT_GE(s.rowOf(name), 0);
    bool settingsTicked = false;
    s.removeRow(name, [&](MakeSureUninstallViewController* confirm) {
        // value(0) gives an empty group if there is none, so settingsTicked then stays false.
        for (const AMAppItemPtr& r : confirm->allRelaltedFiles().value(0))
            if (r->path == folder)
                settingsTicked = confirm->isTicked(r.get());
    });
    // Ticked for removal and still kept, because the package it belongs to could not be removed.
    EXPECT_TRUE(settingsTicked);
    EXPECT_TRUE(ThrowawayPackages::installed(name));
    // The program stays, and so do its settings.
    EXPECT_TRUE(QFileInfo::exists(settings));
    EXPECT_TRUE(s.message.contains(QString("The package %1 could not be removed: ").arg(name))) << s.message.toStdString();
    EXPECT_TRUE(s.message.contains(QString("Kept, as the program they belong to is still there:\n%1 (the package %2 could "
                                           "not be removed)")
                                       .arg(folder, name)))
        << s.message.toStdString();
    EXPECT_FALSE(s.message.contains("successfully")) << s.message.toStdString();
    // The row stays, since the package is still installed.
    EXPECT_GE(s.rowOf(name), 0);
}

TEST(PackageRemoval, APackageBehindTwoEntriesGoesAsOneAndIsNamedOnceByWhatWasDone)
{
    if (!ThrowawayPackages::available())
        GTEST_SKIP() << "needs root, dpkg-deb and apt-get";
    const QString name = ThrowawayPackages::nameFor("twoentries");
    const QString entryA = "/usr/share/applications/" + name + "-a.desktop";
    const QString entryB = "/usr/share/applications/" + name + "-b.desktop";
    DebSpec spec(name);
    spec.installedSizeKiB = 3;
    spec.files = {{entryA, desktopEntry(name + " A", "/bin/true")}, {entryB, desktopEntry(name + " B", "/bin/true")}};
    ThrowawayPackages packages({spec});
    ASSERT_EQ(packages.error(), "");

    RealScreen s;
    // Settings of the first entry's, left unticked: the end view then lists what it did.
    const QString settings = s.tree.file("home/.config/" + name + "-a/settings", "a=1\n");
    const QString settingsFolder = QFileInfo(settings).path();
    s.scan();
    ASSERT_GE(s.rowOf(name + " A"), 0);
    ASSERT_GE(s.rowOf(name + " B"), 0);
    // Ticks both entries' check boxes, so one Uninstall covers two rows backed by the same
    // package.
    CheckButtonCell box;
    for (const QString& row : {name + " A", name + " B"})
        s.screen->clickButtonAction(&box, s.screen->model()->index(s.rowOf(row), UninstallTableModel::CheckBox));
    bool otherFollowedUntick = false, bothTickedAgain = false;
    s.run([&](MakeSureUninstallViewController* confirm) {
        const auto& groups = confirm->allRelaltedFiles();
        // One group for each ticked row.
        ASSERT_EQ(groups.size(), 2);
        auto* model = confirm->outlineView()->model();
        // Unticking the package in one group unticks it in the other: it is one package.
        confirm->selectRemoveLanguage(model->index(0, 0, model->index(0, 0)));
        // Both groups must show the package as unticked after a toggle in one of them.
        otherFollowedUntick = !confirm->isTicked(groups[1][0].get()) && !confirm->isTicked(groups[0][0].get());
        // Ticked again in the other group, it shows as going in both.
        confirm->selectRemoveLanguage(model->index(0, 0, model->index(1, 0)));
        bothTickedAgain = confirm->isTicked(groups[0][0].get()) && confirm->isTicked(groups[1][0].get());
        // The package is named once in the plan even though two groups list it.
        EXPECT_EQ(confirm->planText(), "Packages to be removed: " + name);
        // Toggles the settings folder in the first group so it is not ticked and ends up in the
        // "Not removed" list.
        for (int i = 0; i < groups[0].size(); ++i)
            if (groups[0][i]->path == settingsFolder)
                confirm->selectRemoveLanguage(model->index(i, 0, model->index(0, 0)));
        confirm->clickedDeleteBtn();
    }, [&] { s.screen->uninstallAppButtonAction(); });
    EXPECT_TRUE(otherFollowedUntick);
    EXPECT_TRUE(bothTickedAgain);
    EXPECT_FALSE(ThrowawayPackages::installed(name));
    // Once, and as removed.
    EXPECT_EQ(s.message.count("the package " + name + " ("), 1) << s.message.toStdString();
    EXPECT_TRUE(s.message.contains("Removed:\nthe package " + name + " (")) << s.message.toStdString();
    EXPECT_TRUE(s.message.contains("Not removed, as they were not ticked:\n" + settingsFolder)) << s.message.toStdString();
    EXPECT_TRUE(QFileInfo::exists(settings));
    EXPECT_EQ(s.rowOf(name + " A"), -1);
    EXPECT_EQ(s.rowOf(name + " B"), -1);
}

TEST(PackageRemoval, APackagesConfigurationFilesAreARowOfTheirOwnAndTheEndViewSaysWhichStayed)
{
    if (!ThrowawayPackages::available())
        GTEST_SKIP() << "needs root, dpkg-deb and apt-get";
    QList<DebSpec> specs;
    // The two packages are built the same way, each with one file declared as a conffile; they
    // differ only in how the test handles them.
    for (const char* tag : {"keepsconf", "purged"}) {
        const QString name = ThrowawayPackages::nameFor(tag);
        DebSpec spec(name);
        spec.installedSizeKiB = 2;
        const QString conf = "/etc/" + name + "/" + name + ".conf";
        spec.files = {{"/usr/share/applications/" + name + ".desktop", desktopEntry(name, "/bin/true")},
                      {conf, "setting=1\n"}};
        spec.conffiles = {conf};
        specs << spec;
    }
    // No configuration files, but a removal script: dpkg keeps its record ('rc') unless purged.
    DebSpec scriptOnly(ThrowawayPackages::nameFor("postrm"));
    scriptOnly.files = {{"/usr/share/applications/" + scriptOnly.name + ".desktop", desktopEntry(scriptOnly.name, "/bin/true")}};
    scriptOnly.postrm = "exit 0";
    specs << scriptOnly;
    ThrowawayPackages packages(specs);
    ASSERT_EQ(packages.error(), "");
    const QString kept = specs[0].name, purged = specs[1].name;
    const QString keptConf = "/etc/" + kept + "/" + kept + ".conf";
    const QString purgedConf = "/etc/" + purged + "/" + purged + ".conf";

    RealScreen s;
    s.scan();
    // Returns the first PackageConfig item of the first group and stores its index in *at, or
    // nullptr if there is none.
    auto configRow = [](MakeSureUninstallViewController* confirm, int* at) -> AMAppItemPtr {
        const AMAppGroup group = confirm->allRelaltedFiles().value(0);
        for (int i = 0; i < group.size(); ++i)
            if (group[i]->kind == AppKind::PackageConfig) {
                *at = i;
                return group[i];
            }
        return nullptr;
    };
    // Removed, its configuration files left unticked.
    bool startedTicked = false;
    QStringList files;
    s.removeRow(kept, [&](MakeSureUninstallViewController* confirm) {
        int at = -1;
        const AMAppItemPtr config = configRow(confirm, &at);
        ASSERT_TRUE(config);
        files = config->configFiles;
        startedTicked = confirm->isTicked(config.get());
        auto* model = confirm->outlineView()->model();
        // Unticking the configuration row means a plain remove, which leaves dpkg's "config-files"
        // state and the file on disk.
        confirm->selectRemoveLanguage(model->index(at, 0, model->index(0, 0)));
    });
    EXPECT_TRUE(startedTicked);
    EXPECT_EQ(files, QStringList{keptConf});
    EXPECT_EQ(packageState(kept), "config-files");
    EXPECT_TRUE(QFileInfo::exists(keptConf));
    // The message must not claim that everything associated went, and must name the conffile that
    // stayed.
    EXPECT_FALSE(s.message.contains("all associated files")) << s.message.toStdString();
    EXPECT_TRUE(s.message.contains(QString("The configuration files of the package %1 stayed: %2.").arg(kept, keptConf)))
        << s.message.toStdString();

    // Ticked, as offered: a purge.
    s.removeRow(purged, [&](MakeSureUninstallViewController* confirm) {
        int at = -1;
        // Left as offered, that is ticked, so the removal becomes a purge and dpkg keeps no state
        // for the package.
        EXPECT_TRUE(configRow(confirm, &at));
    });
    EXPECT_EQ(packageState(purged), "");
    EXPECT_FALSE(QFileInfo::exists(purgedConf));
    EXPECT_TRUE(s.message.contains("successfully removed")) << s.message.toStdString();

    // The record a removal script keeps is a row too, ticked: nothing is left as 'rc'.
    bool recordTicked = false;
    s.removeRow(scriptOnly.name, [&](MakeSureUninstallViewController* confirm) {
        int at = -1;
        const AMAppItemPtr config = configRow(confirm, &at);
        ASSERT_TRUE(config);
        // A package with no conffiles still gets a configuration row, standing for the record its
        // removal script makes dpkg keep.
        EXPECT_TRUE(config->configFiles.isEmpty());
        recordTicked = confirm->isTicked(config.get());
    });
    EXPECT_TRUE(recordTicked);
    EXPECT_EQ(packageState(scriptOnly.name), "");
    EXPECT_TRUE(s.message.contains("successfully removed")) << s.message.toStdString();
}

TEST(PackageRemoval, AHeldPackageIsShownHeldAndCannotBeTicked)
{
    if (!ThrowawayPackages::available())
        GTEST_SKIP() << "needs root, dpkg-deb and apt-get";
    const QString name = ThrowawayPackages::nameFor("held");
    DebSpec spec(name);
    spec.files = {{"/usr/share/applications/" + name + ".desktop", desktopEntry(name, "/bin/true")}};
    ThrowawayPackages packages({spec});
    ASSERT_EQ(packages.error(), "");
    // A held package; the Unhold guard's destructor releases the hold even when an ASSERT ends the
    // test early.
    ASSERT_EQ(runPackageTool("apt-mark", {"hold", name}), 0);
    struct Unhold
    {
        QString name;
        ~Unhold() { runPackageTool("apt-mark", {"unhold", name}); }
    } unhold{name};

    RealScreen s;
    s.scan();
    ASSERT_GE(s.rowOf(name), 0);
    bool ticked = true, uninstallOn = true;
    QString plan;
    // A custom runner: the Uninstall button never becomes enabled for a held package, so it waits
    // for planPending to clear instead, reads the state, then cancels without removing anything.
    s.screen->setPanelRunner([&](PanelController* controller) {
        if (auto* confirm = qobject_cast<MakeSureUninstallViewController*>(controller)) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !confirm->planPending(); }, 60000));
            const AMAppItemPtr record = confirm->allRelaltedFiles().value(0).value(0);
            auto* model = confirm->outlineView()->model();
            // Tries to tick the package record; the test expects it to stay unticked.
            confirm->selectRemoveLanguage(model->index(0, 0, model->index(0, 0)));
            ticked = confirm->isTicked(record.get());
            uninstallOn = confirm->uninstallButton()->buttonEnabled();
            plan = confirm->planText();
            confirm->clickedCancelBtn();
        }
        delete controller;
    });
    s.screen->trashClicked(s.screen->model()->index(s.rowOf(name), UninstallTableModel::Trash));
    // A non-empty plan text shows the runner has run, since the runner is its only writer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !plan.isEmpty(); }, 90000));
    EXPECT_FALSE(ticked);
    EXPECT_FALSE(uninstallOn);
    EXPECT_TRUE(plan.contains("Held, so not removed: " + name)) << plan.toStdString();
    EXPECT_TRUE(ThrowawayPackages::installed(name));
}
