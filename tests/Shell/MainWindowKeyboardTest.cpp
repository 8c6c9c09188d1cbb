// The main window by keys alone: the navigation takes the keyboard, the
// arrows and a shortcut per tool switch tools, and Tab reaches only what the
// window shows. And its background moves it only when dragged.
#include "Main/BaseWindow.h"
#include "Main/FileEraser/FileEraserOpenPanel.h"
#include "Main/MainWindowController.h"
#include "Main/ToolSlots.h"
#include "PanelKeys.h"
#include "ScratchDisplay.h"
#include "TempTree.h"
#include "ToolCon/FourStateImageButton.h"
#include "About/AboutViewController.h"
#include "AppDelegate.h"
#include "Main/FileEraser/MakeSureFileEraserViewControoler.h"
#include "PopWindow/PanelController.h"
#include "ToolCon/KeyRing.h"
#include "ToolCon/TextImageButton.h"
#include "WipeDisk/NTFSViewController.h"
#include "WipeDisk/WipeDiskViewController.h"
#include "FakeTool.h"
#include "Main/FileEraser/FileEraserViewController.h"
#include "PopWindow/StatusAttachedWindow.h"
#include "SetEraserLevel/SetEraserLevelVC.h"
#include "inter/InternetViewController.h"
#include "uninstall/ApplicationScan.h"
#include "uninstall/RelatedAppFilesScanner.h"
#include "uninstall/UninstallTableModel.h"
#include "uninstall/UninstallViewController.h"

#include <QAccessible>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTableView>
#include <QAction>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QToolTip>
#include <QWindow>
#include <QApplication>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A tool screen with two controls on view and one parked to the side, as
// the real screens park their end pages and panels.
struct KeyTool : QWidget, MainWindowTool
{
    // Sizes the screen 730 by 580 and sets Parked at x 760, past the right edge, so it lies
    // outside the widget's own rectangle. All three buttons take StrongFocus, so if Tab skips
    // Parked, the window's own handling does it, not the button's policy.
    KeyTool()
    {
        resize(730, 580);
        first = new QPushButton(QStringLiteral("First"), this);
        first->setGeometry(40, 100, 100, 30);
        second = new QPushButton(QStringLiteral("Second"), this);
        second->setGeometry(40, 200, 100, 30);
        parked = new QPushButton(QStringLiteral("Parked"), this);
        parked->setGeometry(760, 200, 100, 30);
        for (QPushButton* b : {first, second, parked})
            b->setFocusPolicy(Qt::StrongFocus);
    }
    // Returns the widget itself, so the controller places this very object and tests can compare
    // focus against its buttons directly.
    QWidget* toolView() override { return this; }
    // Stores the host handed over by the controller; tests call canChangeType through it to lock
    // and unlock the navigation.
    void setSuperDelegate(MainWindowToolHost* h) override { host = h; }

    QPushButton* first = nullptr;
    QPushButton* second = nullptr;
    QPushButton* parked = nullptr;
    // Null until the controller calls setSuperDelegate; tests dereference it only after the window
    // has been shown.
    MainWindowToolHost* host = nullptr;
};

// Sends the key where a real keystroke would go: the focused widget, or the active window when
// nothing has focus. A failed ASSERT_TRUE here returns from press only, so the calling test
// carries on but is marked failed.
void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    ASSERT_TRUE(target) << "nothing has the keyboard";
    QTest::keyClick(target, key, mods);
}

// Fixture that builds the main window with five KeyTool screens, so keyboard behaviour can be
// checked without any real tool.
class MainWindowKeys : public ::testing::Test
{
protected:
    MainWindowKeys()
    {
        // Each factory both returns a new KeyTool and records it in tools, so a slot stays null
        // until the controller has asked for that screen.
        ToolSlots toolSlots;
        toolSlots.fileEraser = [this] { return tools[0] = new KeyTool; };
        toolSlots.wipeDisk = [this] { return tools[1] = new KeyTool; };
        toolSlots.repairDisk = [this] { return tools[2] = new KeyTool; };
        toolSlots.uninstall = [this] { return tools[3] = new KeyTool; };
        toolSlots.internet = [this] { return tools[4] = new KeyTool; };
        // The slot table is handed over before showWindow, so the factories have run by the time
        // any test body looks at tools.
        controller = std::make_unique<MainWindowController>(toolSlots);
        controller->showWindow();
        // Made active explicitly so that QApplication tracks a focus widget; with no active
        // window, focusWidget stays null and press has no target.
        QApplication::setActiveWindow(controller->window());
    }

    // Polls for up to 2000 ms until the switch animation ends, so visibility and Tab checks see
    // the finished switch rather than a screen in motion.
    void waitForSlide() { QTRY_VERIFY_WITH_TIMEOUT(!controller->isSliding(), 2000); }
    // Maps the selected navigation tag to its container through containerIndexForTag, which the
    // tests expect to fold the six tags onto these five slots.
    KeyTool* shownTool() const { return tools[MainWindowController::containerIndexForTag(controller->indexSelectView())]; }

    // Declared before controller, so it is built first and destroyed last, outliving the window.
    ScopedLayout layout;
    // Zero-initialised, so a screen not yet built reads as null. The fixture never deletes these
    // screens.
    KeyTool* tools[5] = {};
    std::unique_ptr<MainWindowController> controller;
};

TEST_F(MainWindowKeys, TheNavigationTakesTheKeyboardAndTheArrowsSwitchTools)
{
    // Shown, the window has the keyboard on the selected entry.
    QTRY_COMPARE(QApplication::focusWidget(), controller->typeButton(0));
    // Down moves both the selection and the keyboard to the next entry, from tag 0 to tag 1.
    press(Qt::Key_Down);
    EXPECT_EQ(controller->indexSelectView(), 1);
    EXPECT_EQ(QApplication::focusWidget(), controller->typeButton(1));
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(controller->indexSelectView(), 3);
    press(Qt::Key_Up);
    EXPECT_EQ(controller->indexSelectView(), 2);
    EXPECT_TRUE(controller->typeButton(2)->isClick());
    // From tag 2, three presses reach tag 5 and the other five are absorbed, because the selection
    // is clamped and does not wrap to the top.
    for (int i = 0; i < 8; ++i)
        press(Qt::Key_Down);
    EXPECT_EQ(controller->indexSelectView(), 5) << "the last entry stays the last";
    waitForSlide();

    // A running job locks the navigation against the keys as against clicks.
    tools[0]->host->canChangeType(false);
    press(Qt::Key_Up);
    EXPECT_EQ(controller->indexSelectView(), 5);
    tools[0]->host->canChangeType(true);
    press(Qt::Key_Up);
    EXPECT_EQ(controller->indexSelectView(), 4);
}

TEST_F(MainWindowKeys, EachToolHasAShortcutThatFollowsTheLock)
{
    const QList<QAction*>& actions = controller->toolActions();
    // Six actions, one per navigation tag, in tag order.
    ASSERT_EQ(actions.size(), 6);
    EXPECT_EQ(actions[3]->text(), "&Disk Manager") << "with its mnemonic";
    // Tag n gets Ctrl+(n+1); for example, tag 3 gets Ctrl+4, which is the "&Disk Manager" action
    // checked above.
    for (int tag = 0; tag < 6; ++tag)
        EXPECT_EQ(actions[tag]->shortcut(), QKeySequence(QStringLiteral("Ctrl+%1").arg(tag + 1)));

    QTRY_VERIFY(QApplication::focusWidget());
    // The keyboard follows the shortcut, landing on the selected entry as well as changing the
    // selection.
    press(Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(controller->indexSelectView(), 3);
    EXPECT_EQ(QApplication::focusWidget(), controller->typeButton(3));
    waitForSlide();

    tools[0]->host->canChangeType(false);
    // The lock works by disabling the actions, so Ctrl+1 below does nothing until
    // canChangeType(true) enables them again.
    EXPECT_FALSE(actions[0]->isEnabled()) << "the Window menu shows them unavailable";
    press(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(controller->indexSelectView(), 3);
    tools[0]->host->canChangeType(true);
    press(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(controller->indexSelectView(), 0);
}

TEST_F(MainWindowKeys, TabReachesOnlyWhatIsShownOnEveryScreen)
{
    QTRY_VERIFY(QApplication::focusWidget());
    // Visits each of the six screens in turn through its shortcut; every screen gets the same
    // checks.
    for (int tag = 0; tag < 6; ++tag) {
        SCOPED_TRACE(tag);
        // Qt::Key_1 through Qt::Key_9 are consecutive values, so Key_1 + tag gives the digit key
        // for that tag.
        press(static_cast<Qt::Key>(Qt::Key_1 + tag), Qt::ControlModifier);
        waitForSlide();
        KeyTool* shown = shownTool();
        QSet<QWidget*> seen;
        // Tabs forward first, then backward, so both directions of the focus chain are checked.
        for (bool forward : {true, false}) {
            // Twenty presses each way is well over twice the eight controls the test looks for
            // (six entries and two buttons), so each of them comes round at least once.
            for (int i = 0; i < 20; ++i) {
                press(forward ? Qt::Key_Tab : Qt::Key_Backtab);
                QWidget* focus = QApplication::focusWidget();
                ASSERT_TRUE(focus);
                seen.insert(focus);
                // Parked lies beyond the screen's width, so reaching it would mean Tab had stopped
                // on a control that cannot be seen.
                ASSERT_NE(focus, shown->parked) << "Tab reached a control parked out of view";
                // Every other screen must be out of the chain entirely, not just covered by the
                // shown one.
                for (KeyTool* tool : tools) {
                    if (tool != shown) {
                        ASSERT_FALSE(tool->isAncestorOf(focus)) << "Tab reached a hidden tool's control";
                    }
                }
            }
        }
        EXPECT_TRUE(seen.contains(shown->first) && seen.contains(shown->second)) << "the shown tool is reached";
        // The first and last entries both come round, so the navigation column stays in the chain
        // next to the tool.
        EXPECT_TRUE(seen.contains(controller->typeButton(0)) && seen.contains(controller->typeButton(5)))
            << "and the navigation";

        // The next switch starts from a control of this screen.
        shown->first->setFocus(Qt::TabFocusReason);
    }
}

TEST_F(MainWindowKeys, ASheetOverTheWindowHoldsItsShortcuts)
{
    // The sheet is parented to the main window; the test deletes it itself after Escape.
    auto* sheet = new FileEraserOpenPanel(controller->window());
    sheet->open();
    QTRY_VERIFY(sheet->isAncestorOf(QApplication::focusWidget()));
    // While the sheet holds the keyboard, Ctrl+4 must not reach the window's tool actions.
    press(Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(controller->indexSelectView(), 0) << "no tool changes under the sheet";
    press(Qt::Key_Escape);
    delete sheet;
    // Sent to the window itself rather than through press, so the check does not depend on where
    // focus went after the sheet was deleted.
    QTest::keyClick(controller->window(), Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(controller->indexSelectView(), 3);
}

// Checks that a switch does not leave the keyboard on a control of the screen that has been slid
// out.
TEST_F(MainWindowKeys, SwitchingAwayTakesTheKeyboardFromTheScreenThatLeaves)
{
    // Focus is given by the mouse reason, as when a user clicks the button, before the shortcut is
    // typed on it.
    tools[0]->second->setFocus(Qt::MouseFocusReason);
    // Ctrl+5 selects tag 4, which shows the fourth KeyTool, tools[3], as checked below.
    press(Qt::Key_5, Qt::ControlModifier);
    waitForSlide();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    EXPECT_FALSE(tools[0]->isAncestorOf(focus));
    EXPECT_FALSE(tools[0]->isVisible()) << "a screen out of view is hidden";
    EXPECT_TRUE(tools[3]->isVisible());
}

// Checks that the background hands a move to the system only once a drag has gone past a small
// threshold, and that the window moves itself when the system declines.
TEST(MainWindowMove, APlainClickOnTheBackgroundStartsNoMove)
{
    ScopedLayout layout;
    MainWindowController controller(ToolSlots{});
    controller.showWindow();
    BaseWindow* window = controller.window();
    int requests = 0;
    // Counts each move request and returns true, so the window treats the move as taken over and
    // does not shift itself.
    window->setSystemMoveRequest([&] {
        ++requests;
        return true;
    });
    // A background point away from the navigation and its buttons, so the presses reach the window
    // itself.
    const QPoint at(600, 300);
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    EXPECT_EQ(requests, 0) << "press and release without motion";

    // A jitter below the threshold is still a click.
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    // Built by hand so that the move carries Left in buttons() with no triggering button, the
    // state of a move while the button is held.
    QMouseEvent jitter(QEvent::MouseMove, QPointF(at + QPoint(1, 1)), window->mapToGlobal(QPointF(at + QPoint(1, 1))),
                       Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &jitter);
    QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    EXPECT_EQ(requests, 0);

    // A drag hands the move over once, after the motion.
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    // Three moves 5, 10 and 15 pixels from the press, along (4,3), (8,6) and (12,9). The count of
    // exactly 1 shows the handover happens once per drag, not once per move.
    for (int step = 1; step <= 3; ++step) {
        const QPoint p = at + QPoint(4 * step, 3 * step);
        QMouseEvent move(QEvent::MouseMove, QPointF(p), window->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(window, &move);
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    EXPECT_EQ(requests, 1);

    // Where no window manager moves it, the window follows the drag itself.
    window->setSystemMoveRequest([] { return false; });
    // With the request returning false, the window is expected to move itself by exactly the drag
    // distance.
    const QPoint before = window->pos();
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    const QPoint to = at + QPoint(30, 20);
    QMouseEvent drag(QEvent::MouseMove, QPointF(to), window->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(window, &drag);
    QTest::mouseRelease(window, Qt::LeftButton, {}, to);
    // The press was at (600,300) and the move at (630,320), so the window shifts by (30,20), even
    // though the release comes at the end point.
    EXPECT_EQ(window->pos(), before + QPoint(30, 20));
}

}  // namespace

namespace {

// Same Tab check as with KeyTool, but over the real screens the default controller builds.
TEST(MainWindowKeysWithTools, TabStaysOnWhatEachRealScreenShows)
{
    ScopedLayout layout;
    MainWindowController controller;
    controller.showWindow();
    QApplication::setActiveWindow(controller.window());
    QTRY_COMPARE(QApplication::focusWidget(), controller.typeButton(0));
    // The entries' common parent is the navigation column; focus may be there or on the shown
    // screen, and nowhere else.
    QWidget* column = controller.typeButton(0)->parentWidget();
    // Starts false and is overwritten each time Add gets the keyboard, so the final check fails if
    // Add is never reached.
    bool addWoreRing = false;
    for (int tag = 0; tag < 6; ++tag) {
        SCOPED_TRACE(tag);
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(Qt::Key_1 + tag), Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!controller.isSliding(), 2000);
        QWidget* shown = controller.baseView(MainWindowController::containerIndexForTag(tag));
        // Forty presses per screen, since the real screens hold more controls than the KeyTool
        // ones.
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            ASSERT_TRUE(focus);
            // Prints the class and object name of any control found outside the column and the
            // shown screen, to show which control escaped.
            ASSERT_TRUE(column->isAncestorOf(focus) || shown->isAncestorOf(focus))
                << focus->metaObject()->className() << " " << focus->objectName().toStdString()
                << " is not on the screen shown";
            // A non-empty visible region rules out controls parked out of view or covered by a
            // sibling.
            ASSERT_FALSE(focus->visibleRegion().isEmpty()) << focus->objectName().toStdString() << " is out of view";
            // The cast relies on the widget named mainAddButton being a FourStateImageButton.
            if (focus->objectName() == QLatin1String("mainAddButton"))
                addWoreRing = static_cast<FourStateImageButton*>(focus)->showsFocusRing();
        }
    }
    EXPECT_TRUE(addWoreRing) << "Add is reached and wears the ring";
}

}  // namespace

namespace {

// Runs `controller` as the program runs its dialogs, over `mainWindow`;
// once it is up, `during` looks at its panel and the focused control gets
// `key`. Returns whether the key ended the run.
bool answerDialog(PanelController* controller, QWidget* mainWindow, Qt::Key key,
                  const std::function<void(StatusAttachedWindow*)>& during = {})
{
    // Forwards to keyEndsPanel, and its result, unchanged; only the panel, the key and the
    // callback differ between callers here.
    return keyEndsPanel(controller, key, {mainWindow, during, 2000, false});
}

}  // namespace

// For each dialog, the keyboard starts on a tool control and must come back to it once the dialog
// is dismissed by key.
TEST_F(MainWindowKeys, EveryDialogGivesTheKeyboardBackToItsOpenerAndNamesItsWindow)
{
    QWidget* window = controller->window();
    struct Case
    {
        const char* name;
        std::function<PanelController*()> make;
        Qt::Key key;
    };
    // Each case builds a fresh controller through make, so no dialog object is reused between
    // runs.
    const QList<Case> cases{
        {"about", [] { return new AboutViewController; }, Qt::Key_Escape},
        {"confirmation", [] { return new MakeSureFileEraserViewControoler; }, Qt::Key_Escape},
        {"notice", [] { return new NTFSViewController; }, Qt::Key_Return},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The opener is set again before every case, so each one checks its own return rather than
        // the previous case's.
        tools[0]->second->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), tools[0]->second);
        QString title;
        QWindow* transientFor = nullptr;
        ASSERT_TRUE(answerDialog(c.make(), window, c.key, [&](StatusAttachedWindow* panel) {
            // With no panel, title stays empty and the check after the run fails.
            if (!panel)
                return;
            title = panel->windowTitle();
            transientFor = panel->windowHandle() ? panel->windowHandle()->transientParent() : nullptr;
            // Only on X11 is there an xprop to query. Elsewhere the title and transient parent are
            // checked through Qt alone.
            if (QGuiApplication::platformName() == QLatin1String("xcb")) {
                // What the window manager reads: the old title property too.
                QProcess xprop;
                xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(panel->winId()),
                                                      QStringLiteral("WM_NAME"), QStringLiteral("WM_TRANSIENT_FOR")});
                // If xprop cannot start or takes over five seconds, waitForFinished returns false
                // and the property checks are skipped.
                if (xprop.waitForFinished(5000)) {
                    const QString props = QString::fromUtf8(xprop.readAllStandardOutput());
                    EXPECT_TRUE(props.contains(QStringLiteral("WM_NAME(")) && props.contains(title)) << props.toStdString();
                    // xprop prints window ids in hexadecimal with a 0x prefix, so the main
                    // window's id is formatted in base 16 to match.
                    EXPECT_TRUE(props.contains(QStringLiteral("0x%1").arg(window->winId(), 0, 16))) << props.toStdString();
                }
            }
        }));
        EXPECT_FALSE(title.isEmpty()) << "window managers name the dialog by its title";
        EXPECT_EQ(transientFor, window->windowHandle()) << "and keep it with the main window";
        // The keyboard must land back on the very control that had it, and the main window must be
        // active again.
        QTRY_COMPARE(QApplication::focusWidget(), tools[0]->second);
        EXPECT_EQ(QApplication::activeWindow(), window);
    }

    // An opener gone by the time the dialog closes: the navigation takes the keyboard.
    tools[0]->first->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), tools[0]->first);
    // Hiding the opener while the dialog is up means the keyboard cannot go back to it when the
    // dialog closes.
    ASSERT_TRUE(answerDialog(new NTFSViewController, window, Qt::Key_Return,
                             [&](StatusAttachedWindow*) { tools[0]->first->hide(); }));
    // With the opener hidden, the keyboard falls back to the first navigation entry, the one
    // selected on tag 0.
    QTRY_COMPARE(QApplication::focusWidget(), controller->typeButton(0));
    tools[0]->first->show();

    // Ctrl+2 and Tab work at once, without a click.
    press(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(controller->indexSelectView(), 1);
}

TEST_F(MainWindowKeys, ReturnPressesAFocusedPictureButtonAndLockedEntriesTakeNoFocus)
{
    // Placed on the first screen, which is the one shown, so the button can take the keyboard.
    auto* picture = new TextImageButton(QRect(40, 300, 120, 30), tools[0]);
    picture->setTextWithName(QStringLiteral("Picture"), 12);
    picture->setButtonEnabled(true);
    picture->show();
    int clicks = 0;
    QObject::connect(picture, &QAbstractButton::clicked, [&] { ++clicks; });
    picture->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), picture);
    // Return is counted as a click on the focused picture button; the next press checks that Space
    // is counted as well.
    press(Qt::Key_Return);
    EXPECT_EQ(clicks, 1) << "Return presses it, as Space does";
    press(Qt::Key_Space);
    EXPECT_EQ(clicks, 2);
    // After setButtonEnabled(false) the button keeps its place, and the test gives it the keyboard
    // again, yet Return must not count a click.
    picture->setButtonEnabled(false);
    picture->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    EXPECT_EQ(clicks, 2) << "a button that ignores clicks ignores Return too";

    // A run locks the navigation: Tab passes every entry but the chosen one.
    tools[0]->host->canChangeType(false);
    // Tabbing starts from a tool control, so the chain runs out of the tool and into the
    // navigation.
    tools[0]->first->setFocus(Qt::TabFocusReason);
    // Twelve presses are enough to cross the navigation more than once. Tag 0, the chosen entry,
    // may take the keyboard; tags 1 to 5 must not.
    for (int i = 0; i < 12; ++i) {
        press(Qt::Key_Tab);
        for (int tag = 1; tag < 6; ++tag)
            ASSERT_NE(QApplication::focusWidget(), controller->typeButton(tag)) << "a locked entry took the keyboard";
    }
    tools[0]->host->canChangeType(true);
    // Lifting the lock must give the entries TabFocus again, so keyboard reach comes back with the
    // lock.
    EXPECT_EQ(controller->typeButton(3)->focusPolicy(), Qt::TabFocus);
}

// Only the file eraser is real here, so its buttons join the window's own in the name check.
TEST(MainWindowAccessibility, EveryButtonAndNavigationEntryHasAName)
{
    ScopedLayout layout;
    ToolSlots toolSlots;
    toolSlots.fileEraser = [] { return makeFileEraserTool(); };
    MainWindowController controller(toolSlots);
    controller.showWindow();
    QList<QWidget*> named;
    // The corner button belongs to a table view; the exclusion reason is given by the trailing
    // comment.
    for (QAbstractButton* b : controller.window()->findChildren<QAbstractButton*>())
        if (!b->inherits("QTableCornerButton"))  // the table's own, never shown here
            named << b;
    // The entries are added explicitly, so they are checked even if findChildren already listed
    // them.
    for (int tag = 0; tag < 6; ++tag)
        named << controller.typeButton(tag);
    // More than fifteen, so an empty or near-empty search cannot pass the test.
    ASSERT_GT(named.size(), 15);
    for (QWidget* w : named) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
        ASSERT_TRUE(face) << w->objectName().toStdString();
        EXPECT_FALSE(face->text(QAccessible::Name).isEmpty())
            << w->metaObject()->className() << " " << w->objectName().toStdString() << " has no name";
    }
    // The accessible name has no mnemonic marker, unlike the action text "&Disk Manager".
    EXPECT_EQ(QAccessible::queryAccessibleInterface(controller.typeButton(3))->text(QAccessible::Name), "Disk Manager");
    auto* add = controller.window()->findChild<QWidget*>(QStringLiteral("mainAddButton"));
    ASSERT_TRUE(add);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(add)->text(QAccessible::Name), "Add");
}

TEST(MainWindowLook, ToolTipsFollowTheDarkPalette)
{
    ScopedLayout layout;
    AppDelegate delegate;
    // Applies the application's look, which the tooltip is expected to pick up.
    delegate.awakeFromNib();
    QWidget host;
    host.resize(200, 100);
    host.show();
    QToolTip::showText(host.mapToGlobal(QPoint(20, 20)), QStringLiteral("A tip of some length"), &host);
    QWidget* tip = nullptr;
    // Tooltips are shown asynchronously in a separate top-level label, so the test polls for a
    // visible one.
    QTRY_VERIFY((tip = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible())
                return w;
        return static_cast<QWidget*>(nullptr);
    }()));
    // Grabs the tooltip's own rendering, so the colour checked is the one actually painted.
    const QImage image = tip->grab().toImage();
    // Samples three pixels below the top, mid-width, to read the body rather than the text. qGray
    // weights red, green and blue on a 0–255 scale; under 90 counts as dark.
    EXPECT_LT(qGray(image.pixel(image.width() / 2, 3)), 90) << "the tip's body is dark";
    QToolTip::hideText();
}

TEST(MainWindowPlacement, TheWindowGoesInsideTheScreenAndTheScaleIsLoweredToFit)
{
    // Centred when it fits; never with an edge off the screen.
    EXPECT_EQ(MainWindowController::placedOnScreen(QRect(0, 0, 960, 608), QRect(0, 0, 1920, 1040)), QPoint(480, 216));
    // For a 960×608 window: on 1920×1040 it is centred at ((1920−960)/2, (1040−608)/2) =
    // (480,216). On the 512-high screen it is too tall, so it is pinned to the top left (0,28). On
    // the 900-wide screen it is pinned to x 100 and centred vertically at 50+(700−608)/2 = 96.
    EXPECT_EQ(MainWindowController::placedOnScreen(QRect(0, 0, 960, 608), QRect(0, 28, 960, 512)), QPoint(0, 28));
    EXPECT_EQ(MainWindowController::placedOnScreen(QRect(0, 0, 960, 608), QRect(100, 50, 900, 700)), QPoint(100, 96));
    // At scale 2 on 1920x1080 the screen is 960x540 of the window's pixels.
    EXPECT_EQ(AppDelegate::fittingScale(QSize(960, 608), QSize(960, 540), 2.0), 1.77);
    // At scale 2, 540/608 ≈ 0.888 gives 1.776, which must come back as 1.77, so the value is cut
    // to two decimals, not rounded. At scale 1, min(800/960, 500/608) ≈ 0.822 gives 0.82.
    // EXPECT_EQ has no tolerance, so each result must equal the literal exactly.
    EXPECT_EQ(AppDelegate::fittingScale(QSize(960, 608), QSize(800, 500), 1.0), 0.82);
    // 960×608 fits inside 1280×720, so the scale is left alone, shown by a zero result.
    EXPECT_EQ(AppDelegate::fittingScale(QSize(960, 608), QSize(1280, 720), 1.5), 0.0) << "fits: left alone";
}

// Re-runs the dialog test in a child copy of this binary under a real window manager on a scratch
// X display.
TEST(DialogFocus, UnderAWindowManagerTheKeyboardComesBackToo)
{
    ScratchDisplay x(QStringLiteral("1280x800"));
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    // Skipped rather than failed when no scratch display could be started or openbox is not
    // installed.
    if (x.display().isEmpty() || openbox.isEmpty())
        GTEST_SKIP() << "needs Xvfb and openbox";
    // The child runs on the scratch display through the X11 platform plugin; the rest of the
    // environment is inherited.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    QProcess wm;
    wm.setProcessEnvironment(env);
    wm.start(openbox, {QStringLiteral("--sm-disable")});
    ASSERT_TRUE(wm.waitForStarted(5000));
    // A fixed second, so openbox has taken the screen before the child opens any window.
    QTest::qWait(1000);  // openbox takes the screen
    QProcess run;
    run.setProcessEnvironment(env);
    // Reuses this binary with a filter, so the child runs just the one dialog test.
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=MainWindowKeys.EveryDialogGivesTheKeyboardBackToItsOpenerAndNamesItsWindow")});
    const bool ended = run.waitForFinished(60000);
    // openbox is stopped before any assertion, so it does not outlive a failed run.
    wm.terminate();
    wm.waitForFinished(5000);
    ASSERT_TRUE(ended);
    const QString out = QString::fromUtf8(run.readAllStandardOutput());
    EXPECT_EQ(run.exitCode(), 0) << out.toStdString();
    // A filter that matched nothing would also exit 0, so the summary line proves that exactly one
    // test ran and passed.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

namespace {

// Whether the ring shows on `w`: a picture button draws its own, other
// controls wear the ring a presenting panel lays over them.
bool wearsRing(QWidget* w)
{
    // A picture button keeps its own flag for the ring it paints.
    if (auto* picture = qobject_cast<FourStateImageButton*>(w))
        return picture->showsFocusRing();
    // A list rings its row itself, or draws its border in the ring's colour.
    if (qobject_cast<QAbstractItemView*>(w)) {
        // An item view counts as ringed if a KeyRing child is visible, or if its style sheet
        // merely contains a :focus rule.
        for (KeyRing* ring : w->findChildren<KeyRing*>())
            if (ring->isVisible())
                return true;
        return w->styleSheet().contains(QLatin1String(":focus"));
    }
    // For any other control, walks up each ancestor and looks for a visible, mouse-transparent
    // direct child, other than the control, covering the control's centre. Returns false when no
    // ancestor has one.
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        for (QWidget* ring : p->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (ring != w && ring->isVisible() && ring->testAttribute(Qt::WA_TransparentForMouseEvents)
                && ring->geometry().contains(w->mapTo(p, w->rect().center())))
                return true;
    return false;
}

}  // namespace

// Walks a keyboard user through each real tool and checks, after each step, where the keyboard is
// and that it shows a ring.
TEST(MainWindowKeysWithTools, AfterEachStepTheKeyboardStaysOnAShownControlOfTheTool)
{
    ScopedLayout layout;
    TempTree tree;
    FakeTool srm{"srm", FakeTool::srmWithRecords()};
    FakeTool dpkg{"dpkg-query", "exit 1\n"};

    // Internet Cleanup over a home of its own with one browser installed.
    tree.file("apps/google-chrome.desktop", "[Desktop Entry]\nType=Application\nName=Google Chrome\nExec=google-chrome\n");
    // Built from the current uid and gid, a home inside the temporary tree, and the tree's apps
    // folder as the only place for desktop entries.
    InternetViewController::Environment net;
    net.user.uid = ::getuid();
    net.user.gid = ::getgid();
    net.user.home = tree.folder("home");
    net.applicationRoots = {tree / "apps"};
    net.eraserHistoryPath = QStringLiteral(TV_SOURCE_DIR "/resources/share/EraserHistory.plist");
    // Answers true for any list.
    net.askToClose = [](const QStringList&) { return true; };
    // The Uninstaller over two programs of a fixture machine.
    ScanSetup apps;
    apps.home = tree / "home";
    apps.applicationRoots = {tree.folder("usr/share/applications")};
    apps.optRoot = tree / "opt";
    apps.linkFolders = {};
    apps.tools.dpkgQuery = dpkg.path();
    // Two entries, Alpha and Beta, each with a lower-case Exec, such as alpha.
    for (const char* name : {"Alpha", "Beta"})
        tree.file(QStringLiteral("usr/share/applications/%1.desktop").arg(QLatin1String(name)),
                  QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=" + QByteArray(name).toLower() + "\n");
    // Related-file roots point into the temporary tree, so the scan reads nothing outside it.
    RelatedRoots roots = RelatedRoots::forHome(tree / "home");
    roots.etc = tree / "etc";
    roots.varCache = tree / "var/cache";
    roots.varLib = tree / "var/lib";
    roots.varLog = tree / "var/log";
    roots.tools = apps.tools;

    // Filled in by the factories; the assertion after showWindow requires all four to have been
    // built by then.
    FileEraserViewController* eraser = nullptr;
    WipeDiskViewController* wiper = nullptr;
    UninstallViewController* uninstaller = nullptr;
    InternetViewController* internet = nullptr;
    ToolSlots toolSlots;
    toolSlots.fileEraser = [&] {
        eraser = new FileEraserViewController;
        eraser->setToolPath(srm.path());
        return eraser;
    };
    toolSlots.wipeDisk = [&] { return wiper = new WipeDiskViewController; };
    toolSlots.uninstall = [&] { return uninstaller = new UninstallViewController(apps, roots, false); };
    toolSlots.internet = [&] { return internet = new InternetViewController(net); };
    // repairDisk is left unset, so that slot takes whatever ToolSlots gives by default.
    MainWindowController controller(toolSlots);
    controller.showWindow();
    QWidget* window = controller.window();
    QApplication::setActiveWindow(window);
    QTRY_VERIFY(QApplication::focusWidget());
    ASSERT_TRUE(eraser && wiper && uninstaller && internet);

    // Finds a descendant by object name; returns null if there is none.
    auto child = [&](QWidget* in, const char* name) { return in->findChild<QWidget*>(QString::fromLatin1(name)); };
    // End pages have a success and a failure OK button; the visible one is used.
    auto shown = [](QWidget* a, QWidget* b) { return a->isVisible() ? a : b; };
    // Waits one side-panel slide plus 200 ms, so panels are in place before the next check.
    auto settle = [] { QTest::qWait(SidePanelSlot::kSlideMs + 200); };
    // Picture buttons take the keyboard through their own takeKeyboardFocus; other widgets use
    // setFocus. The key then goes straight to the widget.
    auto keyOn = [](QWidget* w, Qt::Key key) {
        if (auto* picture = qobject_cast<FourStateImageButton*>(w))
            picture->takeKeyboardFocus();
        else
            w->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w, key);
    };
    // Written by the panel runner while the confirmation is up, and read by the Uninstall step.
    bool confirmationShown = false;
    QString confirmationFocus;  // the accessible name of what has the keyboard
    bool confirmationRing = false;
    // Answers the uninstaller's confirmation with Escape, recording whether it appeared, the name
    // of the focused control inside it, and whether that control wears the ring.
    uninstaller->setPanelRunner([&](PanelController* confirm) {
        keyEndsPanel(confirm, Qt::Key_Escape, {window, [&](StatusAttachedWindow*) {
                         confirmationShown = true;
                         QWidget* focus = QApplication::focusWidget();
                         // Only a control inside the confirmation counts; otherwise the name stays
                         // empty and the step's check fails.
                         if (focus && confirm->isAncestorOf(focus)) {
                             confirmationFocus = QAccessible::queryAccessibleInterface(focus)->text(QAccessible::Name);
                             confirmationRing = wearsRing(focus);
                         }
                     }, 3000, false});
    });

    // One keyboard action: the tool it happens in, what it does, and where the keyboard must land
    // after it.
    struct Step
    {
        const char* after;
        int tag;  // the tool it happens in
        std::function<void()> act;
        std::function<QWidget*()> lands;  // null: anything shown in the tool
    };
    const QList<Step> steps{
        {"files are added", 0,
         [&] {
             // Shift puts the keyboard on Add through keyOn; the files themselves come in through
             // addChosenPaths rather than a file chooser.
             keyOn(child(eraser, "mainAddButton"), Qt::Key_Shift);
             eraser->addChosenPaths({tree.file("a.txt", "a"), tree.file("b.txt", "b")});
             settle();
         },
         [&] { return child(eraser, "valueTableView"); }},
        {"the erasure-level panel opens", 0,
         [&] {
             keyOn(child(eraser, "setButton"), Qt::Key_Space);
             settle();
         },
         [&]() -> QWidget* {
             // Expects the marked level's button, or level "1" when none is marked. With no level
             // panel it returns null, and the comparison fails.
             auto* level = eraser->findChild<SetEraserLevelVC*>();
             QAbstractButton* marked = level ? level->choiceButton(level->markedLevel()) : nullptr;
             return marked ? marked : (level ? level->choiceButton(QStringLiteral("1")) : nullptr);
         }},
        {"the erasure-level panel closes", 0,
         [&] {
             // The key goes to whatever has the keyboard inside the open panel.
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
             settle();
         },
         [&] { return child(eraser, "setButton"); }},
        {"OK on the erase end page", 0,
         [&] {
             // The spy is made before the erase starts, so an emission during the run is not
             // missed; the run gets up to 20 s.
             QSignalSpy ended(eraser, &FileEraserViewController::runEnded);
             eraser->makeSureToEraserSelectFiles();
             ASSERT_TRUE(ended.wait(20000));
             settle();
             // Both end pages have an OK button; the visible one shows whether the erase succeeded
             // or failed.
             keyOn(shown(child(eraser, "sussOkButton"), child(eraser, "failOkButton")), Qt::Key_Space);
             settle();
         },
         [&] { return child(eraser, "mainAddButton"); }},
        {"OK on the Wipe Free Space end page", 2,
         [&] {
             // The end page is shown directly; no wipe is run.
             wiper->showEndEraser();
             settle();
             keyOn(shown(child(wiper, "sussViewOkBut"), child(wiper, "failViewOkBut")), Qt::Key_Space);
             settle();
         },
         [&] { return child(wiper, "parTableView"); }},
        {"Escape on the Uninstall confirmation", 4,
         [&] {
             QSignalSpy scanned(uninstaller, &UninstallViewController::scanEnded);
             uninstaller->begimScanFile();
             ASSERT_TRUE(scanned.wait(10000));
             keyOn(uninstaller->tableView(), Qt::Key_Space);  // ticks the first program
             keyOn(child(uninstaller, "uninstallButton"), Qt::Key_Space);
             // Waits for the panel runner, which Space on Uninstall reaches through the
             // confirmation.
             QTRY_VERIFY_WITH_TIMEOUT(confirmationShown, 10000);
             EXPECT_FALSE(confirmationFocus.isEmpty()) << "the confirmation opens on a named control";
             EXPECT_TRUE(confirmationRing) << "that wears the ring";
             QTest::qWait(100);
         },
         [&] { return child(uninstaller, "uninstallButton"); }},
        {"End in the Uninstaller list", 4,
         [&] {
             keyOn(uninstaller->tableView(), Qt::Key_End);
             const QModelIndex current = uninstaller->tableView()->currentIndex();
             // With the list scanned, End moves to the last row.
             EXPECT_EQ(current.row(), uninstaller->tableView()->model()->rowCount() - 1) << "the last row";
             // The current cell stays in the tick column rather than moving to the row's last
             // column.
             EXPECT_EQ(current.column(), int(UninstallTableModel::CheckBox)) << "its tick, not its trash button";
         },
         [&] { return uninstaller->tableView(); }},
        {"Scan", 5,
         [&] {
             // The spy is made before Space, so a scan that ends during the key press is still
             // counted.
             QSignalSpy done(internet, &InternetViewController::scanFinished);
             keyOn(child(internet, "scanButton"), Qt::Key_Space);
             ASSERT_TRUE(done.wait(10000));
             settle();
         },
         [&] { return internet->cleanButton(); }},
        {"Clean", 5,
         [&] {
             QSignalSpy done(internet, &InternetViewController::cleanFinished);
             // Pressed on whatever has the keyboard, which the previous step left on Clean.
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
             // A clean that finished during the key press has already been recorded by the spy;
             // wait only sees later emissions, so the count is checked first.
             ASSERT_TRUE(done.count() == 1 || done.wait(10000));
             settle();
         },
         [&] { return child(internet, "cleanEndOkBut"); }},
        {"OK on the clean's end page", 5,
         [&] {
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
             settle();
         },
         [&] { return child(internet, "scanButton"); }},
    };
    // Steps share one window and build on each other, so their order matters: Clean needs Scan's
    // result, and End needs the scanned list.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.after);
        // Switches only when the step is in another tool, by typing that tool's shortcut where the
        // keyboard is.
        if (controller.indexSelectView() != step.tag) {
            QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(Qt::Key_1 + step.tag), Qt::ControlModifier);
            QTRY_VERIFY_WITH_TIMEOUT(!controller.isSliding(), 2000);
        }
        step.act();
        // A failed ASSERT inside act returns only from the lambda, so the test stops here instead
        // of checking a half-done step.
        if (::testing::Test::HasFatalFailure())
            return;
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus) << "the keyboard is nowhere";
        const std::string what = std::string(focus->metaObject()->className()) + " " + focus->objectName().toStdString();
        QWidget* tool = controller.baseView(MainWindowController::containerIndexForTag(step.tag));
        EXPECT_TRUE(tool->isAncestorOf(focus)) << what << " is not in the tool";
        EXPECT_FALSE(focus->visibleRegion().isEmpty()) << what << " is not on view";
        // The control's whole rectangle must fit in the window: a 100×30 control at x 900 in a
        // 960-wide window would reach 1000 and fail.
        EXPECT_TRUE(window->rect().contains(QRect(focus->mapTo(window, QPoint(0, 0)), focus->size())))
            << what << " is outside the window";
        EXPECT_TRUE(wearsRing(focus)) << what << " shows no ring";
        // Steps whose lands is null pass with any shown, ringed control of the tool.
        if (step.lands)
            EXPECT_EQ(focus, step.lands()) << what;
    }
}

// The menu bar comes from the delegate and is attached before the window is shown.
TEST(MainWindowKeysWithTools, F10OpensTheFirstMenuAndEveryMenuEntryHasAMnemonic)
{
    ScopedLayout layout;
    AppDelegate delegate;
    MainWindowController controller(ToolSlots{});
    QMenuBar* bar = delegate.buildMenus();
    controller.setMenuBar(bar);
    controller.showWindow();
    QApplication::setActiveWindow(controller.window());
    QTRY_VERIFY(QApplication::focusWidget());

    // Each menu title must carry a mnemonic.
    for (QAction* title : bar->actions()) {
        EXPECT_TRUE(title->text().contains('&')) << title->text().toStdString();
        QSet<QChar> keys;
        // Mnemonics are collected per menu, so two menus may reuse a letter but two entries in one
        // menu may not.
        for (QAction* item : title->menu()->actions()) {
            if (item->isSeparator())
                continue;
            const QString text = item->text();
            // Takes the character after the first ampersand, so an entry like "&Open" gives o.
            const qsizetype at = text.indexOf('&');
            ASSERT_TRUE(at >= 0 && at + 1 < text.size()) << text.toStdString() << " has no mnemonic";
            // Compared in lower case, so "&Open" and "&options" in one menu would clash.
            EXPECT_FALSE(keys.contains(text[at + 1].toLower())) << text.toStdString() << " shares its mnemonic";
            keys.insert(text[at + 1].toLower());
        }
    }

    // Sent to the focused control, the way a user would press F10 in the window.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
    QTRY_VERIFY(QApplication::activePopupWidget());
    // The popup that opens must be the first title's menu; Escape then closes it.
    EXPECT_EQ(QApplication::activePopupWidget(), bar->actions().first()->menu()) << "the first menu opens";
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
}
