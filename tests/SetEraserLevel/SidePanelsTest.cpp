/*
 * Tests the two side panels a tool slides into its view, the eraser-level chooser and the erasure
 * history, along with the history's HTML export. Each test builds a ToolView, whose hidden
 * container is shown, slid and dismissed by the SidePanelSlot inside a Host. Host counts the close
 * requests from both panel delegates. History tests share the HistoryScreen fixture, which writes
 * runs into a temporary database with a fixed clock so that their keys are predictable. Tests that
 * open a modal dialog queue a whenShown callback before the click, because the click returns only
 * after the dialog has closed.
 */
#include "SetEraserLevel/ExportViewController.h"
#include "SetEraserLevel/HistoryExportPanel.h"
#include "SetEraserLevel/HistoryViewController.h"
#include "SetEraserLevel/SetEraserLevelVC.h"
#include "SetEraserLevel/SidePanelSlot.h"

#include "Main/FileEraser/Engine/EraserLevel.h"
#include "Main/Tools/EUCustomOutlineView.h"
#include "LogCapture.h"
#include "PrivateDefaults.h"
#include "TempTree.h"
#include "ToolCon/TextImageButton.h"
#include "platform/InvokingUser.h"
#include "platform/UserDefaults.h"
#include "platform/WriteAsUser.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QHelpEvent>
#include <QInputDialog>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <functional>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ScopedEnv.h"

namespace {

// Acts as the delegate of both panels. Every close request adds one to `closed` and dismisses the
// slot, so a test can count how many times a panel asked to close, whichever panel it was.
struct Host : SetEraserLevelVCDelegate, HistoryVCDelegate
{
    // The slot works on the tool's container, so presenting a panel shows that container and
    // dismissing it hides the container again.
    explicit Host(QWidget* container) : slot(container) {}
    void closeSetEraserLevelView() override { ++closed; slot.dismiss(); }
    void closeHistoryView() override { ++closed; slot.dismiss(); }
    SidePanelSlot slot;
    // Starts at 0 and grows by one per close request. Tests compare it to the number of Cancel,
    // Save, Escape or Empty All actions so far.
    int closed = 0;
};

// A tool's view with the container its side panels slide into.
struct ToolView
{
    // The container matches the view's 730x520 size and starts hidden, so tests can check that
    // presenting a panel shows it and that the slide ends at (0, 0). The view is shown so that
    // geometry, grabs and focus behave as they do on screen.
    ToolView()
    {
        view.resize(730, 520);
        container = new QWidget(&view);
        container->setGeometry(0, 0, 730, 520);
        // Kept hidden until a panel is presented; the first test expects it to be visible right
        // after presentIn.
        container->hide();
        view.show();
    }
    QWidget view;
    // Created as a child of `view`, so Qt deletes it with the view and ToolView needs no
    // destructor.
    QWidget* container;
};

// Reads the persisted eraser level under kEraserTimesKey, or 0 when none is set, so tests can see
// exactly what Save or Cancel left behind.
int storedLevel()
{
    return platform::userDefaultInteger(kEraserTimesKey, 0);
}

// Pixels of `image` inside `area` that `match` accepts.
int countPixels(const QImage& image, const QRect& area, const std::function<bool(QColor)>& match)
{
    int n = 0;
    // Clipping to the image keeps pixelColor in range when the area is larger than the grab, as
    // with the fixed 400x100 area used on a choice button; an area wholly outside the image counts
    // 0.
    const QRect clipped = area.intersected(image.rect());
    // QRect's bottom and right are inclusive, hence <= in both loops.
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            n += match(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

// The blue of the marked radio picture.
bool isRadioBlue(QColor c)
{
    // For example, (40, 120, 200) counts as radio blue, while the panel's (50, 50, 62) and a grey
    // such as (128, 128, 140) do not.
    return c.blue() > 180 && c.red() < 80;
}

// The grey the outline icons and picture frames are drawn in.
bool isIconGrey(QColor c)
{
    // Red must be 91 to 169, and blue must be at least red but less than 30 above it. So (128,
    // 128, 140) passes, while the (50, 50, 62) background fails on red and (128, 128, 200) fails
    // on the blue gap.
    return c.red() > 90 && c.red() < 170 && c.blue() >= c.red() && c.blue() - c.red() < 30;
}

// Calls `act` with the first top-level widget of type T once one is shown.
template <typename T>
void whenShown(std::function<void(T*)> act)
{
    // Polls every 20 ms. The timer fires inside the event loop of a modal dialog that a blocking
    // click opened, which lets the callback reach that dialog. Without a match it keeps
    // rescheduling until one appears.
    QTimer::singleShot(20, [act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            // Tries the top-level widget itself, then its descendants, so a T embedded in another
            // window is found too; the export dialog is expected not to be a window of its own.
            T* found = qobject_cast<T*>(w);
            if (!found)
                found = w->findChild<T*>();
            if (found) {
                // `act` runs once, on the first visible match in topLevelWidgets order, and
                // polling then stops.
                act(found);
                return;
            }
        }
        // Retries through a fresh single-shot timer, so waiting adds no stack depth.
        whenShown<T>(act);
    });
}

// Builds the FileObj that record stores for each url, with failStr set to "Erased".
FileObjPtr item(const QString& url)
{
    auto obj = std::make_shared<FileObj>();
    obj->url = url;
    obj->failStr = "Erased";
    return obj;
}

}  // namespace

TEST(SetEraserLevelVC, ChoosesSavesOrCancelsAndSlides)
{
    PrivateDefaults defaults;
    // Storing 3 before presenting makes the panel's first mark come from the defaults.
    platform::setUserDefaultInteger(kEraserTimesKey, 3);
    ToolView tool;
    Host host(tool.container);

    SetEraserLevelVC* vc = SetEraserLevelVC::presentIn(host.slot, &host);
    EXPECT_EQ(vc->markedLevel(), "3");
    EXPECT_TRUE(tool.container->isVisible());
    // The panel starts off-screen at kHiddenX and is animated to the origin, so the test waits up
    // to 2 s for it to arrive.
    EXPECT_EQ(tool.container->x(), SidePanelSlot::kHiddenX);
    QTRY_COMPARE_WITH_TIMEOUT(tool.container->pos(), QPoint(0, 0), 2000);

    QTest::mouseClick(vc->choiceButton("35"), Qt::LeftButton);
    EXPECT_EQ(vc->markedLevel(), "35");   // only 35, not 3
    // Cancel must leave the stored 3 untouched and ask the host to close exactly once.
    QTest::mouseClick(vc->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(storedLevel(), 3);
    EXPECT_EQ(host.closed, 1);
    // The container is hidden only after the slide out ends, so its invisibility is polled; it is
    // then parked back at kHiddenX for the next opening.
    QTRY_VERIFY_WITH_TIMEOUT(!tool.container->isVisible(), 2000);
    EXPECT_EQ(tool.container->x(), SidePanelSlot::kHiddenX);

    // A fresh panel each opening; the previous one is gone.
    QPointer<SetEraserLevelVC> old = vc;
    // Presenting again destroys the previous panel, which the QPointer shows, and reads the stored
    // level afresh, so the unsaved 35 from before is gone.
    vc = SetEraserLevelVC::presentIn(host.slot, &host);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(vc->markedLevel(), "3");
    QTest::mouseClick(vc->choiceButton("35"), Qt::LeftButton);
    // Save writes the marked 35 and closes, making the second close request.
    QTest::mouseClick(vc->saveButton(), Qt::LeftButton);
    EXPECT_EQ(storedLevel(), 35);
    EXPECT_EQ(host.closed, 2);

    // Escape closes it as Cancel does: nothing saved.
    vc = SetEraserLevelVC::presentIn(host.slot, &host);
    QTest::mouseClick(vc->choiceButton("3"), Qt::LeftButton);
    // Escape behaves like Cancel: 3 was marked, but the stored level stays at the 35 saved before,
    // and the third close request is counted.
    QTest::keyClick(vc, Qt::Key_Escape);
    EXPECT_EQ(storedLevel(), 35);
    EXPECT_EQ(host.closed, 3);
}

// Each level is looked up by its numeric value as text and must carry the level's name. The final
// list pins both the set and the order of the five values.
TEST(SetEraserLevelVC, OffersEveryLevelUnderItsName)
{
    SetEraserLevelVC vc;
    QStringList offered;
    for (const EraserLevel& level : eraserLevels()) {
        QAbstractButton* choice = vc.choiceButton(QString::number(level.value));
        ASSERT_NE(choice, nullptr) << "no choice for level " << level.value;
        EXPECT_EQ(choice->text(), level.name);
        offered << QString::number(level.value);
    }
    EXPECT_EQ(offered, QStringList({"1", "2", "3", "7", "35"}));
}

// A stored 4 matches no offered level, so nothing is marked. With no delegate, saveButtonAction
// writes that same 4 back and nothing closes.
TEST(SetEraserLevelVC, UnknownStoredLevelMarksNothingAndSavesItAgain)
{
    PrivateDefaults defaults;
    platform::setUserDefaultInteger(kEraserTimesKey, 4);
    SetEraserLevelVC vc;
    vc.setEraserLevelSelect();
    EXPECT_EQ(vc.markedLevel(), "");
    vc.saveButtonAction();   // no host: stores and stays
    EXPECT_EQ(storedLevel(), 4);
}

// Grabs every choice and counts radio-blue pixels. Only the stored level 7 may show more than 20
// of them; after 35 is clicked, the mark moves from 7 to 35.
TEST(SetEraserLevelVC, DrawsTheMarkedRadioAndPictureButtons)
{
    PrivateDefaults defaults;
    platform::setUserDefaultInteger(kEraserTimesKey, 7);
    SetEraserLevelVC vc;
    vc.resize(730, 520);
    vc.show();
    vc.setEraserLevelSelect();
    for (const QString level : {"1", "2", "3", "7", "35"}) {
        QAbstractButton* choice = vc.choiceButton(level);
        const QImage image = choice->grab().toImage();
        const int blue = countPixels(image, image.rect(), isRadioBlue);
        if (level == "7")
            EXPECT_GT(blue, 20) << "the stored level shows the marked radio";
        else
            EXPECT_EQ(blue, 0) << "level " << level.toStdString() << " is drawn marked";
    }
    QTest::mouseClick(vc.choiceButton("35"), Qt::LeftButton);
    // The 400x100 area is clipped by countPixels to each button's own grab.
    EXPECT_EQ(countPixels(vc.choiceButton("7")->grab().toImage(), QRect(0, 0, 400, 100), isRadioBlue), 0);
    EXPECT_GT(countPixels(vc.choiceButton("35")->grab().toImage(), QRect(0, 0, 400, 100), isRadioBlue), 20);

    // Save and Cancel: enabled by the set-up (they come disabled from the
    // interface file), titled, and drawn with their picture's grey frame.
    for (TextImageButton* button : {vc.saveButton(), vc.cancelButton()}) {
        // Both buttons must be enabled and drawn in the Normal look, not the Disabled one.
        EXPECT_TRUE(button->buttonEnabled());
        EXPECT_EQ(button->look(), FourStateImageButton::Look::Normal);
        const QImage image = button->grab().toImage();
        // The top-middle pixel lies on the picture's frame, which must be drawn in the icon grey.
        EXPECT_TRUE(isIconGrey(image.pixelColor(image.width() / 2, 0)));
    }
    // The panel covers the tool's view with its own dark background.
    EXPECT_EQ(vc.grab().toImage().pixelColor(5, 5), QColor(50, 50, 62));
    // Titles come from each button's label, not from the button's own text.
    EXPECT_EQ(vc.saveButton()->label()->text(), "Save");
    EXPECT_EQ(vc.cancelButton()->label()->text(), "Cancel");
}

class HistoryScreen : public ::testing::Test
{
protected:
    void record(const QString& moment, const QStringList& urls)
    {
        // A second DoDataBase on the same file uses a clock that always returns `fixed`, so the
        // run's key is that moment with its time separators turned into dashes, as the key
        // comparisons below show.
        const QDateTime fixed = QDateTime::fromString(moment, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        DoDataBase at(path, [fixed] { return fixed; });
        FileObjList items;
        for (const QString& url : urls)
            items << item(url);
        // ASSERT in a void helper only leaves `record`; the calling test carries on with whatever
        // was written.
        ASSERT_TRUE(at.writePlistForHistoryWithArr(items));
    }
    // Presses the trash icon of the run shown at `row`.
    void pressTrash(HistoryViewController* vc, int row)
    {
        // The trash icon sits in column 2 of a run's row; deleteImageFrame maps that cell to the
        // icon's rectangle, and the click lands on its centre.
        EUCustomOutlineView* view = vc->historyOutlineView();
        const QRect cell = view->visualRect(view->model()->index(row, 2));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          HistoryDeleteTextFieldCell::deleteImageFrame(cell).center());
    }

    // The history as a tool shows it, slid into place and with the keyboard.
    HistoryViewController* presentInPlace(ToolView& tool, Host& host)
    {
        // Waits until the slide has placed the container at the origin, then activates the tool's
        // window so that focus and key presses reach the panel's widgets.
        HistoryViewController* vc = HistoryViewController::presentIn(host.slot, &host, "WipeFile", &store);
        EXPECT_TRUE(QTest::qWaitFor([&] { return tool.container->pos() == QPoint(0, 0); }, 3000));
        QApplication::setActiveWindow(&tool.view);
        return vc;
    }

    PrivateDefaults defaults;
    TempTree tree;
    // Built from `tree` before `store`, which opens this path.
    QString path = tree / "DataBase.db";
    DoDataBase store{path};
};

TEST_F(HistoryScreen, ListsNewestFirstExpandedAndDeletesTheClickedRun)
{
    // The runs are recorded oldest first; the model must list them newest first.
    record("2026-12-08 07:00:00", {"/old/a"});
    record("2026-12-09 07:00:00", {"/new/a", "/new/b"});
    record("2026-12-10 07:00:00", {"/newest/a"});
    ToolView tool;
    Host host(tool.container);
    HistoryViewController* vc = HistoryViewController::presentIn(host.slot, &host, "WipeFile", &store);
    EUCustomOutlineView* view = vc->historyOutlineView();
    QAbstractItemModel* model = view->model();

    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->index(0, 0).data().toString(), "2026-12-10 07-00-00");
    EXPECT_EQ(model->index(2, 0).data().toString(), "2026-12-08 07-00-00");
    // Only the newest run is expanded when the panel opens.
    EXPECT_TRUE(view->isExpanded(model->index(0, 0)));
    EXPECT_FALSE(view->isExpanded(model->index(1, 0)));
    // An expanded run holds one header row plus one row per erased item, so two items make 3 rows.
    EXPECT_EQ(model->rowCount(model->index(1, 0)), 3);   // header row and two items
    EXPECT_EQ(model->index(0, 1, model->index(1, 0)).data().toString(), "Erasure Algorithm");
    EXPECT_TRUE(vc->haveView()->isVisible());
    EXPECT_FALSE(vc->noView()->isVisible());
    // keyClickStr remembers the chosen run's key and starts on the newest run.
    EXPECT_EQ(vc->keyClickStr, "2026-12-10 07-00-00");

    // Click the middle run, then its trash icon: only that run goes.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(model->index(1, 0)).center());
    EXPECT_EQ(vc->keyClickStr, "2026-12-09 07-00-00");
    // The clicked run is the one whose cell now shows the export and trash icons.
    EXPECT_EQ(vc->stateCell()->shownRun().row(), 1);
    pressTrash(vc, 1);
    // Only the middle run's key is gone from the database; the other two keep their order by key.
    EXPECT_EQ(store.getAllData().keys(), QStringList({"2026-12-08 07-00-00", "2026-12-10 07-00-00"}));
    ASSERT_EQ(model->rowCount(), 2);
    // The remembered run is the newest again, never the deleted one.
    EXPECT_EQ(vc->keyClickStr, "2026-12-10 07-00-00");
    EXPECT_TRUE(view->isExpanded(model->index(0, 0)));

    // A second press within 0.2 s acts no more.
    QTest::qWait(250);
    pressTrash(vc, 0);
    pressTrash(vc, 0);
    EXPECT_EQ(store.getAllData().keys(), QStringList({"2026-12-08 07-00-00"}));
    // Another 250 ms so that the item-row click below is not swallowed by the guard.
    QTest::qWait(250);

    // Clicking an item row hides the icons: the trash spot does nothing there.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(model->index(1, 0, model->index(0, 0))).center());
    EXPECT_FALSE(vc->stateCell()->shownRun().isValid());
    pressTrash(vc, 0);
    EXPECT_EQ(store.getAllData().size(), 1);
}

TEST_F(HistoryScreen, TheRunsIconsAreTabStopsAndTheListShowsItHasTheKeyboard)
{
    // Two runs, so that moving down from the newest run can reach an older one.
    for (const char* moment : {"2026-12-09 07:00:00", "2026-12-10 07:00:00"})
        record(moment, {"/run/a"});
    ToolView tool;
    Host host(tool.container);
    HistoryViewController* vc = presentInPlace(tool, host);
    EUCustomOutlineView* view = vc->historyOutlineView();
    // The focus ring is found as a visible direct child of the panel that lets mouse events pass
    // through it.
    auto ring = [&]() -> QWidget* {
        for (QWidget* child : vc->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible() && child->testAttribute(Qt::WA_TransparentForMouseEvents))
                return child;
        return nullptr;
    };
    // Presses Tab at most 8 times, from the focused widget or from the panel when nothing has
    // focus, until `wanted` holds the keyboard.
    auto tabTo = [&](QWidget* wanted) {
        for (int i = 0; i < 8 && QApplication::focusWidget() != wanted; ++i)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : vc, Qt::Key_Tab);
        return QApplication::focusWidget() == wanted;
    };

    // The list takes the keyboard visibly, and the arrows choose a run.
    ASSERT_TRUE(tabTo(view));
    ASSERT_TRUE(ring()) << "the list shows it has the keyboard";
    // The ring must surround the list, so it contains the list's centre in panel coordinates.
    EXPECT_TRUE(ring()->geometry().contains(view->mapTo(vc, view->rect().center())));
    // The newest run is expanded, so it takes three Down presses from the top to reach the older
    // run: one for the header row, one for the item, one for the run.
    QTest::keyClick(view, Qt::Key_Down);  // the newest run's header row
    QTest::keyClick(view, Qt::Key_Down);  // its item
    QTest::keyClick(view, Qt::Key_Down);  // the older run
    EXPECT_EQ(vc->keyClickStr, "2026-12-09 07-00-00");

    // Its export and trash icons are the next stops, each with the ring.
    ASSERT_TRUE(tabTo(vc->exportKey()));
    ASSERT_TRUE(ring());
    // The trash position is worked out in panel coordinates from column 2 of the shown run, the
    // same place a mouse would press.
    const QRect cell = view->visualRect(vc->stateCell()->shownRun().siblingAtColumn(2));
    const QPoint trash = view->viewport()->mapTo(vc, HistoryDeleteTextFieldCell::deleteImageFrame(cell).center());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), vc->deleteKey());
    EXPECT_TRUE(ring()->geometry().contains(trash)) << "the ring is on the trash icon";
    // Return on the focused trash key deletes the older, chosen run and keeps the newest.
    QTest::keyClick(vc->deleteKey(), Qt::Key_Return);
    EXPECT_EQ(store.getAllData().keys(), QStringList({"2026-12-10 07-00-00"})) << "Return deletes the chosen run";
}

TEST_F(HistoryScreen, HeaderAndRowsLineUp)
{
    record("2026-12-10 07:00:00", {"/new/a"});
    ToolView tool;
    Host host(tool.container);
    EUCustomOutlineView* view = presentInPlace(tool, host)->historyOutlineView();
    // The shot covers the whole view, header included, so viewport positions are shifted by
    // `origin`.
    const QImage shot = view->grab().toImage();
    // The leftmost light pixel of `area`: where a title's ink starts.
    auto inkLeft = [&](const QRect& area) {
        for (int x = area.left(); x <= area.right(); ++x)
            for (int y = area.top(); y <= area.bottom(); ++y)
                if (shot.pixelColor(x, y).lightness() > 95)
                    return x;
        return -1;
    };
    QHeaderView* header = view->header();
    // The viewport's offset inside the view, which is below the header, turns viewport coordinates
    // into shot coordinates.
    const QPoint origin = view->viewport()->mapTo(view, QPoint(0, 0));
    for (int column : {0, 2}) {
        SCOPED_TRACE(column);
        const int x = header->sectionViewportPosition(column) + origin.x();
        const int headerInk = inkLeft(QRect(x, 0, 60, header->height()));
        ASSERT_GE(headerInk, 0);
        // A title must start at least 4 px to the right of its section's edge.
        EXPECT_GE(headerInk - x, 4) << "the header's title keeps off its edge";
        if (column == 2) {
            // The run's own header row under it says "Result" at the same place.
            const QRect row = view->visualRect(view->model()->index(0, 2, view->model()->index(0, 0)));
            // The ink of the run's own "Result" header row, in column 2, must start at exactly the
            // x of the list header's ink above it.
            EXPECT_EQ(inkLeft(QRect(row.left() + origin.x(), row.top() + origin.y(), 60, row.height())), headerInk);
        }
    }
    // The chosen run's bar runs as far as the header.
    const QRect run = view->visualRect(view->model()->index(0, 0));
    // A pixel 4 px from the viewport's right edge on the chosen run's row must be darker than the
    // panel's (50, 50, 62) background, showing that the highlight spans the full width.
    const QColor end = shot.pixelColor(origin.x() + view->viewport()->width() - 4, origin.y() + run.center().y());
    EXPECT_LT(end.lightness(), QColor(50, 50, 62).lightness()) << "the highlight reaches the header's end";
}

TEST_F(HistoryScreen, EmptyAllDeletesEverythingAndCloses)
{
    record("2026-12-08 07:00:00", {"/a"});
    // Two runs recorded at the same moment still show as two rows, and Empty All must remove both.
    record("2026-12-08 07:00:00", {"/b"});
    ToolView tool;
    Host host(tool.container);
    HistoryViewController* vc = HistoryViewController::presentIn(host.slot, &host, "WipeVolume", &store);
    ASSERT_EQ(vc->historyOutlineView()->model()->rowCount(), 2);
    ASSERT_TRUE(vc->emptyAllButton()->buttonEnabled());

    // Empty All clears the database, disables and greys its own button, swaps in the no-history
    // view, forgets the remembered run and closes the panel once.
    QTest::mouseClick(vc->emptyAllButton(), Qt::LeftButton);
    EXPECT_TRUE(store.getAllData().isEmpty());
    EXPECT_FALSE(vc->emptyAllButton()->buttonEnabled());
    EXPECT_EQ(vc->emptyAllButton()->look(), FourStateImageButton::Look::Disabled);
    EXPECT_FALSE(vc->haveView()->isVisible());
    EXPECT_TRUE(vc->noView()->isVisible());
    EXPECT_TRUE(vc->keyClickStr.isEmpty());
    EXPECT_EQ(host.closed, 1);
    QTRY_VERIFY_WITH_TIMEOUT(!tool.container->isVisible(), 2000);

    vc = HistoryViewController::presentIn(host.slot, &host, "WipeVolume", &store);
    // The panel must take the keyboard on presenting for Escape to reach it and close it a second
    // time.
    QTest::keyClick(vc, Qt::Key_Escape);
    EXPECT_EQ(host.closed, 2) << "Escape closes the history too";
}

TEST_F(HistoryScreen, ExportsTheRememberedRun)
{
    record("2026-12-08 07:00:00", {"/a & <b>"});
    // No host and no slot: only loading and writing the page are exercised.
    HistoryViewController vc(nullptr, &store);
    vc.getEraserHistory();
    const QString page = tree / "page.html";
    ASSERT_TRUE(vc.writeHTML(page));
    const QByteArray html = TempTree::read(page);
    // Each run is a table headed by one cell that spans 3 columns and holds the run's key.
    EXPECT_TRUE(html.contains("<th colspan=\"3\">2026-12-08 07-00-00</th>"));
    // The characters &, < and > in an item's url come out as HTML entities.
    EXPECT_TRUE(html.contains("<td>/a &amp; &lt;b&gt;</td>"));
    QString error;
    // A missing folder makes the write fail instead of creating the path.
    EXPECT_FALSE(vc.writeHTML(tree / "no/folder/page.html", &error));
}

TEST_F(HistoryScreen, DrawsTheIconsAndHighlightOnTheClickedRun)
{
    record("2026-12-08 07:00:00", {"/old"});
    record("2026-12-09 07:00:00", {"/new"});
    ToolView tool;
    Host host(tool.container);
    HistoryViewController* vc = HistoryViewController::presentIn(host.slot, &host, "WipeFile", &store);
    EUCustomOutlineView* view = vc->historyOutlineView();
    QAbstractItemModel* model = view->model();
    // A top-level run's column-2 cell, where its export and trash icons are drawn.
    const auto state = [&](int row) { return view->visualRect(model->index(row, 2)); };
    // An empty spot of a run's row, inside its bar.
    const auto barPixel = [&](const QImage& image, int row) {
        const QRect type = view->visualRect(model->index(row, 1));
        return image.pixelColor(type.x() + 150, type.center().y());
    };
    // Grey pixels in both icon frames of a run, counted together.
    const auto iconPixels = [&](const QImage& image, int row) {
        return countPixels(image, HistoryDeleteTextFieldCell::folderImageFrame(state(row)), isIconGrey) +
               countPixels(image, HistoryDeleteTextFieldCell::deleteImageFrame(state(row)), isIconGrey);
    };

    EXPECT_EQ(vc->grab().toImage().pixelColor(5, 5), QColor(50, 50, 62));

    // On opening, the newest run carries the icons and the highlight.
    QImage image = view->viewport()->grab().toImage();
    EXPECT_GT(countPixels(image, HistoryDeleteTextFieldCell::deleteImageFrame(state(0)), isIconGrey), 10);
    EXPECT_GT(countPixels(image, HistoryDeleteTextFieldCell::folderImageFrame(state(0)), isIconGrey), 10);
    // The highlighted newest run is darker than the older run's unhighlighted row.
    EXPECT_LT(barPixel(image, 0).lightness(), barPixel(image, 1).lightness());

    // The older run (below the newest run's two rows) takes both over.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(model->index(1, 0)).center());
    // With the newest run expanded, rows 0 to 2 are its run, header row and item, so the older run
    // is flat row 3.
    EXPECT_EQ(vc->selectCellIndex, 3);
    image = view->viewport()->grab().toImage();
    EXPECT_EQ(iconPixels(image, 0), 0);
    EXPECT_GT(iconPixels(image, 1), 20);
    EXPECT_LT(barPixel(image, 1).lightness(), barPixel(image, 0).lightness());

    // An item row: no icons anywhere.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(model->index(1, 0, model->index(0, 0))).center());
    image = view->viewport()->grab().toImage();
    // An item row was clicked, so no run shows icons.
    EXPECT_EQ(iconPixels(image, 0) + iconPixels(image, 1), 0);
}

TEST_F(HistoryScreen, ExportAsksForTheFileWritesItAndTellsItIsDone)
{
    record("2026-12-08 07:00:00", {"/a", "/b"});
    ToolView tool;
    Host host(tool.container);
    HistoryViewController* vc = HistoryViewController::presentIn(host.slot, &host, "WipeFile", &store);
    EUCustomOutlineView* view = vc->historyOutlineView();
    // Given without an extension; the page is then read from `chosen` plus ".html".
    const QString chosen = tree / "saved";
    QString proposed;
    bool pageBeforeDialog = false;
    QPointer<ExportViewController> done;
    // The ExportViewController callback is queued before Return is pressed, because Return starts
    // the write and then the modal done panel, which blocks until it is closed.
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        // The dialog's proposed file name is read before anything is typed.
        proposed = dialog->selectedFiles().value(0);
        whenShown<ExportViewController>([&](ExportViewController* shown) {
            done = shown;
            // The page must already exist when the done panel appears.
            pageBeforeDialog = QFile::exists(chosen + ".html");
            // The done panel must be shown while its delegate is running it modally.
            EXPECT_TRUE(shown->superDelegate() && shown->superDelegate()->isRunningModal());
            QTest::mouseClick(shown->closeButton(), Qt::LeftButton);
        });
        // The name typed, and Return.
        (void)QTest::qWaitForWindowActive(dialog->window(), 1000);  // the checks below say what matters
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(name);
        name->clear();
        QTest::keyClicks(name, chosen);
        QTest::keyClick(name, Qt::Key_Return);
    });
    // Waits out the 0.2 s icon guard so that this click on the folder icon is acted on.
    QTest::qWait(250);   // past any earlier icon click's 0.2 s
    const QRect cell = view->visualRect(view->model()->index(0, 2));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, HistoryDeleteTextFieldCell::folderImageFrame(cell).center());

    // Both dialogs have run and gone by the time the click returns.
    EXPECT_TRUE(QFileInfo(proposed).fileName().startsWith("ErasureHistory("));
    EXPECT_TRUE(pageBeforeDialog);
    // The done panel is destroyed once closed, so the QPointer is null by the time the click
    // returns.
    EXPECT_TRUE(done.isNull());
    const QByteArray html = TempTree::read(chosen + ".html");
    EXPECT_TRUE(html.contains("<th colspan=\"3\">2026-12-08 07-00-00</th>"));
    EXPECT_TRUE(html.contains("<td>/a</td>") && html.contains("<td>/b</td>"));
}

TEST_F(HistoryScreen, TheExportedPageBelongsToTheInvokingUser)
{
    // Writing as another user needs root; otherwise the test is skipped.
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing a file's owner needs root";
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody || nobody->pw_uid == 0)
        GTEST_SKIP() << "no non-root user 'nobody' here";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    record("2026-12-08 07:00:00", {"/a"});
    HistoryViewController vc(nullptr, &store);
    vc.getEraserHistory();
    struct stat st{};
    // The page is written by the user, so it goes where the user may write.
    ::chmod(QFile::encodeName(tree.path()).constData(), 0755);
    const QString home = tree.folder("home");
    // `home` belongs to the other user, so the page can be written there as that user.
    ASSERT_EQ(::chown(QFile::encodeName(home).constData(), uid, gid), 0);
    {
        // With PKEXEC_UID set to that user, writeHTML must create the page owned by that user and
        // group, and overwriting it keeps it theirs.
        ScopedEnv invoker("PKEXEC_UID", QByteArray::number(uid));
        const QString page = home + "/user.html";
        ASSERT_TRUE(vc.writeHTML(page));
        ASSERT_EQ(::stat(QFile::encodeName(page).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, uid);
        EXPECT_EQ(st.st_gid, gid);
        // Written again over the user's own file: still theirs.
        ASSERT_TRUE(vc.writeHTML(page));
        ASSERT_EQ(::stat(QFile::encodeName(page).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, uid);
    }
    {
        // When the invoking user is root, the page belongs to root.
        ScopedEnv invoker("PKEXEC_UID", "0");
        const QString page = home + "/root.html";
        ASSERT_TRUE(vc.writeHTML(page));
        ASSERT_EQ(::stat(QFile::encodeName(page).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u);
    }
}

TEST_F(HistoryScreen, ALinkPlantedAtTheExportNameIsReplacedNeverWrittenThrough)
{
    record("2026-12-08 07:00:00", {"/a"});
    HistoryViewController vc(nullptr, &store);
    vc.getEraserHistory();
    // A file whose content must survive every write below.
    const QString target = tree.file("system/config", "root's own");
    const auto unchanged = [&] { return TempTree::read(target) == "root's own"; };

    // Whoever the user is, the link itself goes and its target stays.
    tree.folder("shared");
    // A link that stands at the export name and points at that file.
    const QString link = tree.link("shared/report.html", target);
    {
        ScopedEnv invoker("PKEXEC_UID", QByteArray::number(::getuid()));
        // The link itself is replaced by a regular file holding the page; its target keeps its
        // content.
        ASSERT_TRUE(vc.writeHTML(link));
    }
    EXPECT_TRUE(unchanged());
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(TempTree::read(link).contains("<th colspan=\"3\">2026-12-08 07-00-00</th>"));

    // The sticky-folder case below needs root to change owners.
    if (::geteuid() != 0)
        return;
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody || nobody->pw_uid == 0)
        GTEST_SKIP() << "no non-root user 'nobody' here";
    // A shared sticky folder, and another user's link in it: the user may not
    // replace it, so nothing is written at all.
    ::chmod(QFile::encodeName(tree.path()).constData(), 0755);
    const QString sticky = tree.folder("sticky");
    ::chmod(QFile::encodeName(sticky).constData(), 01777);
    const QString planted = tree.link("sticky/report.html", target);
    // The link belongs to a uid one above the invoking user, so that user may not replace it.
    ASSERT_EQ(::lchown(QFile::encodeName(planted).constData(), nobody->pw_uid + 1, nobody->pw_gid), 0);
    ScopedEnv invoker("PKEXEC_UID", QByteArray::number(nobody->pw_uid));
    QString error;
    // The write must fail with a message, leave the link and its target as they were, and leave no
    // other entry in the folder.
    EXPECT_FALSE(vc.writeHTML(planted, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(unchanged());
    EXPECT_TRUE(QFileInfo(planted).isSymLink());
    EXPECT_EQ(QDir(sticky).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"report.html"})
        << "a half-written page was left behind";
}

TEST_F(HistoryScreen, TheReplaceQuestionNamesTheFileThatIsWritten)
{
    record("2026-12-08 07:00:00", {"/a"});
    // An earlier report at the name the export ends up with once ".html" is added.
    const QString existing = tree.file("report.html", "an earlier report");
    ToolView tool;
    Host host(tool.container);
    HistoryViewController* vc = HistoryViewController::presentIn(host.slot, &host, "WipeFile", &store);
    EUCustomOutlineView* view = vc->historyOutlineView();
    QStringList questions;
    bool keptAfterNo = false;
    bool toldDone = false;
    // Queued first so that it is waiting whenever the done panel appears.
    whenShown<ExportViewController>([&](ExportViewController* shown) {
        toldDone = true;
        QTest::mouseClick(shown->closeButton(), Qt::LeftButton);
    });
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        // Typed into the name, which has the keyboard (a dialog leaves a name
        // being edited alone when told to select a file).
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(name);
        // Typed without the extension, yet the question must still name report.html.
        name->setText(tree / "report");
        // Asked first: No keeps the earlier report and the dialog open.
        whenShown<QMessageBox>([&](QMessageBox* box) {
            questions << box->text();
            box->button(QMessageBox::No)->click();
        });
        QMetaObject::invokeMethod(dialog, "accept");
        // After No, the earlier report is unchanged and the file dialog is still open.
        keptAfterNo = TempTree::read(existing) == "an earlier report" && dialog->isVisible();
        // Asked again: Yes replaces that very file.
        whenShown<QMessageBox>([&](QMessageBox* box) {
            questions << box->text();
            box->button(QMessageBox::Yes)->click();
        });
        // The name is set again before the second accept, which Yes then lets through.
        name->setText(tree / "report");
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QTest::qWait(250);
    const QRect cell = view->visualRect(view->model()->index(0, 2));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, HistoryDeleteTextFieldCell::folderImageFrame(cell).center());

    ASSERT_EQ(questions.size(), 2) << "no question before replacing report.html";
    EXPECT_TRUE(questions.first().contains("report.html")) << questions.first().toStdString();
    EXPECT_TRUE(keptAfterNo);
    EXPECT_TRUE(toldDone);
    EXPECT_TRUE(TempTree::read(existing).contains("<th colspan=\"3\">2026-12-08 07-00-00</th>"));
    // ".html" is added only once.
    EXPECT_FALSE(QFile::exists(tree / "report.html.html"));
}

TEST_F(HistoryScreen, TheExportDialogIsDarkInsideTheMainWindowAndOpensInTheUsersHome)
{
    // A user other than root whose home exists.
    std::optional<std::pair<uid_t, QString>> user;
    ::setpwent();
    // Looks for a user other than root and the current one whose home exists, and keeps its
    // canonical path for comparison.
    while (const passwd* pw = ::getpwent()) {
        if (pw->pw_uid != 0 && pw->pw_uid != ::getuid() && QFileInfo(QString::fromLocal8Bit(pw->pw_dir)).isDir()) {
            user.emplace(pw->pw_uid, QFileInfo(QString::fromLocal8Bit(pw->pw_dir)).canonicalFilePath());
            break;
        }
    }
    ::endpwent();
    if (!user)
        GTEST_SKIP() << "no other user with a home here";
    ScopedEnv invoker("PKEXEC_UID", QByteArray::number(user->first));
    // HOME points into the temporary tree, so a dialog that opens in the found user's home takes
    // that home from PKEXEC_UID, not from HOME.
    ScopedEnv homeVariable("HOME", QFile::encodeName(tree.path()));  // never where it opens

    record("2026-12-08 07:00:00", {"/a"});
    ToolView tool;
    // Moving the main window away from the corner makes the check that the dialog stays inside it
    // meaningful.
    tool.view.move(40, 30);
    Host host(tool.container);
    HistoryViewController* vc = HistoryViewController::presentIn(host.slot, &host, "WipeFile", &store);
    EUCustomOutlineView* view = vc->historyOutlineView();
    QString opened;
    QList<QUrl> sidebar;
    bool ownWindow = true;
    bool nameFocused = false;
    bool escapeCancels = false;
    bool rootCanMakeFolders = false;
    QRect area;
    QColor listBackground;
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        // Everything is read inside the callback, because the dialog is gone by the time the click
        // returns.
        opened = QFileInfo(dialog->directory().absolutePath()).canonicalFilePath();
        sidebar = dialog->sidebarUrls();
        ownWindow = dialog->isWindow();
        area = dialog->window()->frameGeometry();
        if (auto* list = dialog->findChild<QTreeView*>("treeView")) {
            const QImage image = list->viewport()->grab().toImage();
            // The list viewport's bottom-right corner, near the corner of an empty list, shows its
            // background colour.
            listBackground = image.pixelColor(image.width() - 4, image.height() - 4);
        }
        // Nothing is made, renamed or deleted by root from here.
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>("newFolderButton"))
            rootCanMakeFolders = rootCanMakeFolders || (button->isVisible() && button->isEnabled());
        // The keyboard starts on the name; Escape cancels.
        (void)QTest::qWaitForWindowActive(dialog->window(), 1000);  // the checks below say what matters
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        nameFocused = name && QApplication::focusWidget() == name;
        // Escape goes to the name field when it has the keyboard, otherwise to the dialog.
        QTest::keyClick(nameFocused ? static_cast<QWidget*>(name) : dialog, Qt::Key_Escape);
        escapeCancels = !dialog->isVisible();
        // Rejects the dialog if Escape did not close it, so that the click can return and the
        // checks can report.
        if (!escapeCancels)
            QMetaObject::invokeMethod(dialog, "reject");
    });
    QTest::qWait(250);
    const QRect cell = view->visualRect(view->model()->index(0, 2));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, HistoryDeleteTextFieldCell::folderImageFrame(cell).center());

    EXPECT_EQ(opened, user->second);
    ASSERT_FALSE(sidebar.isEmpty());
    EXPECT_EQ(QFileInfo(sidebar.first().toLocalFile()).canonicalFilePath(), user->second);
    for (const QUrl& url : sidebar)
        EXPECT_NE(QDir::cleanPath(url.toLocalFile()), platform::rootHome()) << "root's home is offered";
    EXPECT_FALSE(ownWindow) << "a window of its own, in the platform's look";
    EXPECT_TRUE(tool.view.frameGeometry().contains(area))
        << "the dialog at " << area.x() << "," << area.y() << " " << area.width() << "x" << area.height()
        << " leaves the main window";
    EXPECT_LT(listBackground.lightness(), 80) << "the list is not dark";
    EXPECT_TRUE(nameFocused);
    EXPECT_TRUE(escapeCancels);
    EXPECT_FALSE(rootCanMakeFolders);
    // The dialog was cancelled, so no page was written anywhere in the tree.
    EXPECT_EQ(QDir(tree.path()).entryList({"*.html"}), QStringList());
}

// The save panel makes folders, as the user and with the rights an exported
// page gets; where the user may not write, nothing is made and it says so.
TEST_F(HistoryScreen, TheExportPanelMakesFoldersAsTheUser)
{
    // Needs root to make a folder as another user; otherwise skipped.
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a folder as another user needs root";
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody || nobody->pw_uid == 0)
        GTEST_SKIP() << "no non-root user 'nobody' here";
    ::chmod(QFile::encodeName(tree.path()).constData(), 0755);
    // The other user's own folder, where making folders must succeed.
    const QString home = tree.folder("home");
    ASSERT_EQ(::chown(QFile::encodeName(home).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    // A folder left to root, where the other user may not make folders.
    const QString rootsOwn = tree.folder("roots-own");
    ScopedEnv invoker("PKEXEC_UID", QByteArray::number(nobody->pw_uid));

    // The panel is built with a proposed page path, and its make-folder button must be shown and
    // usable.
    HistoryExportPanel panel(home + "/ErasureHistory.html");
    panel.show();
    ASSERT_TRUE(panel.makeFolderButton());
    EXPECT_TRUE(panel.makeFolderButton()->isVisible() && panel.makeFolderButton()->isEnabled());
    panel.fileDialog()->setDirectory(home);

    // By the button: the name asked for, the folder made and opened.
    whenShown<QInputDialog>([](QInputDialog* ask) {
        ask->setTextValue("reports <b>2026");
        ask->accept();
    });
    QTest::mouseClick(panel.makeFolderButton(), Qt::LeftButton);
    const QString made = home + "/reports <b>2026";
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(made).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The folder belongs to the invoking user and that user's group.
    EXPECT_EQ(st.st_uid, nobody->pw_uid);
    EXPECT_EQ(st.st_gid, nobody->pw_gid);
    // The dialog moves into the new folder.
    EXPECT_EQ(QFileInfo(panel.fileDialog()->directory().absolutePath()).canonicalFilePath(),
              QFileInfo(made).canonicalFilePath());
    // The same rights as the page written there: the process's mask on both.
    ASSERT_TRUE(platform::writeFileAsUser(made + "/page.html", "x", nobody->pw_uid, nobody->pw_gid));
    struct stat page{};
    ASSERT_EQ(::stat(QFile::encodeName(made + "/page.html").constData(), &page), 0);
    // The folder's mode masked with 0666 must equal the page's mode. For example, with a mask of
    // 022 the folder is 0755, which gives 0644, and the page is 0644.
    EXPECT_EQ(st.st_mode & 0666, page.st_mode & 0777);

    // Root's folder, an existing name, a name with "/": nothing made, each said.
    panel.fileDialog()->setDirectory(rootsOwn);
    // "refused" fails because root's folder is not writable by the user; "../escape" contains "/".
    // Each must show a plain-text message naming the folder.
    for (const QString& name : {QStringLiteral("refused"), QStringLiteral("../escape")}) {
        QString said;
        whenShown<QMessageBox>([&said](QMessageBox* box) {
            said = box->text();
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            box->accept();
        });
        EXPECT_FALSE(panel.makeFolder(name)) << name.toStdString();
        EXPECT_TRUE(said.startsWith("The folder \"" + name + "\" was not made: ")) << said.toStdString();
    }
    EXPECT_EQ(QDir(rootsOwn).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    // Nothing was made in root's folder or one level above it.
    EXPECT_FALSE(QFileInfo::exists(tree / "escape"));
}

TEST_F(HistoryScreen, ADamagedDatabaseIsSaidToBeDamagedNotEmpty)
{
    record("2026-12-08 07:00:00", {"/a"});
    {
        QFile db(path);
        ASSERT_TRUE(db.open(QIODevice::ReadWrite));
        // The first 4096 bytes of the database are overwritten, so reading it must fail as
        // damaged, not return an empty history.
        db.write(QByteArray(4096, '\x5a'));  // the header and first page overwritten
    }
    bool ok = true, damaged = false;
    // An empty result alone does not tell damage from an empty history; the ok and damaged flags
    // do.
    EXPECT_TRUE(store.getAllData(&ok, &damaged).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(damaged);

    ToolView tool;
    Host host(tool.container);
    HistoryViewController* vc = HistoryViewController::presentIn(host.slot, &host, "WipeFile", &store);
    auto* label = vc->findChild<QLabel*>("noHistoryLabel");
    ASSERT_TRUE(label);
    EXPECT_TRUE(vc->noView()->isVisible());
    // The no-history view explains the damage instead of showing the text used for an empty
    // history.
    EXPECT_EQ(label->text(), "The erasure history cannot be read: its database file is damaged.");
}

TEST_F(HistoryScreen, LogsEachRunAndTitleOnceHoweverOftenItIsRead)
{
    for (int i = 0; i < 40; ++i)
        record(QStringLiteral("2026-12-09 07:%1:00").arg(i, 2, 10, QLatin1Char('0')), {"/a/%3 x", "/b"});
    LogCapture log;
    ASSERT_TRUE(log.ok());
    ToolView tool;
    Host host(tool.container);
    HistoryViewController* vc = HistoryViewController::presentIn(host.slot, &host, "WipeFile", &store);
    for (int i = 0; i < 5; ++i)
        vc->historyOutlineView()->viewport()->grab();  // as the slide repaints it
    const QStringList lines = log.lines();
    const QStringList dic = lines.filter(QRegularExpression("^dic:----"));
    // One dic line per run, 40 in all.
    ASSERT_EQ(dic.size(), 40);
    // One run's key and its row count (the header row and two items), not the history so far.
    EXPECT_EQ(dic.first(), "dic:----{2026-12-09 07-39-00 = (3 rows)}");
    EXPECT_EQ(lines.filter(QRegularExpression("^-:2026-12-09 07-39-00:-$")).size(), 1);
    // Each title drawn is logged once, whatever the repaints.
    EXPECT_EQ(lines.filter(QRegularExpression("^--/a/%3 x$")).size(), 1);
    EXPECT_EQ(lines.filter(QRegularExpression("^--2026-12-09 07-39-00$")).size(), 1);
}

TEST_F(HistoryScreen, AnItemCutShortShowsWholeAsItsToolTip)
{
    const QString longName = "/home/someone/Documents/a folder with a long name/another long folder/secret.txt";
    record("2026-12-10 07:00:00", {longName, "/short"});
    ToolView tool;
    Host host(tool.container);
    HistoryViewController* vc = HistoryViewController::presentIn(host.slot, &host, "WipeFile", &store);
    EUCustomOutlineView* view = vc->historyOutlineView();
    QAbstractItemModel* model = view->model();
    const QModelIndex run = model->index(0, 0);
    ASSERT_TRUE(view->isExpanded(run));
    const auto tipAt = [&](int row) {
        // Hides any earlier tip and waits until it is gone, so that the visibility read afterwards
        // comes from this help event only.
        QToolTip::hideText();  // hidden after a short delay
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
        const QRect cell = view->visualRect(model->index(row, 0, run));
        // A tooltip help event at the item cell's centre, with the matching global position.
        QHelpEvent help(QEvent::ToolTip, cell.center(), view->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(view->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // Row 1 is the long path cut short in its cell, so its tip is the whole path; row 2 fits and
    // gets no tip.
    EXPECT_EQ(tipAt(1), longName);
    EXPECT_EQ(tipAt(2), QString());  // shown whole already
}
