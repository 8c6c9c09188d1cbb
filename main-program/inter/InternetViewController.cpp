/*
 * A Qt page that runs a scan-then-clean flow over the user's installed browsers, moving through a
 * start view with a Scan button, a loading view with an animation, a detail view with two lists
 * (browsers on the left, the chosen browser's categories on the right) and an end view that
 * reports results. Scan and Clean both look for running browser processes first, ask the user to
 * close them and close them on a background thread before working. The scan builds the browser
 * tree in the background, and the clean runs BrowserData::clean on each ticked category there too.
 * m_busy blocks any new action while background work runs. m_browserArr holds the tree both list
 * models show, and m_broSelectIndex picks whose categories fill the right list. Pages slide
 * between x 730 (out of view) and 0.
 */
#include "inter/InternetViewController.h"

#include "Comm/CommUti.h"
#include "Comm/FontCache.h"
#include "PopWindow/FocusReturn.h"
#include "PopWindow/PanelController.h"
#include "ProgressView/ActivityAnimation.h"
#include "ToolCon/AccessibleKit.h"
#include "ToolCon/ButtonSetUp.h"
#include "ToolCon/TCImageButton.h"
#include "ToolCon/TextImageButton.h"
#include "inter/BrowserListWidgets.h"
#include "inter/BrowserTree.h"
#include "inter/RunningBrowsers.h"
#include "platform/Background.h"
#include "platform/ImageStore.h"
#include "platform/Log.h"
#include "ui_InternetViewController.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPropertyAnimation>
#include <QSet>

namespace {

// Image names handed to setUpImageButton: one list for the main text buttons, one for the back
// arrows.
const QStringList kMainImages{"btn_main", "btn_main_press", "btn_main_press", "btn_main_disable"};
const QStringList kBackImages{"back", "back_press", "back_hover", "back_disable"};

// Tick state 1 gets the ticked image, 2 gets checkbox_election, and any other value gets the
// unticked image.
QString checkImage(int tick)
{
    return tick == 1 ? QStringLiteral("checkbox_yes") : tick == 2 ? QStringLiteral("checkbox_election")
                                                                   : QStringLiteral("checkbox_no");
}

// The browsers looked for before a scan: every kind the page knows.
QStringList everyBrowserName()
{
    // A bare BrowerObj with only name and browserKey set stands for each browser kind, so
    // processNamesFor gives that kind's process names. Names already listed are skipped, so each
    // name appears once, in first-seen order.
    QStringList names;
    for (const QString& word : BrowserTree::browserWords()) {
        BrowerObj kind;
        kind.name = word;
        kind.browserKey = word;
        for (const QString& n : RunningBrowsers::processNamesFor(kind))
            if (!names.contains(n))
                names << n;
    }
    return names;
}

// The running main processes of a browser row: for a row that knows its
// installation, only those started from it (another installation of the
// same browser is another row).
QList<pid_t> runningOf(const BrowerObj& browser, uid_t uid)
{
    // With no installDir, every matching process of the user counts. Otherwise the /proc/<pid>/exe
    // link must lie under installDir plus '/', so "/opt/foo2" is not taken for "/opt/foo". A pid
    // whose link reads empty (unreadable, or already exited) is kept as this row's.
    QList<pid_t> pids = RunningBrowsers::find(uid, RunningBrowsers::processNamesFor(browser));
    if (browser.installDir.isEmpty())
        return pids;
    QList<pid_t> ours;
    for (pid_t pid : pids) {
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        if (exe.isEmpty() || exe.startsWith(browser.installDir + '/'))
            ours << pid;
    }
    return ours;
}

}  // namespace

InternetViewController::InternetViewController(QWidget* parent) : InternetViewController(Environment(), parent) {}

// m_data is built from m_env.user, so m_env must be declared before m_data in the class, because
// members are initialized in declaration order.
InternetViewController::InternetViewController(Environment environment, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::InternetViewController>()), m_env(std::move(environment)),
      m_data(m_env.user)
{
    ui->setupUi(this);
    // WA_StyledBackground lets style-sheet backgrounds paint on these plain QWidget pages.
    for (QWidget* page : {static_cast<QWidget*>(this), ui->loadBgView, ui->detailBGView, ui->cleanEndView})
        page->setAttribute(Qt::WA_StyledBackground);
    setUpButtons();
    setUpLists();
    ui->scanIconLabel->setPixmap(platform::imageNamed(QStringLiteral("ic_internet"), QSize(64, 64), devicePixelRatioF()));
    // Moves while a scan, a clean or the wait for browsers to close runs.
    ActivityAnimation::attach(ui->loadImageView);
    ui->scanTitleLabel->setFont(FontCache::regularFont(18));
    ui->cleanEndTitle->setFont(FontCache::regularFont(18));
    for (QLabel* label : {ui->scanNoteLabel, ui->loadTextLabel, ui->cleanEndNote, ui->nameLabel})
        label->setFont(FontCache::lightFont(13));
    // Browser and profile names are the desktop's and the user's: never markup.
    for (QLabel* label : {ui->nameLabel, ui->cleanEndNote, ui->cleanEndTitle})
        label->setTextFormat(Qt::PlainText);
    // Only the start view shows at first; the other pages appear as the flow moves on.
    ui->detailBGView->hide();
    ui->cleanEndView->hide();
    ui->loadAnView->hide();
}

InternetViewController::~InternetViewController() = default;

BroTableView* InternetViewController::leftTableView() const { return ui->leftTableView; }
BroTableView* InternetViewController::rightTableView() const { return ui->rightTableView; }
TextImageButton* InternetViewController::cleanButton() const { return ui->cleanButton; }
QWidget* InternetViewController::scanNodeView() const { return ui->scanNodeView; }
QWidget* InternetViewController::detailBGView() const { return ui->detailBGView; }
QWidget* InternetViewController::cleanEndView() const { return ui->cleanEndView; }
QWidget* InternetViewController::loadAnView() const { return ui->loadAnView; }
QLabel* InternetViewController::nameLabel() const { return ui->nameLabel; }
QLabel* InternetViewController::cleanEndNote() const { return ui->cleanEndNote; }

void InternetViewController::setUpButtons()
{
    setUpImageButton(ui->cleanButton, kMainImages);
    ui->cleanButton->setTextWithName(tr("Clean"), 16);
    connect(ui->cleanButton, &QAbstractButton::clicked, this, &InternetViewController::cleanButtonAction);

    // The Scan button is made in code at a fixed place inside the start view, not in the .ui form,
    // and gets an object name so it can be found by name.
    m_scanButton = new TextImageButton(QRect(64, 200, 120, 32), ui->scanNodeView);
    m_scanButton->setObjectName(QStringLiteral("scanButton"));
    setUpImageButton(m_scanButton, kMainImages);
    m_scanButton->setTextWithName(tr("Scan"), 16);
    connect(m_scanButton, &QAbstractButton::clicked, this, &InternetViewController::checkOpenBrower);

    setUpImageButton(ui->backHomeButton, kBackImages);
    connect(ui->backHomeButton, &QAbstractButton::clicked, this, &InternetViewController::backHomeButtonAction);
    // Back and OK on the end view do the same thing: return to the start view.
    setUpImageButton(ui->cleanEndBack, kBackImages);
    setUpImageButton(ui->cleanEndOkBut, kMainImages);
    ui->cleanEndOkBut->setTextWithName(tr("OK"), 16);
    connect(ui->cleanEndBack, &QAbstractButton::clicked, this, &InternetViewController::cleanEndBackHomeButtonAction);
    connect(ui->cleanEndOkBut, &QAbstractButton::clicked, this, &InternetViewController::cleanEndBackHomeButtonAction);
}

void InternetViewController::setUpLists()
{
    // Columns are told apart by id, not index. The F ids belong to the browser list and the S ids
    // to the category list, and the paint callbacks branch on these ids.
    m_browserModel = new BrowserListModel({QStringLiteral("FSelect"), QStringLiteral("FName")}, this);
    m_categoryModel = new BrowserListModel({QStringLiteral("SSelect"), QStringLiteral("SName"), QStringLiteral("SSize")}, this);
    const auto button = [this](BrowerButtonCell* c, const QString& col, int row) { willDisplayButton(c, col, row); };
    const auto text = [this](BrowerImageAndTextCell* c, const QString& col, int row) { willDisplayText(c, col, row); };

    struct ListSetUp
    {
        BroTableView* table;
        BrowserListModel* model;
        int rowHeight;
        QList<int> widths;
    };
    // Row height and the width of each column, per list.
    for (const ListSetUp& s : {ListSetUp{ui->leftTableView, m_browserModel, 48, {40, 212}},
                               ListSetUp{ui->rightTableView, m_categoryModel, 40, {40, 268, 110}}}) {
        s.table->setModel(s.model);
        AccessibleKit::followTicks(s.table);
        s.table->verticalHeader()->setDefaultSectionSize(s.rowHeight);
        for (int column = 0; column < s.widths.size(); ++column) {
            const QString id = s.model->columnId(column);
            s.table->setColumnWidth(column, s.widths[column]);
            // Any column whose id ends in "Select" gets a tick cell whose action goes to
            // selectBrower, and every other column gets an image-and-text cell. Both kinds of cell
            // are created with the table passed in.
            if (id.endsWith(QLatin1String("Select"))) {
                auto* cell = new BrowerButtonCell(s.table, id, button);
                cell->setAction([this](BroTableView* list) { selectBrower(list); });
                s.table->setItemDelegateForColumn(column, cell);
            } else {
                s.table->setItemDelegateForColumn(column, new BrowerImageAndTextCell(s.table, id, text));
            }
        }
        // A plain copy of the table pointer for the lambdas below, which outlive the loop variable
        // s.
        BroTableView* table = s.table;
        // Keys do what the mouse does: Up/Down and Return choose the row,
        // Space clicks its check.
        connect(table, &BroTableView::rowChosen, this, [this, table](int row) {
            if (!m_busy)
                selectRow(table, row);
        });
        // selectBrower reads clickedRow, so the row is set first. The busy check happens inside
        // selectBrower.
        connect(table, &BroTableView::tickRequested, this, [this, table](int row) {
            table->setClickedRow(row);
            selectBrower(table);
        });
        connect(table, &QTableView::clicked, this, [this, table](const QModelIndex& index) {
            // The check column acts by itself; the rest selects the row.
            if (!qobject_cast<BrowerButtonCell*>(table->itemDelegateForColumn(index.column())))
                selectRow(table, index.row());
        });
    }
}

void InternetViewController::willDisplayButton(BrowerButtonCell* cell, const QString& column, int row)
{
    // The column id tells which list is painting. nodeAt can give a null node for a row it has no
    // node for, and that row's cell gets no image.
    const BrowerObjPtr node = column == QLatin1String("FSelect") ? m_browserModel->nodeAt(row) : m_categoryModel->nodeAt(row);
    cell->setBroObj(node);
    cell->setImageName(node ? checkImage(node->isSelect) : QString());
}

void InternetViewController::willDisplayText(BrowerImageAndTextCell* cell, const QString& column, int row)
{
    if (column == QLatin1String("FName")) {
        const BrowerObjPtr node = m_browserModel->nodeAt(row);
        cell->setIconSize(32, 32);
        cell->setImage(node ? node->iconImage : QIcon());
        // ".app" in a name is shown as a space, here and in changeDetail.
        cell->setTitle(node ? QString(node->name).replace(QStringLiteral(".app"), QStringLiteral(" ")) : QString(), 160,
                       false, false);
        // An empty category list is checked first, so a browser with nothing cleanable reads
        // "Cannot be cleaned" before the profile check runs.
        cell->setNote(!node                                     ? QString()
                      : node->chrArr.isEmpty()                  ? tr("Cannot be cleaned")
                      : BrowserListModel::noProfile(*node)      ? tr("No profile")
                                                                : QString());
        return;
    }
    const BrowerObjPtr node = m_categoryModel->nodeAt(row);
    if (column == QLatin1String("SName")) {
        cell->setIconSize(16, 16);
        cell->setImage(node ? node->iconImage : QIcon());
        cell->setTitle(node ? node->name : QString(), 240, false, false);
    } else {
        cell->setImage(QIcon());
        cell->setTitle(node ? node->size : QString(), 100, true, true);
    }
    // Both S columns end with 16×16 icons, the size column included.
    cell->setIconSize(16, 16);
}

void InternetViewController::reloadLists()
{
    // The right list shows the categories of the browser at m_broSelectIndex. If that index has no
    // node (for example 0 with no browsers), the right list is empty.
    m_browserModel->setRows(m_browserArr);
    const BrowerObjPtr shown = m_browserModel->nodeAt(m_broSelectIndex);
    m_categoryModel->setRows(shown ? shown->chrArr : BrowerObjList());
    for (BroTableView* table : {ui->leftTableView, ui->rightTableView})
        table->viewport()->update();
}

void InternetViewController::slide(QWidget* page, int x, std::function<void()> done)
{
    // The animation is owned by this page and deletes itself when stopped. done runs on finished,
    // so callers hide or refocus only after the 500 ms move ends.
    auto* animation = new QPropertyAnimation(page, "pos", this);
    animation->setDuration(500);
    animation->setEndValue(QPoint(x, 0));
    if (done)
        connect(animation, &QPropertyAnimation::finished, this, std::move(done));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void InternetViewController::showLoading(const QString& text)
{
    ui->loadTextLabel->setText(text);
    // Scan and Clean go out of view: the page holds the keyboard meanwhile.
    FocusReturn::holdIn(this);
    ui->scanNodeView->hide();
    ui->loadBgView->show();
    ui->loadBgView->raise();
    ui->loadAnView->show();
    ui->loadAnView->raise();
}

// m_isClose is reset, and the answer is whatever it holds once the prompt returns. An injected
// askToClose hook replaces the dialog: its yes calls closeBrowerButtonAction. Otherwise a modal
// CloseBrowerViewController runs with this page as its delegate.
bool InternetViewController::askToClose(const QStringList& names)
{
    m_isClose = false;
    if (m_env.askToClose) {
        if (m_env.askToClose(names))
            closeBrowerButtonAction();
        return m_isClose;
    }
    auto* dialog = new CloseBrowerViewController;
    dialog->setDelegate(this);
    dialog->setBrowserNames(names);
    runModalPanel(dialog, window());
    return m_isClose;
}

// ---- scan

void InternetViewController::checkOpenBrower()
{
    if (m_busy)
        return;
    // Looks for every browser kind, not only the installed ones. With none running, the scan
    // starts at once.
    m_allOpenId = RunningBrowsers::find(m_env.user.uid, everyBrowserName());
    m_isClose = false;
    if (m_allOpenId.isEmpty()) {
        getBrowserArr();
        return;
    }
    // Named as the rows will be: "Firefox ESR", not the kind of browser.
    QStringList running;
    // Injected roots win; otherwise the default application paths are used.
    const QStringList roots = m_env.applicationRoots.isEmpty() ? CommUti::applicationPaths() : m_env.applicationRoots;
    for (const BrowerObjPtr& row : BrowserTree::browserRows(BrowserTree::installedApps(roots)))
        if (!runningOf(*row, m_env.user.uid).isEmpty() && !running.contains(row->name))
            running << row->name;
    // If no installed row has a running process (for example, a browser started from elsewhere),
    // the prompt falls back to the kind names that are running.
    if (running.isEmpty())
        for (const QString& word : BrowserTree::browserWords()) {
            BrowerObj kind;
            kind.name = word;
            if (!RunningBrowsers::find(m_env.user.uid, RunningBrowsers::processNamesFor(kind)).isEmpty())
                running << word;
        }
    // A refusal leaves the page as it was, with no scan.
    if (!askToClose(running))
        return;
    // The scan starts once they have gone, not on a guess of how long that takes.
    m_busy = true;
    showLoading(tr("Closing browsers…"));
    // Copies are captured so the background task never reads the page's members.
    const QList<pid_t> pids = m_allOpenId;
    const BrowserUser user = m_env.user;
    const int timeout = m_env.closeTimeoutMs;
    // close returns the pids still alive after the timeout. The scan goes ahead regardless and
    // only logs the count. m_busy is cleared first, because getBrowserArr returns at once while it
    // is set.
    platform::runInBackground(this, [pids, user, timeout] {
        return RunningBrowsers::close(pids, user.uid, everyBrowserName(), timeout);
    }, [this](const QList<pid_t>& left) {
        m_busy = false;
        if (!left.isEmpty())
            platform::log(QStringLiteral("%1 browser processes did not quit before the scan").arg(left.size()));
        getBrowserArr();
    });
}

void InternetViewController::getBrowserArr()
{
    if (m_busy)
        return;
    m_busy = true;
    showLoading(tr("Scanning…"));
    // Both models are emptied before the tree is rebuilt, so no list keeps showing the old nodes.
    m_browserArr.clear();
    m_browserModel->setRows({});
    m_categoryModel->setRows({});
    const QStringList roots = m_env.applicationRoots.isEmpty() ? CommUti::applicationPaths() : m_env.applicationRoots;
    const QString plist = m_env.eraserHistoryPath;
    BrowserData data = m_data;
    platform::runInBackground(this, [roots, plist, data]() mutable {
        return BrowserTree::build(BrowserTree::installedApps(roots), BrowserTree::loadEraserHistory(plist), data);
    }, [this](BrowerObjList tree) {
        m_busy = false;
        m_browserArr = std::move(tree);
        BrowserTree::attachIcons(m_browserArr);
        ui->detailBGView->show();
        ui->detailBGView->raise();
        ui->detailBGView->move(730, 0);
        slide(ui->detailBGView, 0, [this] {
            ui->loadBgView->hide();
            ui->loadAnView->hide();
            FocusReturn::handOn(this, {ui->cleanButton, ui->leftTableView});
        });
        // Each scan restarts at the first browser, with no category row chosen.
        m_broSelectIndex = 0;
        reloadLists();
        ui->leftTableView->setRowNum(0);
        ui->rightTableView->setRowNum(-1);
        changeDetail();
        changeCleanButtonState();
        emit scanFinished();
    });
}

void InternetViewController::showStartView()
{
    ui->loadAnView->hide();
    ui->loadBgView->show();
    ui->scanNodeView->show();
    // The loading view was raised over the start view while it ran.
    ui->loadBgView->raise();
    ui->scanNodeView->raise();
}

void InternetViewController::backHomeButtonAction()
{
    showStartView();
    // The detail view is raised over the start view so it visibly slides off, and it is hidden
    // once out of view.
    ui->detailBGView->raise();
    slide(ui->detailBGView, 730, [this] { ui->detailBGView->hide(); });
}

// ---- lists

void InternetViewController::selectBrower(BroTableView* list)
{
    if (m_busy)
        return;
    // A right-list row is looked up in the shown browser's category list, with a bounds check,
    // since the right model follows m_broSelectIndex.
    const int row = list->clickedRow();
    BrowerObjPtr node;
    if (list == ui->leftTableView) {
        node = m_browserModel->nodeAt(row);
    } else {
        const BrowerObjPtr shown = m_browserModel->nodeAt(m_broSelectIndex);
        if (shown && row >= 0 && row < shown->chrArr.size())
            node = shown->chrArr[row];
    }
    if (!node)
        return;
    // After BrowserTree::selectBrower, both models reload and both lists repaint, because a tick
    // in one list can show in the other. The Clean button state follows the ticks.
    BrowserTree::selectBrower(*node);
    m_browserModel->reloadData();
    m_categoryModel->reloadData();
    for (BroTableView* table : {ui->leftTableView, ui->rightTableView})
        table->viewport()->update();
    changeCleanButtonState();
}

void InternetViewController::selectRow(BroTableView* list, int row)
{
    list->setRowNum(row);
    list->viewport()->update();
    // Choosing a browser row also changes which categories the right list shows.
    if (list == ui->leftTableView) {
        m_broSelectIndex = row;
        reloadLists();
    }
    changeDetail();
}

void InternetViewController::changeDetail()
{
    const BrowerObjPtr shown = m_browserModel->nodeAt(m_broSelectIndex);
    ui->nameLabel->setText(shown ? QString(shown->name).replace(QStringLiteral(".app"), QStringLiteral(" ")) : QString());
}

void InternetViewController::changeCleanButtonState()
{
    ui->cleanButton->setButtonEnabled(BrowserTree::anyBrowserTicked(m_browserArr));
}

// ---- clean

void InternetViewController::cleanButtonAction()
{
    if (m_busy)
        return;
    // Only ticked browsers are checked. Their pids are kept per browser node, keyed by pointer,
    // for the background task, and also merged into one list without duplicates.
    m_allOpenId.clear();
    m_openByBrowser.clear();
    QStringList running;
    for (const BrowerObjPtr& browser : m_browserArr) {
        if (browser->isSelect == 0)
            continue;
        const QList<pid_t> pids = runningOf(*browser, m_env.user.uid);
        if (pids.isEmpty())
            continue;
        m_openByBrowser.insert(browser.get(), pids);
        for (pid_t pid : pids)
            if (!m_allOpenId.contains(pid))
                m_allOpenId << pid;
        running << browser->name;
    }
    // With nothing running, cleaning starts without closing; otherwise it waits for the user's
    // yes.
    if (m_allOpenId.isEmpty()) {
        cleanBrowerFiles(false);
        return;
    }
    if (askToClose(running))
        cleanBrowerFiles(true);
}

void InternetViewController::cleanBrowerFiles(bool closeFirst)
{
    m_busy = true;
    showLoading(closeFirst ? tr("Closing browsers…") : tr("Cleaning…"));
    // The detail view is hidden for the whole run, since its nodes are changed off the main
    // thread.
    ui->detailBGView->hide();
    // The list copy holds the same node pointers as m_browserArr, so changes to ticks, sizes,
    // outcomes and close notes made in the background show in the page's tree.
    const BrowerObjList browsers = m_browserArr;
    const auto openByBrowser = m_openByBrowser;
    const QList<pid_t> pids = closeFirst ? m_allOpenId : QList<pid_t>();
    const int timeout = m_env.closeTimeoutMs;
    BrowserData data = m_data;
    // The nodes are worked on away from the main thread while every view
    // that shows them is hidden and the page takes no clicks.
    platform::runInBackground(this, [browsers, openByBrowser, pids, timeout, data]() mutable {
        QSet<pid_t> left;
        if (!pids.isEmpty()) {
            // Process names of every listed browser, ticked or not, are handed to close.
            QStringList names;
            for (const BrowerObjPtr& b : browsers)
                for (const QString& n : RunningBrowsers::processNamesFor(*b))
                    if (!names.contains(n))
                        names << n;
            // A session about to be cleaned is not waited for.
            QList<pid_t> sessionGoes;
            // Pids of a ticked browser whose ticked "Session" category is about to be cleaned.
            for (const BrowerObjPtr& b : browsers)
                for (const BrowerObjPtr& c : b->chrArr)
                    if (b->isSelect != 0 && c->isSelect != 0 && c->name == QLatin1String("Session"))
                        sessionGoes += openByBrowser.value(b.get());
            QList<pid_t> savedFirst;
            // savedFirst is filled by close. Every pid close returns is still alive.
            for (pid_t pid : RunningBrowsers::close(pids, data.user().uid, names, timeout, &savedFirst, sessionGoes))
                left.insert(pid);
            // A note is kept only for a browser with a pid in savedFirst and no pid left over. For
            // example, pids {10, 11}, savedFirst {10} and left {} give a note. A browser with no
            // running pids gets none, because any_of over an empty list is false.
            for (const BrowerObjPtr& b : browsers) {
                const QList<pid_t> own = openByBrowser.value(b.get());
                const bool saved = std::any_of(own.begin(), own.end(), [&](pid_t p) { return savedFirst.contains(p); });
                const bool ended = std::none_of(own.begin(), own.end(), [&](pid_t p) { return left.contains(p); });
                if (saved && ended)
                    b->closeNote = QStringLiteral("%1 was ended with a termination signal once it had saved its open "
                                                  "windows and tabs; its next start can restore them.")
                                       .arg(b->name);
            }
        }
        BrowerObjList attempted;
        for (const BrowerObjPtr& browser : browsers) {
            if (browser->isSelect != 0) {
                // One surviving pid is enough to mark the whole browser as still running.
                bool stillRunning = false;
                for (pid_t pid : openByBrowser.value(browser.get()))
                    stillRunning = stillRunning || left.contains(pid);
                for (const BrowerObjPtr& category : browser->chrArr) {
                    if (category->isSelect == 0)
                        continue;
                    attempted << category;
                    // Each ticked category of a browser that did not quit is unticked and marked
                    // Failed with a reason; its data is left untouched.
                    if (stillRunning) {
                        // Never cleaned under a live browser.
                        category->isSelect = 0;
                        category->size = BrowserData::kFailedText;
                        category->outcome = BrowerObj::Outcome::Failed;
                        category->failReason = QStringLiteral("%1 did not quit").arg(browser->name);
                        continue;
                    }
                    data.clean(*category);
                }
            }
            // Every browser is unticked afterwards, whether it was ticked or not.
            browser->isSelect = 0;
        }
        return attempted;
    }, [this](const BrowerObjList& attempted) {
        m_busy = false;
        // The Clean button is disabled, since the run has cleared the browser ticks.
        ui->cleanButton->setButtonEnabled(false);
        reloadLists();
        showEndView(attempted);
        emit cleanFinished();
    });
}

void InternetViewController::showEndView(const BrowerObjList& attempted)
{
    // "Complete" only when every ticked category was found and cleaned.
    QStringList failed;
    QStringList notFound;
    bool anyCleaned = false;
    for (const BrowerObjPtr& category : attempted) {
        // A category without a parent is listed with an empty browser name.
        const QString browser = category->parObj ? category->parObj->name : QString();
        switch (category->outcome) {
        case BrowerObj::Outcome::Cleaned:
            anyCleaned = true;
            break;
        case BrowerObj::Outcome::NoProfile: {
            // One line per browser: every category misses the same profile.
            const QString line = tr("%1: %2").arg(browser, category->failReason);
            if (!notFound.contains(line))
                notFound << line;
            break;
        }
        case BrowerObj::Outcome::NothingFound:
            notFound << tr("%1 – %2: nothing found to clean").arg(browser, category->name);
            break;
        // Failed and any other outcome not named above land in the failure lines.
        default:
            failed << tr("%1 – %2: %3").arg(browser, category->name, category->failReason);
            break;
        }
    }
    // The title is decided in order: nothing attempted, then any failure, then anything not found.
    // For example, one Cleaned and one NothingFound give "Some data was not found"; only
    // NothingFound gives "Nothing was found to clean".
    QString title = tr("Cleaning complete");
    if (attempted.isEmpty())
        title = tr("Nothing was cleaned");
    else if (!failed.isEmpty())
        title = tr("Some data could not be cleaned");
    else if (!notFound.isEmpty())
        title = anyCleaned ? tr("Some data was not found") : tr("Nothing was found to clean");
    ui->cleanEndTitle->setText(title);
    // How each browser was closed, when it had to be ended from outside.
    QStringList closed;
    // Close notes are taken from the page's tree and cleared as they are read, so each appears in
    // one report only.
    for (const BrowerObjPtr& browser : m_browserArr)
        if (!browser->closeNote.isEmpty())
            closed << std::exchange(browser->closeNote, QString());
    // The first part is either the summary sentence or every failure and not-found line; the close
    // notes follow, each on its own line.
    ui->cleanEndNote->setText(
        (QStringList{attempted.isEmpty()                       ? tr("No browser data was selected to clean.")
                     : failed.isEmpty() && notFound.isEmpty() ? tr("The selected browser data has been removed.")
                                                              : (failed + notFound).join('\n')}
         + closed)
            .join('\n'));
    ui->loadAnView->hide();
    ui->detailBGView->show();
    ui->cleanEndView->show();
    ui->cleanEndView->raise();
    // The end view starts off to the right at x 730 and slides in over the detail view.
    ui->cleanEndView->move(730, 0);
    AccessibleKit::announcePage(ui->cleanEndView, ui->cleanEndOkBut);
    slide(ui->cleanEndView, 0, [this] {
        ui->loadBgView->hide();
        FocusReturn::handOn(this, {ui->cleanEndOkBut});
    });
}

void InternetViewController::cleanEndBackHomeButtonAction()
{
    // The detail view is parked at x 730, so the next scan slides it in from there.
    ui->detailBGView->hide();
    ui->detailBGView->move(730, 0);
    showStartView();
    ui->cleanEndView->raise();
    // The end view slides to 729, and once the slide finishes it is placed at 730 and hidden,
    // after which focus returns to the Scan button.
    slide(ui->cleanEndView, 729, [this] {
        ui->cleanEndView->move(730, 0);
        ui->cleanEndView->hide();
        FocusReturn::handOn(this, {m_scanButton});
    });
}
