/*
 * Runs the uninstaller screen. It scans installed programs in the background, shows them through
 * the table model in three tabs (applications, then widgets and plugins, as the scan functions
 * call them), and lets the user tick, search, sort and remove them. Each tab has a full list and a
 * ticked list. m_showListArr holds the rows currently shown, filtered from the open tab's full
 * list; the model reads it in place, so every change is followed by reloadTable. A removal goes
 * through confirmRemovalOf, which gathers leftovers off the main thread, then a confirmation panel
 * that plans package removals, then startRun with its progress panel; completeCleanRelatedFiles
 * prunes the lists once the run is done and its panel has closed. Generation counters discard
 * background results that a newer scan or panel has replaced, and closing the window is
 * intercepted while a removal runs.
 */
#include "uninstall/UninstallViewController.h"

#include "Comm/CommUti.h"
#include "Comm/FontCache.h"
#include "Main/FileEraser/FileEraserViewController.h"
#include "Main/Tools/CustomHeaderCell.h"
#include "Main/Tools/CustomTableView.h"
#include "Main/Tools/ImageAndTextCell.h"
#include "Main/Tools/ImageTextCell.h"
#include "PopWindow/FocusReturn.h"
#include "PopWindow/MAAttachedWindow.h"
#include "PopWindow/PanelController.h"
#include "ToolCon/AccessibleKit.h"
#include "ToolCon/ButtonSetUp.h"
#include "ToolCon/TCImageButton.h"
#include "ToolCon/TextImageButton.h"
#include "platform/Background.h"
#include "platform/FolderSize.h"
#include "platform/ImageStore.h"
#include "platform/Log.h"
#include "platform/StartUp.h"
#include "uninstall/FocusRing.h"
#include "uninstall/UninstallProgressViewController.h"
#include "uninstall/UninstallRun.h"
#include "uninstall/TrashButtonCell.h"
#include "uninstall/UninstallTableModel.h"
#include "ui_UninstallViewController.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <utility>

#include <sys/stat.h>

namespace {

// The Version column is 120 wide: its text stops 12 short of Size.
constexpr qreal kVersionTextWidth = 108;

// Two records share a package only when both are package records with the same non-empty name, so
// two records with empty names never match.
bool samePackage(const AMAppItem& a, const AMAppItem& b)
{
    return a.kind == AppKind::Package && b.kind == AppKind::Package && !a.packageName.isEmpty()
           && a.packageName == b.packageName;
}

// Records of the programs that stay claim the leftovers named after them;
// another launcher of a package that goes is no program that stays.
QStringList patternsOfOthers(const AMAppItemList& all, const AMAppItemList& chosen)
{
    // Each record that stays adds its name patterns, which tell the leftover scan which files
    // belong to programs that are kept.
    QStringList patterns;
    for (const auto& item : all) {
        // A record is skipped when it is chosen itself, or when it is another launcher of a chosen
        // package, since that package goes too.
        if (chosen.contains(item)
            || std::any_of(chosen.begin(), chosen.end(), [&](const AMAppItemPtr& c) { return samePackage(*c, *item); }))
            continue;
        patterns += RelatedAppFilesScanner::patternsFor(*item);
    }
    return patterns;
}

}  // namespace

// Scans the standard locations and the invoking user's home, and starts the scan once start-up is
// over.
UninstallViewController::UninstallViewController(QWidget* parent)
    : UninstallViewController(ScanSetup::standard(), RelatedRoots::forHome(platform::invokingUser().home), true, parent)
{
}

UninstallViewController::UninstallViewController(const ScanSetup& setup, const RelatedRoots& roots, bool scanNow,
                                                 QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::UninstallViewController>()), m_setup(setup), m_roots(roots)
{
    // With scanNow false the lists stay empty until begimScanFile is called.
    ui->setupUi(this);
    // Every confirmation, progress and end panel goes through this callback and runs modally, so
    // code that follows a call to m_panelRunner runs only after the panel has gone.
    m_panelRunner = [this](PanelController* controller) {
        runModalPanel(controller, window(), PanelAnchor::LeftOfLowerMiddle, 1, 5);
    };
    // True only when "Quit When Done" was clicked; any other way out of the box counts as going on
    // working.
    m_quitAsker = [this] {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Tarnwick Vantoly"),
                        QStringLiteral("A removal is still going on. Quitting now would leave the package manager "
                                       "working with no one to see how it ends.\n\nQuit when the removal has ended?"),
                        QMessageBox::NoButton, window());
        QPushButton* quit = box.addButton(QStringLiteral("Quit When Done"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("Keep Working"), QMessageBox::RejectRole);
        // Plain text, so the message is shown as written and never read as markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return box.clickedButton() == quit;
    };
    // setUp needs the widgets from setupUi and must run before any scan fills the table.
    setUp();
    // Started once the window is up: the package lookups never hold up the start.
    if (scanNow)
        platform::afterStartUp(this, [this] { begimScanFile(); });
}

UninstallViewController::~UninstallViewController() = default;

void UninstallViewController::setUp()
{
    // Starts on tab 0, the applications.
    m_appsType = 0;
    m_typeSegment = new CustemSegmentVC(ui->segmentHolder);
    m_typeSegment->setDelegate(this);
    m_typeSegment->move(0, 0);

    const QStringList small{"btn_s_normal", "btn_s_normal", "btn_s_hover", "btn_s_disable"};
    setUpImageButton(ui->selectAllBut, small);
    ui->selectAllBut->setTextWithName(QStringLiteral("Select all"), 12);
    setUpImageButton(ui->refButton, small);
    ui->refButton->setTextWithName(QStringLiteral("Refresh"), 12);
    setUpImageButton(ui->uninstallButton, {"btn_main", "btn_main_press", "btn_main_press", "btn_main_disable"});
    ui->uninstallButton->setTextWithName(QStringLiteral("Uninstall"), 16);
    // Stays off until something is ticked; changeSelectAllButtonState turns it on.
    ui->uninstallButton->setButtonEnabled(false);
    setUpImageButton(ui->sortButton, {"sortby", "sortby_press", "sortby_hover", "sortby"});
    setUpImageButton(ui->closeSearchButton, {"ic_close", "ic_close_press", "ic_close_hover", "ic_close"});
    ui->closeSearchButton->hide();
    // Shown only while searching, the cross is no stop of the Tab order (which
    // then stays the same); Escape in the field does what it does.
    ui->closeSearchButton->setFocusPolicy(Qt::NoFocus);
    ui->closeSearchButton->setAccessibleName(QStringLiteral("Clear Search"));
    ui->searchBarIcon->setPixmap(platform::imageNamed(QStringLiteral("search")));

    connect(ui->selectAllBut, &QAbstractButton::clicked, this, &UninstallViewController::selectAllButtonAction);
    connect(ui->refButton, &QAbstractButton::clicked, this, &UninstallViewController::refButtonAction);
    connect(ui->uninstallButton, &QAbstractButton::clicked, this, &UninstallViewController::uninstallAppButtonAction);
    connect(ui->sortButton, &QAbstractButton::clicked, this, &UninstallViewController::sortButtonAction);
    connect(ui->closeSearchButton, &QAbstractButton::clicked, this, &UninstallViewController::closeSearchButton);
    // Once the drop-down closes, its sort panel is gone, so the pointer kept to it is cleared.
    connect(&m_sortDropDown, &AttachedDropDown::closed, this, [this] { m_fileEraserSortVC = nullptr; });

    ui->searchTextFiled->setPlaceholderText(QStringLiteral("Search"));
    ui->searchTextFiled->setAccessibleName(QStringLiteral("Search"));
    ui->searchTextFiled->setFont(FontCache::lightFont(14));
    QPalette palette = ui->searchTextFiled->palette();
    palette.setColor(QPalette::PlaceholderText, QColor::fromRgbF(1, 1, 1, 0.5f));
    ui->searchTextFiled->setPalette(palette);
    ui->searchTextFiled->setCTdelegate(this);
    connect(ui->searchTextFiled, &QLineEdit::textChanged, this, &UninstallViewController::controlTextDidChange);
    connect(ui->searchTextFiled, &QLineEdit::editingFinished, this, &UninstallViewController::controlTextDidEndEditing);
    // The filter catches Escape, so a non-empty search is cleared just as the cross would clear
    // it.
    ui->searchTextFiled->installEventFilter(this);

    // The table comes before the header title, since setHeaderTitle writes through the model.
    setUpTable();
    setHeaderTitle();
    // Sets the count line and the buttons for the still empty list.
    changeSelectAllButtonState();
}

void UninstallViewController::setUpTable()
{
    m_model = new UninstallTableModel(this);
    // The model reads m_showListArr in place through this pointer and holds no copy of it.
    m_model->setRecords(&m_showListArr);
    // A record counts as ticked when its pointer is in the open tab's ticked list; the same record
    // is never looked up in the other tabs' lists.
    m_model->setIsTicked([this](const AMAppItem* item) {
        const AMAppItemList& t = ticked(m_appsType);
        return std::any_of(t.begin(), t.end(), [item](const AMAppItemPtr& p) { return p.get() == item; });
    });
    // Sizes are measured only for rows that get painted.
    m_model->setSizeNeeded([this](const AMAppItemPtr& item) { measureSize(item); });
    // The trash turns red under the pointer or the keyboard, nowhere else.
    m_model->setHighlightedRow(-1);

    CustomTableView* table = ui->listViewTabel;
    table->setModel(m_model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Qt's own selection is off. The row picked by a click is kept in m_selectRow and handed to
    // the table through setSelectNum.
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    // Each row is 50 high.
    table->verticalHeader()->setDefaultSectionSize(50);
    table->setShowGrid(false);
    table->setFont(FontCache::lightFont(12));
    applyDarkListPalette(table);
    table->viewport()->setAutoFillBackground(false);

    auto* check = new CheckButtonCell(table);
    check->setDelegate(this);
    table->setItemDelegateForColumn(UninstallTableModel::CheckBox, check);
    AccessibleKit::followTicks(table);
    table->setItemDelegateForColumn(UninstallTableModel::AppName, new ImageTextCell(table));
    auto* version = new ImageAndTextCell(table);
    version->setColor(QColor::fromRgbF(1, 1, 1, 0.6f));
    // A long version ends short of the Size column, cut at its end; the tool tip has it whole.
    version->setTitle(QString(), 0, kVersionTextWidth);
    table->setItemDelegateForColumn(UninstallTableModel::Version, version);
    auto* size = new ImageAndTextCell(table);
    size->setColor(QColor(249, 249, 255));
    table->setItemDelegateForColumn(UninstallTableModel::Size, size);
    // A press on a row's trash button goes to trashClicked with that row's index.
    table->setItemDelegateForColumn(UninstallTableModel::Trash,
                                    new TrashButtonCell([this](const QModelIndex& index) { trashClicked(index); }, table));

    connect(table, &QTableView::clicked, this, [this](const QModelIndex& index) {
        m_selectRow = index.row();
        ui->listViewTabel->setSelectNum(m_selectRow);
    });
    // By keys: Up and Down move, Space ticks, Tab goes on to the row's trash
    // button (Space or Return presses it) and then out of the list.
    table->setFocusPolicy(Qt::StrongFocus);
    // Tab does not step through the cells; eventFilter moves it from the tick box to the trash and
    // then out of the list.
    table->setTabKeyNavigation(false);
    table->installEventFilter(this);
    // Tracking delivers MouseMove without a button held, which the trash hover relies on.
    table->viewport()->setMouseTracking(true);
    table->viewport()->installEventFilter(this);
    // The ring frames the trash cell alone when that cell is current, and otherwise the whole row,
    // made by uniting every column's rectangle.
    m_ring = new FocusRing(table, [table](const QModelIndex& index) {
        if (index.column() == UninstallTableModel::Trash)
            return table->visualRect(index);
        QRect row;
        for (int c = 0; c < UninstallTableModel::ColumnCount; ++c)
            row = row.united(table->visualRect(index.siblingAtColumn(c)));
        return row;
    });
    rebuildHeader();
}

void UninstallViewController::updateTrashHighlight()
{
    CustomTableView* table = ui->listViewTabel;
    // The red trash goes, in rising priority, to the row under the pointer; otherwise to the
    // keyboard's row when focus is on a trash cell; and, while a single-row removal is being
    // prepared, to that record's row, which overrides both.
    int row = m_hoverRow;
    if (row < 0 && table->hasFocus() && table->currentIndex().column() == UninstallTableModel::Trash)
        row = table->currentIndex().row();
    if (m_isPreparing && m_isUninsatllOne && m_oneItem)
        row = int(m_showListArr.indexOf(m_oneItem));
    // An unchanged highlight skips the repaint.
    if (row == m_model->highlightedRow())
        return;
    m_model->setHighlightedRow(row);
    table->viewport()->update();
}

bool UninstallViewController::removalRunning() const
{
    // A run counts as running only while it is unfinished and has at least one selected item; a
    // run with nothing selected is never guarded.
    return m_run && !m_run->isDone() && m_run->allSelectCount() > 0;
}

void UninstallViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window's close (its button, the window manager, Quit) is asked about
    // while a removal goes on.
    if (m_watchedWindow != window()) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
}

bool UninstallViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Close) {
        // With no removal going on, the close passes on untouched.
        if (!removalRunning())
            return false;
        // Ended at once, apt and dpkg would go on with nobody told how it ended.
        event->ignore();
        askToQuit();
        return true;
    }
    // Escape in an empty field falls through to the field's own handling.
    if (watched == ui->searchTextFiled && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !ui->searchTextFiled->text().isEmpty()) {
        closeSearchButton();
        return true;
    }
    CustomTableView* table = ui->listViewTabel;
    if (watched == table->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const QModelIndex index = table->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            // Only the trash column counts as a hover; any other cell, or a point outside the
            // cells, clears it.
            m_hoverRow = index.isValid() && index.column() == UninstallTableModel::Trash ? index.row() : -1;
            updateTrashHighlight();
        } else if (event->type() == QEvent::Leave) {
            m_hoverRow = -1;
            updateTrashHighlight();
        }
        // Passed on, so the view still receives its own mouse events.
        return QWidget::eventFilter(watched, event);
    }
    if (watched != table)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // Gaining focus with no current cell makes the first row's tick box current, so the arrow
        // keys have a start. The highlight update is queued to run after the focus event has been
        // handled.
        if (event->type() == QEvent::FocusIn && !table->currentIndex().isValid() && !m_showListArr.isEmpty())
            table->setCurrentIndex(cell(0, UninstallTableModel::CheckBox));
        QTimer::singleShot(0, this, &UninstallViewController::updateTrashHighlight);
        // Not consumed, so the table still handles its own focus change.
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const QModelIndex current = table->currentIndex();
    const bool onTrash = current.isValid() && current.column() == UninstallTableModel::Trash;
    // The keypad modifier is ignored, so keys on the keypad count as plain.
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // Each keyboard move also updates the red trash and moves the focus ring to the new cell.
    auto moveTo = [&](int row, int column) {
        table->setCurrentIndex(cell(row, column));
        updateTrashHighlight();
        m_ring->follow();
    };
    switch (key->key()) {
    case Qt::Key_Space:
        // Space with modifiers passes on; plain Space with no current cell is swallowed without
        // doing anything.
        if (!plain || !current.isValid())
            return plain;
        if (onTrash)
            oneAppRemove(current.row());
        else {
            // A null cell, since clickButtonAction uses only the index.
            CheckButtonCell* none = nullptr;
            clickButtonAction(none, current);
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (onTrash) {
            oneAppRemove(current.row());
            return true;
        }
        // On a tick box Return is the screen's default: Uninstall of the ticked rows.
        if (current.isValid() && uninstallEnabled()) {
            uninstallAppButtonAction();
            return true;
        }
        // Otherwise Return is left to other handlers.
        return false;
    case Qt::Key_Tab:
        // Tab from a tick box moves to the same row's trash. From the trash, or with modifiers, it
        // passes on, so focus leaves the list.
        if (plain && current.isValid() && !onTrash) {
            moveTo(current.row(), UninstallTableModel::Trash);
            return true;
        }
        return false;
    case Qt::Key_Backtab:
        // Shift+Tab from the trash returns to the tick box; from a tick box it passes on and
        // leaves the list.
        if (onTrash) {
            moveTo(current.row(), UninstallTableModel::CheckBox);
            return true;
        }
        return false;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Left and Right are always consumed, even with no current cell, so the view never moves
        // onto the middle columns.
        if (current.isValid())
            moveTo(current.row(), key->key() == Qt::Key_Left ? UninstallTableModel::CheckBox : UninstallTableModel::Trash);
        return true;
    case Qt::Key_Home:
    case Qt::Key_End:
        // To the first or last row's tick box, as in any list.
        if (!m_showListArr.isEmpty()) {
            // With 5 rows, Home goes to row 0 and End to row 4.
            const int row = key->key() == Qt::Key_Home ? 0 : int(m_showListArr.size()) - 1;
            moveTo(row, UninstallTableModel::CheckBox);
            table->scrollTo(cell(row, UninstallTableModel::CheckBox));
        }
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // Row by row, staying on the tick box or the trash button.
        const int column = current.isValid() ? current.column() : UninstallTableModel::CheckBox;
        const int row = current.isValid() ? current.row() + (key->key() == Qt::Key_Up ? -1 : 1) : 0;
        // From row 0, Up gives -1, and from the last row Down gives the row count; both are out of
        // range, so nothing moves, but the key is still consumed.
        if (row >= 0 && row < m_showListArr.size()) {
            moveTo(row, column);
            table->scrollTo(cell(row, column));
        }
        return true;
    }
    default:
        return false;
    }
}

CustomTableView* UninstallViewController::tableView() const { return ui->listViewTabel; }

QWidget* UninstallViewController::sortDropDownWindow() const { return m_sortDropDown.window(); }

QModelIndex UninstallViewController::cell(int row, int column) const
{
    return m_model->index(row, column);
}

void UninstallViewController::rebuildHeader()
{
    // Each rebuild makes a new header: its click and widths are set again.
    CustomTableView* table = ui->listViewTabel;
    table->setupHeaderCell();
    table->horizontalHeader()->show();  // a header made after the table is shown starts hidden
    table->horizontalHeader()->setSectionsClickable(true);
    connect(table->horizontalHeader(), &QHeaderView::sectionClicked, this, &UninstallViewController::tableDidClickColumn);
    applyColumnWidths();
}

void UninstallViewController::applyColumnWidths()
{
    // A reset of the model puts the header back to its defaults.
    CustomTableView* table = ui->listViewTabel;
    table->setColumnWidth(UninstallTableModel::CheckBox, 50);
    table->setColumnWidth(UninstallTableModel::AppName, 340);
    table->setColumnWidth(UninstallTableModel::Version, 120);
    table->setColumnWidth(UninstallTableModel::Size, 120);
    table->setColumnWidth(UninstallTableModel::Trash, 60);
}

AMAppItemList& UninstallViewController::full(int tab)
{
    // Tabs 1 and 2 have their own lists; any other value, 0 included, gives the applications list.
    // ticked picks the same way.
    return tab == 1 ? m_widgetsArr : tab == 2 ? m_pluginsArr : m_allApplications;
}

AMAppItemList& UninstallViewController::ticked(int tab)
{
    return tab == 1 ? m_uninsatllWidgtsArr : tab == 2 ? m_uninsatllPlugetsArr : m_uninsatllAppArr;
}

const AMAppItemList& UninstallViewController::fullList(int tab) const
{
    // Reuses the non-const picker; nothing is changed through it.
    return const_cast<UninstallViewController*>(this)->full(tab);
}

const AMAppItemList& UninstallViewController::tickedList(int tab) const
{
    return const_cast<UninstallViewController*>(this)->ticked(tab);
}

CustemTextField* UninstallViewController::searchField() const { return ui->searchTextFiled; }

void UninstallViewController::reloadTable()
{
    // The keyboard keeps its row across the reset, where the row still is.
    const QModelIndex current = ui->listViewTabel->currentIndex();
    // The reset puts the column widths back to defaults, so they are set again right after.
    m_model->reload();
    applyColumnWidths();
    if (current.isValid() && !m_showListArr.isEmpty())
        ui->listViewTabel->setCurrentIndex(
            cell(std::min<int>(current.row(), int(m_showListArr.size()) - 1), current.column()));
    if (m_ring)
        m_ring->follow();
}

void UninstallViewController::setHeaderTitle()
{
    // The total counts the shown rows, so a search changes it: with 40 programs and 3 matches, the
    // title reads "Applications(Total: 3 items)".
    const QString format = m_appsType == 0 ? QStringLiteral("   Applications(Total: %1 items)")
                                           : QStringLiteral("   Items(Total: %1 items)");
    m_model->setNameTitle(format.arg(m_showListArr.size()));
    rebuildHeader();
}

QString UninstallViewController::nameColumnTitle() const { return m_model->nameTitle(); }

// ---- Scan ---------------------------------------------------------------

void UninstallViewController::begimScanFile()
{
    // One root list per tab, in tab order.
    m_searchPaths = {m_setup.applicationRoots, m_setup.widgetRoots, m_setup.pluginRoots};
    getApplications();
}

void UninstallViewController::getApplications()
{
    // The tabs and Refresh stay off until both stages of the scan have ended.
    m_typeSegment->setSegmentEndit(false);
    ui->refButton->setButtonEnabled(false);
    m_isScan = true;
    // Each scan takes a new generation; a result whose generation is no longer current belongs to
    // a scan that has been replaced and is dropped.
    const quint64 generation = ++m_scanGeneration;
    m_allApplications.clear();
    m_uninsatllAppArr.clear();
    // The background call gets its own copy of the setup.
    const ScanSetup setup = m_setup;
    platform::runInBackground(this, [setup] { return ApplicationScan::applications(setup); },
                              [this, generation, setup](AMAppItemList apps) {
        if (generation != m_scanGeneration)
            return;
        for (const auto& item : apps) {
            if (item->isSystemApp)
                continue;  // the system's own, and this program, are not offered
            m_allApplications << item;
            // Rows are added to the table only while the applications tab is open; the other tabs
            // take their lists when they are opened.
            if (m_appsType == 0)
                m_showListArr << item;
        }
        // Applications show up before widgets and plugins are scanned.
        reloadTable();
        setHeaderTitle();
        changeSelectAllButtonState();
        platform::runInBackground(this, [setup] {
            return std::make_pair(ApplicationScan::widgets(setup), ApplicationScan::plugins(setup));
        }, [this, generation](std::pair<AMAppItemList, AMAppItemList> rest) {
            if (generation != m_scanGeneration)
                return;
            // Their ticks are cleared, since they point at records the new lists no longer hold.
            m_uninsatllWidgtsArr.clear();
            m_uninsatllPlugetsArr.clear();
            m_widgetsArr = rest.first;
            m_pluginsArr = rest.second;
            m_isScan = false;
            changeSelectAllButtonState();
            m_typeSegment->setSegmentEndit(true);
            ui->refButton->setButtonEnabled(true);
            setHeaderTitle();
            // Signalled only after both stages have ended.
            emit scanEnded();
        });
    });
}

void UninstallViewController::refButtonAction()
{
    // A second scan, or one started while a removal is being prepared or run, is ignored.
    if (m_isScan || isBusy())
        return;
    // The shown rows and this tab's ticks are emptied at once, so the table stays blank while the
    // scan runs.
    m_showListArr.clear();
    reloadTable();
    ticked(m_appsType).clear();
    // The walk and the package lookups take a while: off the window's thread,
    // with the tabs and Refresh closed meanwhile as during the first scan.
    const int tab = m_appsType;
    const ScanSetup setup = m_setup;
    m_isScan = true;
    m_typeSegment->setSegmentEndit(false);
    ui->refButton->setButtonEnabled(false);
    changeSelectAllButtonState();
    const quint64 generation = ++m_scanGeneration;
    platform::runInBackground(this, [setup, tab] {
        AMAppItemList fresh;
        if (tab == 2) {
            fresh = ApplicationScan::plugins(setup);
        } else if (tab == 1) {
            fresh = ApplicationScan::widgets(setup);
        } else {
            for (const auto& item : ApplicationScan::applications(setup))
                if (!item->isSystemApp)
                    fresh << item;
        }
        return fresh;
    }, [this, generation, tab](AMAppItemList fresh) {
        if (generation != m_scanGeneration)
            return;
        full(tab) = fresh;
        ticked(tab).clear();
        m_isScan = false;
        m_typeSegment->setSegmentEndit(true);
        ui->refButton->setButtonEnabled(true);
        if (tab == m_appsType)
            applyFilter();
        reloadTable();
        setHeaderTitle();
        changeSelectAllButtonState();
        emit scanEnded();
    });
}

void UninstallViewController::measureSize(const AMAppItemPtr& item)
{
    // Marked first, so the model asks only once per record, whether a background measurement
    // follows or not.
    item->bIsGetSize = true;
    if (item->hasKnownSize) {
        item->size = CommUti::convertVolSpace(item->knownBytes);
        return;
    }
    // A package's size is what dpkg says it installed; its desktop entry is
    // no measure of it, so without a figure it stays unmeasured.
    if (item->kind == AppKind::Package)
        return;
    const QString path = item->path;
    // The walk runs off the main thread. The record is captured by pointer, so the result lands on
    // it even if rows have moved meanwhile, and sizeChanged repaints it only if it is still shown.
    platform::runInBackground(this, [path] { return RelatedAppFilesScanner::getFileSizeItem(path); },
                              [this, item](QString size) {
        item->size = size;
        m_model->sizeChanged(item);
    });
}

// ---- Tabs, ticking, search ---------------------------------------------

void UninstallViewController::segmentSelectWithIndex(int index)
{
    // Any index outside 0 to 2 is ignored.
    if (index < 0 || index > 2)
        return;
    // Signals are blocked, so clearing the field does not run the filter against the old tab's
    // list.
    ui->searchTextFiled->blockSignals(true);
    ui->searchTextFiled->clear();
    ui->searchTextFiled->blockSignals(false);
    ui->closeSearchButton->hide();
    ui->searchBarIcon->show();
    m_appsType = index;
    // With the search cleared, the new tab shows its whole list.
    m_showListArr = full(index);
    // The clicked row and the red trash belong to the old tab's rows, so both are reset.
    m_selectRow = -1;
    m_model->setHighlightedRow(-1);
    setHeaderTitle();
    reloadTable();
    changeSelectAllButtonState();
}

void UninstallViewController::clickButtonAction(CheckButtonCell* cell, const QModelIndex& index)
{
    (void)cell;
    // Ticks are frozen during a scan or while busy, and an index past the shown rows, as can
    // happen after the list changed, is ignored.
    if (m_isScan || isBusy() || !index.isValid() || index.row() >= m_showListArr.size())
        return;
    // The clicked row's record, never a remembered selection.
    const AMAppItemPtr item = m_showListArr.at(index.row());
    AMAppItemList& t = ticked(m_appsType);
    // A second tick removes the record; removeAll also drops any duplicate.
    if (t.contains(item))
        t.removeAll(item);
    else
        t << item;
    reloadTable();
    changeSelectAllButtonState();
}

void UninstallViewController::trashClicked(const QModelIndex& index)
{
    if (index.isValid())
        oneAppRemove(index.row());
}

void UninstallViewController::selectAllButtonAction()
{
    if (isBusy())
        return;
    // When every shown row is ticked, the button unticks all; otherwise it ticks exactly the shown
    // rows. Ticks hidden by the search are dropped either way: with 10 records, 4 shown and all 4
    // ticked, the click clears everything; with 2 of the 4 ticked, the ticked list becomes the 4
    // shown.
    AMAppItemList& t = ticked(m_appsType);
    const qsizetype n = shownTicked().size();
    t.clear();
    if (n != m_showListArr.size())
        t = m_showListArr;
    reloadTable();
    changeSelectAllButtonState();
}

AMAppItemList UninstallViewController::shownTicked() const
{
    // A tick the search hides is neither counted nor acted on.
    AMAppItemList shown;
    // The result keeps the order of the ticked list, not of the table.
    for (const auto& item : tickedList(m_appsType))
        if (m_showListArr.contains(item))
            shown << item;
    return shown;
}

void UninstallViewController::changeSelectAllButtonState()
{
    const qsizetype c = shownTicked().size();
    const qsizetype s = m_showListArr.size();
    // With anything ticked, Uninstall is on unless a confirmation is being prepared, and the line
    // reads, for example, "Selected: 3/12 Items" with the 3 in bold.
    if (c > 0) {
        ui->uninstallButton->setButtonEnabled(!m_isPreparing);
        ui->selectAllBut->setTextWithName(c < s ? QStringLiteral("Select all") : QStringLiteral("Unselect all"), 12);
        // The font name is escaped, so it cannot break the span's markup.
        const QString bold = QStringLiteral("<span style=\"font-family:'%1'; font-size:14px; font-weight:bold\">%2</span>")
                                 .arg(CommUti::getBoldFontName().toHtmlEscaped())
                                 .arg(c);
        ui->selectCountLabel->setText(QStringLiteral("Selected: %1/%2 Items").arg(bold).arg(s));
    } else {
        ui->uninstallButton->setButtonEnabled(false);
        ui->selectAllBut->setTextWithName(QStringLiteral("Select all"), 12);
        // The singular is used below 2: "Total: 1 Item", while 5 rows read "Total: 5 Items".
        ui->selectCountLabel->setText((s < 2 ? QStringLiteral("Total: %1 Item") : QStringLiteral("Total: %1 Items")).arg(s));
    }
}

QString UninstallViewController::countLineText() const
{
    QTextDocument doc;
    // The label's rich text is parsed back to plain text, so the bold span disappears: "Selected:
    // 3/12 Items".
    doc.setHtml(ui->selectCountLabel->text());
    return doc.toPlainText();
}

QString UninstallViewController::selectAllText() const
{
    // The button may have no label, and then the text is empty.
    return ui->selectAllBut->label() ? ui->selectAllBut->label()->text() : QString();
}

bool UninstallViewController::uninstallEnabled() const { return ui->uninstallButton->buttonEnabled(); }

void UninstallViewController::beginToEnditForTextField()
{
    // While the field is being edited, the cross takes the magnifier's place.
    ui->searchBarIcon->hide();
    ui->closeSearchButton->show();
    ui->searchBgView->setBeEenditing(true);
}

void UninstallViewController::applyFilter()
{
    // A case-insensitive substring match on the name alone, done by lowercasing both sides; an
    // empty search shows the open tab's whole list. Ticks are left alone, so a tick hidden by the
    // search comes back when the search is cleared.
    const QString text = ui->searchTextFiled->text().toLower();
    m_showListArr.clear();
    for (const auto& item : full(m_appsType))
        if (text.isEmpty() || item->name.toLower().contains(text))
            m_showListArr << item;
}

void UninstallViewController::controlTextDidChange(const QString&)
{
    // The filter runs first, because both the title and the count line count the shown rows.
    applyFilter();
    setHeaderTitle();
    reloadTable();
    changeSelectAllButtonState();
}

void UninstallViewController::controlTextDidEndEditing()
{
    ui->searchBgView->setBeEenditing(false);
    // The cross stays as long as the field holds text, even after focus has left it.
    if (ui->searchTextFiled->text().isEmpty()) {
        ui->closeSearchButton->hide();
        ui->searchBarIcon->show();
    }
}

void UninstallViewController::closeSearchButton()
{
    // Signals are blocked so the filter does not run on the cleared text; the full list is
    // restored directly below.
    ui->searchTextFiled->blockSignals(true);
    ui->searchTextFiled->clear();
    ui->searchTextFiled->blockSignals(false);
    ui->searchTextFiled->clearFocus();
    m_showListArr = full(m_appsType);
    ui->closeSearchButton->hide();
    ui->searchBarIcon->show();
    reloadTable();
    setHeaderTitle();  // counts the rows shown, as the count line does
    changeSelectAllButtonState();
}

// ---- Sorting -------------------------------------------------------------

void UninstallViewController::tableDidClickColumn(int column)
{
    // No sorting during a scan or while busy.
    if (m_isScan || isBusy())
        return;
    // m_isSort flips after every sort and is shared by both columns, so clicking Name and then
    // Size sorts Size the opposite way to Name.
    const bool ascending = m_isSort;
    if (column == UninstallTableModel::Size) {
        std::stable_sort(m_showListArr.begin(), m_showListArr.end(), [ascending](const AMAppItemPtr& a, const AMAppItemPtr& b) {
            // Sizes are compared through bytesOf of their size text rather than as strings;
            // stable_sort keeps equal sizes in their current order.
            const uint64_t x = RelatedAppFilesScanner::bytesOf(a->size), y = RelatedAppFilesScanner::bytesOf(b->size);
            return ascending ? x < y : y < x;
        });
    } else if (column == UninstallTableModel::AppName) {
        std::stable_sort(m_showListArr.begin(), m_showListArr.end(), [ascending](const AMAppItemPtr& a, const AMAppItemPtr& b) {
            // QString::compare is case-sensitive by default, so the order follows character codes
            // and capitals sort before small letters.
            const int c = QString::compare(a->name, b->name);
            return ascending ? c < 0 : c > 0;
        });
    } else {
        // Other columns neither sort nor flip the direction.
        return;
    }
    // The indicator moves to the clicked column (priority 0 shows it).
    if (auto* header = qobject_cast<CustomHeaderCell*>(ui->listViewTabel->horizontalHeader())) {
        if (m_sortColumn >= 0 && m_sortColumn != column)
            header->setSortAscending(m_sortColumn, true, 1);
        header->setSortAscending(column, ascending, 0);
        header->viewport()->update();
    }
    m_sortColumn = column;
    reloadTable();
    // The flip comes after the sort, so the next click goes the other way.
    m_isSort = !m_isSort;
}

void UninstallViewController::sortButtonAction()
{
    // A new sort panel is made for each opening and handed to the drop-down.
    auto* sortVC = new FileEraserSortVC;
    sortVC->setDelegate(this);
    sortVC->setSortType(m_sortType, m_sortAD);
    m_fileEraserSortVC = sortVC;
    // Where the erase screen's opens: above its designed point, or below the
    // button when the window is too small for that.
    const QRect button(ui->sortButton->mapTo(window(), QPoint(0, 0)), ui->sortButton->size());
    const auto anchor = FileEraserViewController::sortAnchor(window()->size(), sortVC->size(), button);
    m_sortDropDown.open(sortVC, window(), anchor.point, anchor.side, 0);
}

void UninstallViewController::mouseEixtView(bool exited)
{
    m_sortDropDown.mouseEixtView(exited);
}

void UninstallViewController::selectSortbyType(int sortType, int sortAD)
{
    m_sortDropDown.choiceMade();
    // The choice is kept, so the next panel opens with it selected.
    m_sortType = sortType;
    m_sortAD = sortAD;
    // sortType 0 sorts by name and any other value by size; sortAD 0 is ascending and any other
    // value descending. Only the shown rows are sorted, so the next search change rebuilds them in
    // the list's own order.
    std::stable_sort(m_showListArr.begin(), m_showListArr.end(), [sortType, sortAD](const AMAppItemPtr& a, const AMAppItemPtr& b) {
        int c = 0;
        if (sortType == 0) {
            c = QString::compare(a->name, b->name);
        } else {
            const int64_t x = int64_t(RelatedAppFilesScanner::bytesOf(a->size)), y = int64_t(RelatedAppFilesScanner::bytesOf(b->size));
            c = x < y ? -1 : x > y ? 1 : 0;
        }
        return sortAD == 0 ? c < 0 : c > 0;
    });
    reloadTable();
}

// ---- Removal -------------------------------------------------------------

namespace {

bool goneFromDisk(const QString& path)
{
    struct stat st{};
    // lstat, so a dangling link still counts as present. Only a failure with ENOENT means gone, so
    // a path that cannot be read for another reason stays listed; an empty path never counts as
    // gone.
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENOENT;
}

// A user's entry of a package that is gone is now that entry alone, as the
// next scan would list it.
void keepAsEntryAlone(AMAppItem& item)
{
    if (item.companions.isEmpty())
        return;  // the package's own entry: gone with it
    item.kind = AppKind::Path;
    // The first companion becomes the record's path, and every package field is cleared, so the
    // next paint measures the entry again.
    item.path = item.companions.constFirst();
    item.companions.clear();
    item.packageName.clear();
    item.bundleVersion.clear();
    item.alsoRemoves.clear();
    item.planBytes = 0;
    item.knownBytes = 0;
    item.hasKnownSize = false;
    item.size = kUnmeasuredSize;
    item.bIsGetSize = false;
}

}  // namespace

QString UninstallViewController::listSizeOf(const AMAppItem& record)
{
    // The same choice measureSize makes, but blocking: the known byte count, else unmeasured for a
    // package, else a walk of the path. prepareRemoval calls it off the main thread.
    if (record.hasKnownSize)
        return CommUti::convertVolSpace(record.knownBytes);
    if (record.kind == AppKind::Package)
        return kUnmeasuredSize;
    return RelatedAppFilesScanner::getFileSizeItem(record.path);
}

QList<UninstallViewController::PreparedRemoval>
UninstallViewController::prepareRemoval(const AMAppItemList& records, const QList<QStringList>& otherEntries,
                                        const QList<QStringList>& moreNames, const PackageTools& tools,
                                        const RelatedRoots& roots, const QStringList& others)
{
    // The tools travel inside a copy of the roots.
    RelatedRoots withTools = roots;
    withTools.tools = tools;
    // Groups are assumed to come back one per record, in the records' order.
    const QList<AMAppGroup> groups = RelatedAppFilesScanner::relatedFilesToApplications(records, withTools, others,
                                                                                         moreNames);
    QList<PreparedRemoval> prepared;
    for (qsizetype i = 0; i < records.size(); ++i) {
        PreparedRemoval p;
        p.record = records[i];
        // Measured now, so an item never scrolled into view shows its size.
        p.size = listSizeOf(*p.record);
        // A missing group is replaced by one that holds the record alone.
        p.group = groups.value(i, AMAppGroup{p.record});
        // The program's other launchers (a user's own, with an extra option)
        // stop working with it: they are offered with it, right below it.
        qsizetype at = 1;
        for (const QString& path : otherEntries.value(i)) {
            const bool listed = std::any_of(p.group.begin(), p.group.end(),
                                            [&](const AMAppItemPtr& r) { return r->path == path; });
            if (!listed)
                p.group.insert(at++, RelatedAppFilesScanner::aConstructItem(path, 0));
        }
        prepared << p;
    }
    // A package's configuration files stay after its removal unless it is
    // purged: they get a row of their own, ticked, that makes it a purge.
    QStringList packages;
    // Each package name is gathered once, so its configuration files are looked up once.
    for (const auto& record : records)
        if (record->kind == AppKind::Package && !record->packageName.isEmpty()
            && !packages.contains(record->packageName))
            packages << record->packageName;
    const auto conffiles = packageConffiles(packages, tools);
    for (PreparedRemoval& p : prepared) {
        const AMAppItem& record = *p.record;
        // dpkg keeps the record of a package with configuration files or a
        // removal script after a removal ('rc'): only a purge ends it.
        const bool purgeScript = record.kind == AppKind::Package && hasPurgeScript(record.packageName, tools);
        if (record.kind == AppKind::Package && (conffiles.contains(record.packageName) || purgeScript)) {
            QStringList present;
            uint64_t bytes = 0;
            // Only files still on disk are kept, and their sizes are summed through folderSize.
            for (const QString& file : conffiles.value(record.packageName)) {
                struct stat st{};
                if (::lstat(QFile::encodeName(file).constData(), &st) != 0)
                    continue;
                present << file;
                bytes += platform::folderSize(file);
            }
            // A row is made when any file remains or when there is a purge script; with no file
            // left, its path is the package's postrm script in dpkg's info folder.
            if (!present.isEmpty() || purgeScript) {
                auto config = std::make_shared<AMAppItem>();
                config->kind = AppKind::PackageConfig;
                config->packageName = record.packageName;
                config->configFiles = present;
                config->name = QStringLiteral("Configuration files of %1").arg(record.packageName);
                config->path = present.isEmpty() ? tools.dpkgInfoDir + '/' + record.packageName + QStringLiteral(".postrm")
                                                 : present.constFirst();
                config->isSystemAppStr = kNoText;
                config->size = RelatedAppFilesScanner::sizeText(bytes);
                config->bIsGetSize = true;
                // At position 1, ahead of the other launchers inserted earlier.
                p.group.insert(1, config);
            }
        }
        // Everything after the item is its leftovers: they go only after it.
        for (qsizetype i = 1; i < p.group.size(); ++i)
            p.group[i]->program = p.record;
    }
    return prepared;
}

QList<AMAppGroup> UninstallViewController::applyPrepared(const QList<PreparedRemoval>& prepared)
{
    QList<AMAppGroup> groups;
    for (const PreparedRemoval& p : prepared) {
        AMAppItem& record = *p.record;
        // prepareRemoval ran off the main thread and only returned the sizes; they are written
        // onto the records here, on the main thread. The flag stops the model from measuring them
        // again.
        record.size = p.size;
        record.bIsGetSize = true;
        groups << p.group;
    }
    return groups;
}

QList<QStringList> UninstallViewController::otherEntriesOf(const AMAppItemList& records) const
{
    // Entries of the same package that are not the package's own (a user's
    // copy or launcher): removing the package leaves them pointing at nothing.
    QList<QStringList> entries;
    // For each record, in order, the companion paths of other package records of the same package
    // across all three tabs, leaving out records being removed themselves, paths the record
    // already has, and duplicates. A record that is not a package gets an empty list, so the
    // indexes still match the records.
    for (const auto& record : records) {
        QStringList paths;
        if (record->kind == AppKind::Package && !record->packageName.isEmpty()) {
            for (int tab = 0; tab < 3; ++tab) {
                for (const auto& other : fullList(tab)) {
                    if (other == record || records.contains(other) || other->kind != AppKind::Package
                        || other->packageName != record->packageName)
                        continue;
                    for (const QString& companion : std::as_const(other->companions))
                        if (!paths.contains(companion) && !record->companions.contains(companion))
                            paths << companion;
                }
            }
        }
        entries << paths;
    }
    return entries;
}

QList<QStringList> UninstallViewController::packageNamesOf(const AMAppItemList& records) const
{
    // Whichever launcher removes a package, the settings named after any of
    // its launchers (or after the package) go with it.
    QList<QStringList> names;
    for (const auto& record : records) {
        QStringList n;
        if (record->kind == AppKind::Package && !record->packageName.isEmpty()) {
            // The package's own name comes first, before the other launchers' patterns and
            // executables.
            n << record->packageName;
            for (int tab = 0; tab < 3; ++tab)
                for (const auto& other : fullList(tab))
                    if (other != record && samePackage(*record, *other)) {
                        n += RelatedAppFilesScanner::patternsFor(*other);
                        if (!other->executable.isEmpty())
                            n << other->executable;
                    }
            n.removeDuplicates();
        }
        names << n;
    }
    return names;
}

QStringList UninstallViewController::otherPatterns(const AMAppItemList& records) const
{
    // All three tabs' records are joined, so leftovers of a program kept in any tab stay claimed.
    AMAppItemList everything = m_allApplications;
    everything += m_widgetsArr;
    everything += m_pluginsArr;
    return patternsOfOthers(everything, records);
}

QList<AMAppGroup> UninstallViewController::groupsFor(const AMAppItemList& records)
{
    // Does what confirmRemovalOf does, but at once on the calling thread, with no panel.
    return applyPrepared(prepareRemoval(records, otherEntriesOf(records), packageNamesOf(records), m_setup.tools,
                                        m_roots, otherPatterns(records)));
}

void UninstallViewController::setBusy(bool busy)
{
    m_isPreparing = busy;
    // Tabs and Refresh stay off while a scan runs, even when busy ends.
    m_typeSegment->setSegmentEndit(!busy && !m_isScan);
    ui->refButton->setButtonEnabled(!busy && !m_isScan);
    ui->selectAllBut->setButtonEnabled(!busy);
    if (busy) {
        ui->uninstallButton->setButtonEnabled(false);
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
        // Uninstall is turned back on only if something is still ticked.
        changeSelectAllButtonState();
    }
}

void UninstallViewController::confirmRemovalOf(const AMAppItemList& records)
{
    // The leftovers' sizes may take a moment: they are gathered off the main
    // thread while the screen shows it is busy. The package manager's plan
    // takes seconds more and follows once the panel is open.
    // Uninstall is off while busy and loses the keyboard: it gets it back
    // once the confirmation has gone.
    const FocusReturn::Keeper opener(window());
    setBusy(true);
    const PackageTools tools = m_setup.tools;
    const RelatedRoots roots = m_roots;
    // These read the tab lists, so they are worked out here, and the background call gets copies
    // of the results.
    const QStringList others = otherPatterns(records);
    const QList<QStringList> otherEntries = otherEntriesOf(records);
    const QList<QStringList> moreNames = packageNamesOf(records);
    platform::runInBackground(this, [records, otherEntries, moreNames, tools, roots, others] {
        return prepareRemoval(records, otherEntries, moreNames, tools, roots, others);
    }, [this, opener](QList<PreparedRemoval> prepared) {
        setBusy(false);
        showSelectListWindiwWith(applyPrepared(prepared));
        // Runs after the modal panel has closed. Focus goes back to the opener unless a widget in
        // another window holds it.
        if (QWidget* focus = QApplication::focusWidget(); !focus || focus->window() == window())
            opener.giveBack();
    });
}

QHash<QString, UninstallViewController::PackagePlan> UninstallViewController::planRemovals(const QStringList& packages,
                                                                                           const PackageTools& tools)
{
    QHash<QString, PackagePlan> plans;
    for (const QString& name : packages) {
        // A scratch record carries the plan out of planPackageRemoval, one per package name.
        AMAppItem record;
        record.packageName = name;
        PackagePlan plan;
        plan.possible = AsMDeleteExecutor::planPackageRemoval(record, tools);
        plan.removes = record.alsoRemoves;
        plan.bytes = record.planBytes;
        plan.failReason = record.failReason;
        plan.held = record.heldPackages;
        plans.insert(name, plan);
    }
    return plans;
}

void UninstallViewController::uninstallAppButtonAction()
{
    // Only ticks that are shown count, so a tick hidden by the search is never removed.
    const AMAppItemList shown = shownTicked();
    if (m_isScan || isBusy() || shown.isEmpty())
        return;
    // Cleared so that updateTrashHighlight paints no single row during this preparation.
    m_isUninsatllOne = false;
    confirmRemovalOf(shown);
}

void UninstallViewController::oneAppRemove(int row)
{
    if (m_isScan || isBusy() || row < 0 || row >= m_showListArr.size())
        return;
    m_isUninsatllOne = true;
    // The record is kept rather than the row, so the highlight finds it again by indexOf after
    // rows move.
    m_oneItem = m_showListArr.at(row);
    m_selectRow = row;
    m_model->setHighlightedRow(row);
    reloadTable();
    confirmRemovalOf({m_oneItem});
}

void UninstallViewController::showSelectListWindiwWith(const QList<AMAppGroup>& groups)
{
    // Every package of the groups is planned again, while the panel shows.
    AMAppItemList planned;
    QStringList packages;
    for (const AMAppGroup& group : groups) {
        for (const AMAppItemPtr& item : group) {
            // A record found in more than one group is reset and planned only once.
            if (item->kind != AppKind::Package || planned.contains(item))
                continue;
            // Until its plan arrives, a package row is pending and ticked by default, with the
            // last plan's results cleared.
            item->planPending = true;
            item->blocked = false;
            item->defaultTicked = true;
            item->alsoRemoves.clear();
            item->heldPackages.clear();
            item->failReason.clear();
            planned << item;
            if (!packages.contains(item->packageName))
                packages << item->packageName;
        }
    }
    auto* confirm = new MakeSureUninstallViewController;
    confirm->setDelegate(this);
    confirm->setAllRelaltedFiles(groups);
    // Each panel takes a new generation, so a plan that arrives for an older panel is dropped.
    const quint64 generation = ++m_planGeneration;
    if (!planned.isEmpty()) {
        // The guarded pointer becomes null if the panel is deleted before the plan comes in, so it
        // is told only while it still exists.
        QPointer<MakeSureUninstallViewController> shown(confirm);
        const PackageTools tools = m_setup.tools;
        platform::runInBackground(this, [packages, tools] { return planRemovals(packages, tools); },
                                  [this, planned, shown, generation](QHash<QString, PackagePlan> plans) {
            if (generation != m_planGeneration)
                return;  // a panel closed before its plan came in
            for (const AMAppItemPtr& item : planned) {
                const PackagePlan plan = plans.value(item->packageName);
                item->planPending = false;
                item->alsoRemoves = plan.removes;
                item->planBytes = plan.bytes;
                // A package that cannot be removed is blocked and starts unticked.
                item->blocked = !plan.possible;
                item->defaultTicked = plan.possible;
                item->failReason = plan.failReason;
                item->heldPackages = plan.held;
            }
            if (shown)
                shown->planArrived();
        });
    }
    // Blocks until the panel closes.
    m_panelRunner(confirm);
    updateTrashHighlight();
    // Once the panel has gone, moving the generation on drops any result still to come, and the
    // pending marks are cleared; if the plan had already arrived, they were already clear.
    if (generation == m_planGeneration) {
        // Closed before the plan came in: it is asked again next time.
        ++m_planGeneration;
        for (const AMAppItemPtr& item : std::as_const(planned))
            item->planPending = false;
    }
}

void UninstallViewController::askToQuit()
{
    if (m_asking || quitsWhenDone())
        return;  // one question, once per removal
    if (!removalRunning()) {
        quitNow();  // nothing going on (Ctrl+Q on an end view): nothing to ask
        return;
    }
    // The run's serial is noted, so the answer applies to the run the user was asked about.
    const quint64 asked = m_runSerial;
    m_asking = true;
    // With no asker set, the answer counts as no.
    const bool quit = m_quitAsker && m_quitAsker();
    m_asking = false;
    // An end view held back during the question is taken over here whatever the answer, and it is
    // shown only when the user keeps working.
    const bool pending = std::exchange(m_endViewPending, false);
    if (quit && asked == m_runSerial && removalRunning()) {
        m_quitAfterRun = asked;
        platform::log(QStringLiteral("Uninstaller: quitting once the removal has ended"));
    } else if (quit) {
        quitNow();  // the removal it was asked about has ended meanwhile
    } else if (pending) {
        QTimer::singleShot(0, this, &UninstallViewController::showEndView);
    }
}

void UninstallViewController::quitNow()
{
    // The progress panel is closed first, so a modal panel does not hold the window open.
    if (m_progress)
        m_progress->closePanel();
    // The close is queued to run after the current event, and through a guarded pointer, so a
    // window deleted before then is left alone.
    if (m_watchedWindow)
        QTimer::singleShot(0, m_watchedWindow.data(), [w = m_watchedWindow] {
            if (w)
                w->close();
        });
}

void UninstallViewController::showEndView()
{
    // The removal ended after its panel was closed: its end is shown all the same.
    if (!m_run || !m_run->isDone() || m_progress)
        return;
    auto* progress = new UninstallProgressViewController;
    m_progress = progress;
    // Quit from the end view is asked about like any other quit.
    connect(progress, &UninstallProgressViewController::quitRequested, this, &UninstallViewController::askToQuit);
    progress->showEnd(m_run->endMessage());
    // Blocks until the end view closes.
    m_panelRunner(progress);
}

void UninstallViewController::uninstallConfirmed(const AMAppItemList& tickedRecords, const AMAppItemList& kept)
{
    // The progress panel opens once the confirmation has gone; meanwhile the
    // screen is busy, so no other confirmation can start and be dropped.
    setBusy(true);
    // The run starts half a second later, from the event loop, after the confirmation has
    // returned.
    QTimer::singleShot(500, this, [this, tickedRecords, kept] { startRun(tickedRecords, kept); });
}

void UninstallViewController::startRun(const AMAppItemList& tickedRecords, const AMAppItemList& kept)
{
    if (m_run && !m_run->isDone()) {
        platform::log(QStringLiteral("Uninstaller: a removal was asked for while another went on"));
        return;  // the busy look keeps every way to a second removal off meanwhile
    }
    m_run = std::make_unique<UninstallRun>();
    // Each run gets a new serial, which askToQuit and the ended handler compare.
    const quint64 serial = ++m_runSerial;
    // Per-run panel flags start clear.
    m_progressClosed = false;
    m_progressClosedEarly = false;
    m_endViewPending = false;
    auto* progress = new UninstallProgressViewController;
    m_progress = progress;
    UninstallRun* run = m_run.get();
    connect(run, &UninstallRun::progressed, progress, &UninstallProgressViewController::changeProgressValue);
    connect(run, &UninstallRun::working, progress, &UninstallProgressViewController::showWorking);
    // An open progress panel shows the end message itself.
    connect(run, &UninstallRun::ended, progress, [progress, run] { progress->changeLabel(run->endMessage()); });
    connect(progress, &UninstallProgressViewController::quitRequested, this, &UninstallViewController::askToQuit);
    // On its own this does nothing while the panel is open, since m_progressClosed is still false.
    connect(run, &UninstallRun::ended, this, &UninstallViewController::finishRunIfDone);
    connect(run, &UninstallRun::ended, this, [this, serial] {
        // Its end is in the log (UninstallRun records it); now the quit goes ahead.
        if (m_quitAfterRun == serial) {
            quitNow();
            return;
        }
        // An end view opens only when the panel was closed before the run ended; otherwise the
        // open panel has shown the end itself.
        if (!m_progressClosedEarly)
            return;
        if (m_asking)
            m_endViewPending = true;  // shown once the question is answered
        else
            QTimer::singleShot(0, this, &UninstallViewController::showEndView);
    });
    run->executor().setTools(m_setup.tools);
    run->doRemove(tickedRecords, kept);
    setBusy(true);
    // Blocks until the progress panel closes.
    m_panelRunner(progress);
    m_progressClosed = true;
    // If the run is still going when the panel closes, its end opens the end view.
    m_progressClosedEarly = !run->isDone();
    // A run that ended while the panel was open is finished here; one still going is finished by
    // its ended signal.
    finishRunIfDone();
}

void UninstallViewController::finishRunIfDone()
{
    // Both are needed, the run done and its panel closed, so whichever happens last starts the
    // clean-up.
    if (m_run && m_progressClosed && m_run->isDone())
        completeCleanRelatedFiles();
}

void UninstallViewController::completeCleanRelatedFiles()
{
    if (!m_run)
        return;
    // Only what was really removed leaves the lists, with every other row
    // whose thing went with it (another entry of a removed package).
    const AMAppItemList removed = m_run->removed();
    QSet<QString> packagesGone;
    // Every package that a removed package record took along, as listed in its plan.
    for (const auto& item : removed)
        if (item->kind == AppKind::Package)
            for (const QString& name : std::as_const(item->alsoRemoves))
                packagesGone.insert(name);
    for (int tab = 0; tab < 3; ++tab) {
        for (const auto& item : removed) {
            // Removed records leave every tab's full and ticked lists.
            full(tab).removeAll(item);
            ticked(tab).removeAll(item);
        }
        AMAppItemList& list = full(tab);
        // Walked backwards, so removeAt does not shift rows still to be visited.
        for (qsizetype i = list.size() - 1; i >= 0; --i) {
            const AMAppItemPtr item = list[i];
            if (item->kind == AppKind::Package && packagesGone.contains(item->packageName))
                keepAsEntryAlone(*item);
            // A record whose path no longer exists leaves the lists, whatever removed it.
            if (goneFromDisk(item->path)) {
                list.removeAt(i);
                ticked(tab).removeAll(item);
            }
        }
    }
    // After a removal no row stays ticked: a failed one would otherwise go
    // along with the next removal, perhaps out of sight.
    for (int tab = 0; tab < 3; ++tab)
        ticked(tab).clear();
    // What is left of a record removed in part is measured again as shown.
    for (const auto& item : m_run->failed()) {
        // A record with a known size keeps its figure.
        if (item->partlyRemoved && !item->hasKnownSize) {
            item->size = kUnmeasuredSize;
            item->bIsGetSize = false;
        }
    }
    // The single-row removal is over, so its record and its red trash are cleared.
    m_oneItem.reset();
    m_model->setHighlightedRow(-1);
    // The list keeps following the search field, and its header the list.
    applyFilter();
    // Re-enables the controls and sets Uninstall from the now empty ticks.
    setBusy(false);
    reloadTable();
    setHeaderTitle();
    m_progressClosed = false;  // completes once per run
    emit removalEnded();
}
