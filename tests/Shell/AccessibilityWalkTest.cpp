// Every tool and dialog as a screen reader walks it (the accessibility
// interfaces, offscreen): what can be acted on has a name, every tick is a
// checkable object whose state follows Space, every dialog is a dialog or
// alert named by its question, every end page carries its result, and
// nothing out of sight is heard as showing or focused.
#include "About/AboutViewController.h"
#include "FakeTool.h"
#include "Main/BaseWindow.h"
#include "Main/FileEraser/FileEraserOpenPanel.h"
#include "Main/FileEraser/FileEraserViewController.h"
#include "Main/FileEraser/MakeSureFileEraserViewControoler.h"
#include "Main/MainWindowController.h"
#include "Main/ToolSlots.h"
#include "Main/Tools/CustemOutlineView.h"
#include "Main/Tools/CustomTableView.h"
#include "Main/Tools/ListKeys.h"
#include "PopWindow/PanelController.h"
#include "RepairDisk/FristAidViewController.h"
#include "RepairDisk/RepairDiskTableCellView.h"
#include "RepairDisk/RepairDiskViewController.h"
#include "RepairDisk/ShowAidViewControllrt.h"
#include "SetEraserLevel/DoDataBase.h"
#include "SetEraserLevel/ExportViewController.h"
#include "SetEraserLevel/SetEraserLevelVC.h"
#include "TempTree.h"
#include "ToolCon/TextImageButton.h"
#include "WipeDisk/MakeSureWipeDiskViewController.h"
#include "WipeDisk/MakeSureWipeFreeSpaceViewController.h"
#include "WipeDisk/WipeDiskViewController.h"
#include "inter/BrowserListWidgets.h"
#include "inter/InternetViewController.h"
#include "platform/DiskTool.h"
#include "platform/UserDefaults.h"
#include "Main/FileEraser/Engine/EraserLevel.h"
#include "uninstall/MakeSureUninstallViewController.h"
#include "uninstall/UninstallProgressViewController.h"
#include "uninstall/UninstallViewController.h"

#include <QAccessible>
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The stand-in diskutil the screen reader walk uses too: one USB volume.
QString oneVolume()
{
    // The script is read from the source tree at run time; if the file cannot be opened the result
    // is an empty string, which the check on "STICK" in the test turns into a failure with a
    // readable message before any FakeTool is built from it.
    QFile script(QStringLiteral(TV_SOURCE_DIR "/tests/support/one-volume-diskutil.sh"));
    return script.open(QIODevice::ReadOnly) ? QString::fromUtf8(script.readAll()) : QString();
}

// Only objects of these roles must carry a name in faultsUnder; labels, groupings, panes and
// windows fall to the default and are never reported as nameless.
bool actionable(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::Cell:
    case QAccessible::ListItem:
    case QAccessible::TreeItem:
    case QAccessible::PageTab:
        return true;
    default:
        return false;
    }
}

// Builds the one-line label used in failure messages. Table cells often have no QObject behind
// them, so they are told apart by row, column and name, e.g. `cell at row 1, column 0 "b.txt"`;
// anything else is given by its role in hex, its class and object name, or "(item)" when no object
// backs it.
QString described(QAccessibleInterface* face)
{
    QObject* o = face->object();
    if (QAccessibleTableCellInterface* cell = face->tableCellInterface())
        return QStringLiteral("cell at row %1, column %2 \"%3\"")
            .arg(cell->rowIndex())
            .arg(cell->columnIndex())
            .arg(face->text(QAccessible::Name));
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(QString::number(face->role(), 16), o ? QString::fromLatin1(o->metaObject()->className()) + ' ' + o->objectName()
                                                  : QStringLiteral("(item)"),
             face->text(QAccessible::Name));
}

// A cell of a table that shows neither text nor picture: nothing to hear.
bool showsNothing(QAccessibleInterface* face)
{
    // Only cells whose parent interface is backed by a QTableView can be excused; cells of any
    // other view fall to false here and so must always be named.
    QAccessibleTableCellInterface* cell = face->tableCellInterface();
    auto* view = cell && face->parent() ? qobject_cast<QTableView*>(face->parent()->object()) : nullptr;
    if (!view)
        return false;
    // A cell with empty display text and no decoration at its row and column carries nothing a
    // reader could say, so it is exempt from the name rule.
    const QModelIndex index = view->model()->index(cell->rowIndex(), cell->columnIndex());
    return index.data(Qt::DisplayRole).toString().isEmpty() && !index.data(Qt::DecorationRole).isValid();
}

// What the walk from `root` finds wrong, one line per fault; empty when nothing.
std::string faultsUnder(QWidget* root)
{
    QStringList faults;
    // Accessible rects are in screen coordinates, so the window's top-left corner is mapped to
    // global coordinates before any comparison.
    const QRect window(root->window()->mapToGlobal(QPoint(0, 0)), root->window()->size());
    // The depth cap of 40 ends the recursion even if an interface tree loops back on itself or
    // runs unusually deep.
    std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* face, int depth) {
        if (!face || depth > 40)
            return;
        const QAccessible::State state = face->state();
        // A hidden object's whole subtree is skipped, so the children of a page that slid out are
        // never checked for names; the only fault reported here is a hidden object that still
        // claims focus.
        if (state.invisible) {
            if (state.focused)
                faults << "hidden yet focused: " + described(face);
            return;  // nothing under a hidden object is heard
        }
        // Disabled controls are excused from the name rule; showsNothing comes last because it is
        // the only test that reads the model.
        if (actionable(face->role()) && !state.disabled && face->text(QAccessible::Name).trimmed().isEmpty()
            && !showsNothing(face))
            faults << "no name: " + described(face);
        // Objects with an invalid or empty rect, such as ones not laid out yet, are not judged;
        // one with a real rect lying wholly outside the window counts as heard though it cannot be
        // seen, as with a page moved off-screen without being marked invisible.
        if (face->rect().isValid() && !face->rect().isEmpty() && !face->rect().intersects(window))
            faults << "showing out of the window: " + described(face);
        for (int i = 0; i < face->childCount(); ++i)
            walk(face->child(i), depth + 1);
    };
    // Faults are joined one per line so a failing EXPECT_EQ prints each on its own line, and an
    // empty string means the walk found nothing.
    walk(QAccessible::queryAccessibleInterface(root), 0);
    return faults.join(QLatin1Char('\n')).toStdString();
}

// The same once what slides has landed.
std::string settledFaultsUnder(QWidget* root)
{
    // Polls for up to 3000 ms until a walk finds nothing; the wait's own result is ignored and a
    // final walk is returned, so a fault that outlasts the slide is still reported in full.
    QTest::qWaitFor([root] { return faultsUnder(root).empty(); }, 3000);
    return faultsUnder(root);
}

// The cell as read now. A list that reloads tells the reader to drop the
// cells it had; with no screen reader attached Qt sends no such message, so
// the list's interface is made again here.
QAccessibleInterface* cellOf(QAbstractItemView* view, int row, int column)
{
    // Deleting the cached interface of the view by its unique id makes the next query build a
    // fresh one, so cellAt reads the model rows as they are now. Returns null when the view gives
    // no table interface.
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(view)));
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(view);
    return face && face->tableInterface() ? face->tableInterface()->cellAt(row, column) : nullptr;
}

// The tick cells of column `column`: each checkable, named, and Space on the
// first row flips its checked state.
void expectTicksFollowSpace(QAbstractItemView* view, int column, const std::function<void()>& aimAtFirstRow)
{
    // At least one row is required, because the Space check below reads row 0.
    ASSERT_GT(view->model()->rowCount(), 0);
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        // Each row gets a fresh lookup, since an interface fetched earlier may have been dropped
        // by cellOf.
        QAccessibleInterface* cell = cellOf(view, row, column);
        ASSERT_TRUE(cell) << "row " << row;
        EXPECT_TRUE(cell->state().checkable) << described(cell).toStdString();
        EXPECT_FALSE(cell->text(QAccessible::Name).isEmpty()) << "row " << row;
    }
    const bool before = cellOf(view, 0, column)->state().checked;
    // The caller puts focus or the current row on row 0 in whatever way its view needs, so that
    // Space acts on that row.
    aimAtFirstRow();
    QTest::keyClick(view, Qt::Key_Space);
    // Lets the key and the model change it causes land before the state is read again through a
    // newly built cell.
    QApplication::processEvents();
    EXPECT_NE(cellOf(view, 0, column)->state().checked, before) << "Space did not flip the first tick";
}

// Accepts either the dialog or the alert role, requires the accessible name to equal the question
// exactly, and requires the whole panel to pass the walk.
void expectDialog(QWidget* panel, const QString& name)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(panel);
    ASSERT_TRUE(face);
    EXPECT_TRUE(face->role() == QAccessible::Dialog || face->role() == QAccessible::AlertMessage)
        << described(face).toStdString();
    EXPECT_EQ(face->text(QAccessible::Name), name);
    EXPECT_EQ(faultsUnder(panel), std::string());
}

// Both the page and the button the keyboard lands on must have a description that starts with the
// result, so it is heard whichever of the two the reader reads; startsWith lets the description
// add detail after the result.
void expectResult(QWidget* page, const QString& result, QWidget* ok)
{
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(page)->text(QAccessible::Description).startsWith(result))
        << QAccessible::queryAccessibleInterface(page)->text(QAccessible::Description).toStdString();
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(ok)->text(QAccessible::Description).startsWith(result))
        << "the button the keyboard lands on does not carry the result";
}

// A dialog as it runs: in its panel, shown.
std::unique_ptr<StatusAttachedWindow> shownPanel(PanelController* controller)
{
    // The panel has no parent and is owned by the returned unique_ptr, so a panel held only for
    // one statement is destroyed at that statement's end. processEvents delivers the show before
    // any interface is read.
    std::unique_ptr<StatusAttachedWindow> panel(makePanel(controller, nullptr));
    panel->show();
    QApplication::processEvents();
    return panel;
}

// A tool host whose canChangeType does nothing, so a tool screen can report to a host without a
// main window existing.
struct Host : MainWindowToolHost
{
    void canChangeType(bool) override {}
};

// A scene's name feeds SCOPED_TRACE; walk holds the steps and checks for one screen or group of
// dialogs.
struct Scene
{
    const char* name;
    std::function<void()> walk;
};

}  // namespace

TEST(Accessibility, EveryToolAndDialogIsHeardAsWhatItShows)
{
    // Makes Qt build accessible interfaces and keep their states although no screen reader is
    // attached.
    QAccessible::setActive(true);
    ScopedLayout layout;
    TempTree tree;
    // The store lives in the temporary tree; scenes that capture by reference share it, and it and
    // the trees outlast every scene.
    DoDataBase store(tree / "DataBase.db");
    ASSERT_TRUE(oneVolume().contains("STICK")) << "the stand-in diskutil cannot be read";
    // The diskutil and srm FakeTools live for the whole test; scenes capturing by reference use
    // their paths.
    FakeTool diskutil("diskutil", oneVolume());
    FakeTool srm("srm", FakeTool::srmWithRecords());

    const std::vector<Scene> scenes{
        {"main window and its tool tabs",
         [] {
             // Only the file eraser slot is filled for this scene.
             ToolSlots toolSlots;
             toolSlots.fileEraser = [] { return makeFileEraserTool(); };
             MainWindowController controller(toolSlots);
             controller.showWindow();
             QWidget* window = controller.window();
             QAccessibleInterface* face = QAccessible::queryAccessibleInterface(window);
             EXPECT_EQ(face->role(), QAccessible::Window);
             EXPECT_EQ(face->text(QAccessible::Name), "Tarnwick Vantoly");
             // Six tabs, tags 0 to 5; at start only tag 0 is heard as selected.
             for (int tag = 0; tag < 6; ++tag) {
                 QAccessibleInterface* tab = QAccessible::queryAccessibleInterface(controller.typeButton(tag));
                 EXPECT_EQ(tab->role(), QAccessible::PageTab) << tag;
                 EXPECT_TRUE(tab->state().selectable);
                 EXPECT_EQ(tab->state().selected, tag == 0) << tag;
             }
             // Choosing tab 3 must move the selected state from tab 0 to tab 3.
             controller.mouseClickAction(3);
             EXPECT_TRUE(QAccessible::queryAccessibleInterface(controller.typeButton(3))->state().selected);
             EXPECT_FALSE(QAccessible::queryAccessibleInterface(controller.typeButton(0))->state().selected);
             // A screen reader's press on a tab chooses it, as Space does.
             QAccessibleInterface* second = QAccessible::queryAccessibleInterface(controller.typeButton(1));
             ASSERT_TRUE(second->actionInterface());
             // The press action has to select the tab just as a click does.
             second->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
             EXPECT_TRUE(QAccessible::queryAccessibleInterface(controller.typeButton(1))->state().selected);
             // Moving back to tab 3 leaves the page of tab 1 sliding away while the settled walk
             // runs.
             controller.mouseClickAction(3);
             // The screen slid away is heard no more.
             EXPECT_EQ(settledFaultsUnder(window), std::string());
         }},
        {"every tool of the program in its window",
         [] {
             // Visits tags 1 to 5 and then returns to 0, so each page is walked after it slid in,
             // and the first page again after the others slid out.
             MainWindowController controller(ToolSlots::standard());
             controller.showWindow();
             for (int tag : {1, 2, 3, 4, 5, 0}) {
                 controller.mouseClickAction(tag);
                 EXPECT_EQ(settledFaultsUnder(controller.window()), std::string()) << "tool " << tag;
             }
         }},
        {"erase list, its level panel, its end page",
         [&] {
             Host host;
             FileEraserViewController screen(nullptr, &store);
             screen.setSuperDelegate(&host);
             screen.setToolPath(srm.path());
             screen.resize(730, 580);
             screen.show();
             // Two real files in the temporary tree become rows of the list, "a.txt" first.
             screen.addChosenPaths({tree.file("a.txt", "a"), tree.file("b.txt", "b")});
             EXPECT_EQ(settledFaultsUnder(&screen), std::string());
             auto* table = screen.findChild<CustomTableView*>("valueTableView");
             EXPECT_EQ(cellOf(table, 0, 0)->text(QAccessible::Name), "a.txt");
             // This table takes its row focus through ListKeys rather than through the current
             // index.
             expectTicksFollowSpace(table, 0, [table] { ListKeys::of(table)->setFocusedRow(0); });
             EXPECT_EQ(screen.findChild<QWidget*>("sortButton")->accessibleName(), "Sort by");

             // The stored level is set before the panel opens; the test then expects exactly one
             // of the five radio buttons to be checked.
             platform::setUserDefaultInteger(kEraserTimesKey, 3);
             screen.setButtonAction();
             auto* levels = screen.findChild<SetEraserLevelVC*>();
             ASSERT_TRUE(levels);
             QList<QAbstractButton*> choices;
             for (const char* level : {"1", "2", "3", "7", "35"})
                 choices << levels->choiceButton(QString::fromLatin1(level));
             int checked = 0;
             for (QAbstractButton* choice : choices) {
                 QAccessibleInterface* face = QAccessible::queryAccessibleInterface(choice);
                 EXPECT_EQ(face->role(), QAccessible::RadioButton) << choice->text().toStdString();
                 checked += face->state().checked ? 1 : 0;
             }
             EXPECT_EQ(checked, 1) << "the chosen method is heard as the one checked radio button";
             // The panel holds the keyboard: a dialog named by its title, each choice by its level.
             QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(levels);
             EXPECT_EQ(panel->role(), QAccessible::Dialog);
             EXPECT_EQ(panel->text(QAccessible::Name), "Erasure Method");
             EXPECT_EQ(faultsUnder(levels), std::string());
             // Clicking the last choice must check it and uncheck the first, so the choices behave
             // as one exclusive group.
             choices.last()->click();
             EXPECT_TRUE(QAccessible::queryAccessibleInterface(choices.last())->state().checked);
             EXPECT_FALSE(QAccessible::queryAccessibleInterface(choices.first())->state().checked);
             // The panel is left by cancel before the erase run starts.
             levels->cancelButtonAction();

             // The spy is made before the run starts so a quick runEnded is not missed; if wait
             // times out after 20 s, the ASSERT ends this scene.
             QSignalSpy ended(&screen, &FileEraserViewController::runEnded);
             screen.makeSureToEraserSelectFiles();
             ASSERT_TRUE(ended.wait(20000));
             expectResult(screen.findChild<QWidget*>("sussView"), "Erasure completed",
                          screen.findChild<QWidget*>("sussOkButton"));
             EXPECT_EQ(settledFaultsUnder(&screen), std::string());

             // While a run goes on, neither end page is heard; a cancelled
             // run ends on the failure page, its result read.
             screen.sussEndBackToMainView();
             screen.addChosenPaths({tree.file("slow.bin", "s")});
             screen.makeSureToEraserSelectFiles();
             // The run must still be going right after it starts, so the walk and the hidden
             // checks below happen mid-run.
             ASSERT_TRUE(screen.isRunning());
             EXPECT_EQ(settledFaultsUnder(&screen), std::string());
             EXPECT_TRUE(screen.findChild<QWidget*>("sussView")->isHidden());
             EXPECT_TRUE(screen.findChild<QWidget*>("failView")->isHidden());
             // After cancelling, the expected result is whatever failTitleLabel shows, so this
             // check does not tie down the wording of the failure page.
             screen.cancelShred();
             ASSERT_TRUE(ended.wait(20000));
             expectResult(screen.findChild<QWidget*>("failView"),
                          screen.findChild<QLabel*>("failTitleLabel")->text(), screen.findChild<QWidget*>("failOkButton"));
             EXPECT_EQ(settledFaultsUnder(&screen), std::string());
         }},
        {"wiper choices in both modes, its end page",
         [&] {
             // The default program is set only around construction and cleared right after, so the
             // screen picks up the FakeTool path while later DiskTool users do not.
             platform::DiskTool::setDefaultProgram(diskutil.path());
             WipeDiskViewController screen(nullptr, &store);
             platform::DiskTool::setDefaultProgram(QString());
             screen.resize(730, 580);
             screen.show();
             auto* table = screen.findChild<QTableView*>("parTableView");
             // Mode 1 is chosen before the volumes are listed.
             screen.changeFormatOrFreeSpaceView(1);
             screen.getallVolumes();
             // The wait's result is ignored; the ASSERT below gives the message if no row arrived
             // within 20 s.
             QTest::qWaitFor([table] { return table->model()->rowCount() > 0; }, 20000);
             // The wiper lists what the mount table mounts from /dev: the root's
             // device at least, answered for by the stand-in.
             ASSERT_GT(table->model()->rowCount(), 0) << "no device mounted from /dev here";
             // Both modes are walked, each after a switch, with the same rows listed.
             for (int mode : {1, 2}) {
                 screen.changeFormatOrFreeSpaceView(mode);
                 QApplication::processEvents();
                 EXPECT_EQ(faultsUnder(&screen), std::string()) << "mode " << mode;
             }
             // The first cell's name starts with the volume's name followed by its /dev path.
             EXPECT_TRUE(cellOf(table, 0, 0)->text(QAccessible::Name).startsWith("STICK (/dev/"))
                 << cellOf(table, 0, 0)->text(QAccessible::Name).toStdString();
             expectTicksFollowSpace(table, 0, [table] { table->setFocus(); });
             // The end page is shown directly, without running a wipe.
             screen.showEndEraser();
             expectResult(screen.findChild<QWidget*>("wipeSussView"), "Wipe completed",
                          screen.findChild<QWidget*>("sussViewOkBut"));
             EXPECT_EQ(settledFaultsUnder(&screen), std::string());
         }},
        {"Disk Manager rows and their buttons",
         [&] {
             RepairDiskViewController screen(nullptr, platform::DiskTool(diskutil.path()));
             screen.resize(730, 580);
             screen.show();
             screen.getallVolumes();
             // Rows appear only once the volumes have been read, so the scene waits up to 20 s for
             // the first row's cell view.
             ASSERT_TRUE(QTest::qWaitFor([&] { return screen.cellView(0) != nullptr; }, 20000));
             CustomTableView* list = screen.parTableView();
             QAccessibleInterface* face = QAccessible::queryAccessibleInterface(list);
             EXPECT_EQ(face->role(), QAccessible::List);
             // The FakeTool lists one volume, so exactly one row is expected, with the list's
             // interface as its parent.
             ASSERT_EQ(face->childCount(), 1);
             QAccessibleInterface* row = face->child(0);
             EXPECT_EQ(row->role(), QAccessible::ListItem);
             EXPECT_TRUE(row->text(QAccessible::Name).startsWith("STICK")) << row->text(QAccessible::Name).toStdString();
             EXPECT_EQ(row->state().selected, screen.cellView(0)->isSelect());
             EXPECT_EQ(row->parent()->object(), list);
             list->setFocus();
             // Space on the focused list opens the row, and the row's selected state must follow.
             QTest::keyClick(list, Qt::Key_Space);
             EXPECT_TRUE(screen.cellView(0)->isSelect());
             EXPECT_TRUE(face->child(0)->state().selected) << "the open row is heard as selected";
             // The row buttons are the row's children, named.
             QStringList buttons;
             // Only children with the button role are collected, by name, from the row.
             for (int i = 0; i < face->child(0)->childCount(); ++i)
                 if (face->child(0)->child(i)->role() == QAccessible::Button)
                     buttons << face->child(0)->child(i)->text(QAccessible::Name);
             EXPECT_TRUE(buttons.contains("Open") && buttons.contains("Eject")) << buttons.join(", ").toStdString();
             EXPECT_EQ(faultsUnder(&screen), std::string());
         }},
        {"Uninstaller list, search, sort",
         [&] {
             // The fake dpkg-query exits with status 1 on every call, so the applications listed
             // come from the two desktop files below.
             FakeTool dpkg("dpkg-query", "exit 1\n");
             ScanSetup setup;
             setup.home = tree / "home";
             setup.applicationRoots = {tree.folder("apps")};
             setup.optRoot = tree / "opt";
             setup.tools.dpkgQuery = dpkg.path();
             tree.file("apps/alpha.desktop", "[Desktop Entry]\nType=Application\nName=Alpha\nExec=alpha\n");
             tree.file("apps/beta.desktop", "[Desktop Entry]\nType=Application\nName=Beta\nExec=beta\n");
             RelatedRoots roots = RelatedRoots::forHome(tree / "home");
             roots.tools = setup.tools;
             UninstallViewController screen(setup, roots, false);
             screen.resize(730, 580);
             screen.show();
             // The spy comes before the scan starts so that scanEnded cannot be missed.
             QSignalSpy scanned(&screen, &UninstallViewController::scanEnded);
             screen.begimScanFile();
             ASSERT_TRUE(scanned.wait(10000));
             auto* table = screen.findChild<CustomTableView*>("listViewTabel");
             EXPECT_EQ(faultsUnder(&screen), std::string());
             EXPECT_EQ(QAccessible::queryAccessibleInterface(screen.findChild<QWidget*>("searchTextFiled"))->text(QAccessible::Name),
                       "Search");
             expectTicksFollowSpace(table, 0, [table] { table->setCurrentIndex(table->model()->index(0, 0)); });
         }},
        {"Uninstaller confirmation",
         [] {
             auto* confirm = new MakeSureUninstallViewController;
             auto app = std::make_shared<AMAppItem>();
             app->name = "Alpha";
             app->path = "/opt/alpha";
             app->size = "4 KB";
             auto leftover = std::make_shared<AMAppItem>();
             leftover->name = "Alpha";
             leftover->path = "/home/u/.config/alpha";
             leftover->size = "1 KB";
             // One group pairs the application with one leftover file, both named "Alpha".
             confirm->setAllRelaltedFiles({AMAppGroup{app, leftover}});
             auto panel = shownPanel(confirm);
             expectDialog(panel.get(), "The selected items and their files will be removed");
             QAbstractItemView* outline = confirm->outlineView();
             // Ticks in the outline are aimed by making row 0 the current index.
             expectTicksFollowSpace(outline, 0, [outline] { outline->setCurrentIndex(outline->model()->index(0, 0)); });
         }},
        {"Internet Cleanup lists",
         [] {
             InternetViewController page(InternetViewController::Environment{});
             page.resize(730, 580);
             page.show();
             auto browser = std::make_shared<BrowerObj>();
             browser->name = "Fixture Browser";
             browser->isSelect = 1;
             auto category = std::make_shared<BrowerObj>();
             category->name = "History";
             category->size = "12 KB";
             category->isSelect = 1;
             browser->chrArr = {category};
             // Two lists are expected; the browser list is the one with two columns, and each list
             // gets one row of its kind.
             const QList<BroTableView*> lists = page.findChildren<BroTableView*>();
             ASSERT_EQ(lists.size(), 2);
             for (BroTableView* list : lists)
                 static_cast<BrowserListModel*>(list->model())->setRows({list->model()->columnCount() == 2 ? browser : category});
             for (BroTableView* list : lists) {
                 // The last column must be named and column 0 must be a checkable tick in each
                 // list.
                 const int last = list->model()->columnCount() - 1;
                 EXPECT_FALSE(cellOf(list, 0, last)->text(QAccessible::Name).isEmpty());
                 EXPECT_TRUE(cellOf(list, 0, 0)->state().checkable);
             }
             EXPECT_EQ(faultsUnder(&page), std::string());
             BroTableView* browsers = lists[0]->model()->columnCount() == 2 ? lists[0] : lists[1];
             EXPECT_EQ(cellOf(browsers, 0, 0)->text(QAccessible::Name), "Fixture Browser");
             expectTicksFollowSpace(browsers, 0, [browsers] { browsers->setFocus(); });
         }},
        {"dialogs and notices",
         [] {
             // The panel is destroyed at the end of this statement, before the next dialog is
             // shown.
             expectDialog(shownPanel(new MakeSureFileEraserViewControoler).get(), "Erase the selected items?");
             {
                 // The block destroys the wipe panel before the next dialog.
                 auto wipe = shownPanel(new MakeSureWipeDiskViewController);
                 expectDialog(wipe.get(), "Wipe the selected drive?");
                 EXPECT_TRUE(QAccessible::queryAccessibleInterface(wipe.get())
                                 ->text(QAccessible::Description)
                                 .startsWith("Everything on the selected drive will be erased"))
                     << "the dialog's body is its description";
             }
             expectDialog(shownPanel(new MakeSureWipeFreeSpaceViewController).get(), "Wipe the free space?");
             auto* firstAid = new FristAidViewController;
             firstAid->changeAidDiskName("STICK");
             expectDialog(shownPanel(firstAid).get(), "Run First Aid on 'STICK'?");
             expectDialog(shownPanel(new AboutViewController).get(), "About Tarnwick Vantoly");
             expectDialog(shownPanel(new ExportViewController).get(), "The erasure history has been exported.");

             auto* aid = new ShowAidViewControllrt;
             auto aidPanel = shownPanel(aid);
             // Status 0 with an empty message ends the run, and the page must then carry the
             // finished result.
             aid->finishWithStatus(0, QString());
             expectResult(aid, "First Aid finished", aid->completeBut());

             auto* removal = new UninstallProgressViewController;
             auto removalPanel = shownPanel(removal);
             removal->changeLabel("Alpha was removed.");
             expectResult(removal, "Alpha was removed.", removal->okButton());

             // The box has an empty title, so the text alone has to become its accessible name.
             QMessageBox notice(QMessageBox::Warning, QString(), "The wipe could not be recorded in the history.",
                                QMessageBox::Ok);
             notice.show();
             expectDialog(&notice, "The wipe could not be recorded in the history.");

             QWidget sheetHost;
             sheetHost.resize(730, 580);
             sheetHost.show();
             // The open panel is shown over a host window that is already on screen.
             FileEraserOpenPanel open(&sheetHost);
             open.show();
             QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&open);
             EXPECT_EQ(face->role(), QAccessible::Dialog);
             EXPECT_EQ(face->text(QAccessible::Name), "Add");
         }},
    };
    // Each scene runs under SCOPED_TRACE so a failure names its scene; an ASSERT inside a scene
    // returns only from that lambda, so the later scenes still run.
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        scene.walk();
    }
}
