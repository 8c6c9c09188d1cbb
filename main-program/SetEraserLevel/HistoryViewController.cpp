/*
 * Shows the stored erasure history as a tree. Each run, keyed by its time text, is a top row whose
 * children are its items, with their algorithm and result, and the chosen run's third cell paints
 * export and delete icons. getEraserHistory reads every run, sorts the keys, rebuilds the model
 * and resets the remembered run, keyClickStr, to the newest; each delete goes to the store and
 * then reloads. Two unpainted IconKey buttons over the icons give the keyboard the mouse's
 * actions, and placeIconKeys must re-place them after anything that moves rows.
 */
#include "SetEraserLevel/HistoryViewController.h"

#include "Comm/FontCache.h"
#include "SetEraserLevel/ExportViewController.h"
#include "SetEraserLevel/HistoryExportPanel.h"
#include "SetEraserLevel/HistoryPage.h"
#include "SetEraserLevel/PanelButtons.h"
#include "SetEraserLevel/SidePanelSlot.h"
#include "Main/Tools/CustemOutlineView.h"
#include "Main/Tools/CustomHeaderCell.h"
#include "Main/Tools/EUCustomOutlineView.h"
#include "PopWindow/PanelController.h"
#include "ToolCon/TextImageButton.h"
#include "platform/InvokingUser.h"
#include "platform/Log.h"
#include "ui_HistoryViewController.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QDir>
#include <QScrollBar>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QStandardItemModel>

#include <algorithm>

namespace {

// A Tab stop over an icon the cell paints: it draws nothing itself (the
// panel's focus ring shows it) and leaves the mouse to the cell.
class IconKey : public QAbstractButton
{
public:
    IconKey(const QString& name, QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(name);
        setAccessibleName(name);
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Stays hidden until placeIconKeys finds the shown run's cell in the viewport.
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {}
};

}  // namespace

// A null store means the shared DoDataBase::returnDoDataBase(); m_stateCell is kept as a member
// because the run it shows icons for is what placeIconKeys follows.
HistoryViewController::HistoryViewController(QWidget* parent, DoDataBase* store)
    : QWidget(parent),
      ui(std::make_unique<Ui::HistoryViewController>()),
      m_store(store ? store : &DoDataBase::returnDoDataBase()),
      m_model(new QStandardItemModel(this)),
      m_stateCell(new HistoryDeleteTextFieldCell(this))
{
    ui->setupUi(this);
    ui->haveTitleLabel->setFont(FontCache::regularFont(FontCache::kScreenTitleSize));
    // Heard by its title even while the title is hidden with the empty list.
    setAccessibleName(ui->haveTitleLabel->text());
    // The panel covers the tool's view: it paints its own dark background.
    setAttribute(Qt::WA_StyledBackground);
    PanelButtons::setUp(ui->emptyAllButton, QStringLiteral("Empty All"));
    PanelButtons::setUp(ui->closeButton, QStringLiteral("Close"));
    // The empty-list view has its own Close button; both lead to closeButtonAction.
    PanelButtons::setUp(ui->noCloseButton, QStringLiteral("Close"));
    connect(ui->emptyAllButton, &QAbstractButton::clicked, this, &HistoryViewController::emptyAllButtonAction);
    connect(ui->closeButton, &QAbstractButton::clicked, this, &HistoryViewController::closeButtonAction);
    connect(ui->noCloseButton, &QAbstractButton::clicked, this, &HistoryViewController::closeButtonAction);

    EUCustomOutlineView* view = ui->historyOutlineView;
    auto* header = new CustomHeaderCell(view);
    view->setHeader(header);
    header->setFixedHeight(CustemOutlineView::kHeaderHeight);
    // The titles start where the cells' texts do.
    header->setTitleInset(8);
    view->setModel(m_model);
    // One text cell draws the time or item and the algorithm columns; column 2, the result, is
    // drawn by the state cell, which also paints the icons.
    auto* textCell = new HistoryTextFieldCell(this);
    view->setItemDelegateForColumn(0, textCell);
    view->setItemDelegateForColumn(1, textCell);
    view->setItemDelegateForColumn(2, m_stateCell);
    m_stateCell->setCellDelegate(this);
    // The filter sees viewport events before the tree does, so a press on an icon can be taken
    // before the row is selected, and a viewport resize re-places the keys.
    view->viewport()->installEventFilter(this);
    connect(view, &QTreeView::pressed, this, &HistoryViewController::rowClicked);
    // The list shows where the keyboard is, and the arrow keys choose a run
    // as a click does.
    view->setProperty("focusRing", true);
    // Current-index moves made while the list lacks focus, such as a reload's setCurrentIndex, are
    // not taken as clicks.
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (ui->historyOutlineView->hasFocus() && current.isValid())
            rowClicked(current);
    });

    m_exportKey = new IconKey(QStringLiteral("Export"), view->viewport());
    m_deleteKey = new IconKey(QStringLiteral("Delete"), view->viewport());
    // The handlers ignore the string passed and read keyClickStr themselves.
    connect(m_exportKey, &QAbstractButton::clicked, this, [this] { clickExportWithDate(keyClickStr); });
    connect(m_deleteKey, &QAbstractButton::clicked, this, [this] { clickDeleteWithDate(keyClickStr); });
    QWidget::setTabOrder(view, m_exportKey);
    QWidget::setTabOrder(m_exportKey, m_deleteKey);
    QWidget::setTabOrder(m_deleteKey, ui->emptyAllButton);
    // Scrolling, expanding and collapsing move the shown run's cell, so the keys follow it.
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &HistoryViewController::placeIconKeys);
    connect(view, &QTreeView::expanded, this, &HistoryViewController::placeIconKeys);
    connect(view, &QTreeView::collapsed, this, &HistoryViewController::placeIconKeys);
}

HistoryViewController::~HistoryViewController() = default;

// Made without a parent: present puts it in the slot's layout, and only then is the history
// loaded, so the first selection and key placement happen in place.
HistoryViewController* HistoryViewController::presentIn(SidePanelSlot& slot, HistoryVCDelegate* host,
                                                        const QString& typeStr, DoDataBase* store)
{
    auto* vc = new HistoryViewController(nullptr, store);
    vc->setDelegate(host);
    vc->setTypeStr(typeStr);
    slot.present(vc);
    vc->getEraserHistory();
    return vc;
}

EUCustomOutlineView* HistoryViewController::historyOutlineView() const { return ui->historyOutlineView; }
TextImageButton* HistoryViewController::emptyAllButton() const { return ui->emptyAllButton; }
TextImageButton* HistoryViewController::closeButton() const { return ui->closeButton; }
TextImageButton* HistoryViewController::noCloseButton() const { return ui->noCloseButton; }
QWidget* HistoryViewController::haveView() const { return ui->haveView; }
QWidget* HistoryViewController::noView() const { return ui->noView; }

void HistoryViewController::rebuildModel()
{
    // clear() also drops the header labels, so they are set again on every rebuild.
    m_model->clear();
    m_model->setHorizontalHeaderLabels({tr("Erasure Time / Items"), tr("Erasure Algorithm"), tr("Result")});
    for (const QString& key : historyAllArr) {
        // A run with three stored rows becomes one top row with three children; its own algorithm
        // and result cells stay blank.
        QList<QStandardItem*> group{new QStandardItem(key), new QStandardItem, new QStandardItem};
        for (const HistoryRow& row : HistoryDic.value(key))
            group.first()->appendRow(
                {new QStandardItem(row.items), new QStandardItem(row.algorithm), new QStandardItem(row.result)});
        m_model->appendRow(group);
    }
    for (int r = 0; r < m_model->rowCount(); ++r)
        for (int c = 0; c < m_model->columnCount(); ++c)
            if (QStandardItem* item = m_model->item(r, c))
                item->setEditable(false);
    QHeaderView* header = ui->historyOutlineView->header();
    // Column 0 takes whatever width the fixed 200 and 100 of columns 1 and 2 leave; the last
    // section must not also stretch, or the result column would take the slack.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setStretchLastSection(false);
    ui->historyOutlineView->setColumnWidth(1, 200);
    ui->historyOutlineView->setColumnWidth(2, 100);
}

void HistoryViewController::getEraserHistory()
{
    bool readable = false;
    bool damaged = false;
    // Both flags start false and are read only for the empty-list message below.
    HistoryDic = m_store->getAllData(&readable, &damaged);
    historyAllArr = HistoryDic.keys();
    // The key format makes plain text order newest first.
    std::sort(historyAllArr.begin(), historyAllArr.end(), std::greater<QString>());
    rebuildModel();

    // Whatever was remembered may be gone: the newest run is the one the
    // icons act on after every load.
    const bool any = !historyAllArr.isEmpty();
    ui->haveView->setVisible(any);
    ui->noView->setVisible(!any);
    // A history that cannot be read is not an empty one.
    ui->noHistoryLabel->setText(readable  ? QStringLiteral("No erasure history yet.")
                                : damaged ? QStringLiteral("The erasure history cannot be read: its database file is damaged.")
                                          : QStringLiteral("The erasure history cannot be read just now."));
    ui->emptyAllButton->setButtonEnabled(any);
    if (any) {
        // The newest run is opened, made current and given the icons; as the top row it is visible
        // row 0.
        const QModelIndex newest = m_model->index(0, 0);
        ui->historyOutlineView->expand(newest);
        ui->historyOutlineView->setCurrentIndex(newest);
        keyClickStr = historyAllArr.first();
        selectCellIndex = 0;
        m_stateCell->setShowFolderAndDeleteButton(newest);
    } else {
        // With nothing stored, keyClickStr is emptied so export and delete return at once, and no
        // shown run keeps the keys hidden.
        keyClickStr.clear();
        selectCellIndex = -1;
        m_stateCell->setShowFolderAndDeleteButton(QModelIndex());
    }
    ui->historyOutlineView->setSelectCellBackgroundColorWithRow(selectCellIndex);
    placeIconKeys();
}

// Each key is set over its icon in the shown run's result cell, grown by 2 pixels on every side: a
// 16×16 folder frame at (300, 40) gives a 20×20 key at (298, 38). A cell only partly in the
// viewport still counts as shown.
void HistoryViewController::placeIconKeys()
{
    const QModelIndex run = m_stateCell->shownRun();
    const QRect cell = run.isValid() ? ui->historyOutlineView->visualRect(run.siblingAtColumn(2)) : QRect();
    const bool shown = cell.isValid() && ui->historyOutlineView->viewport()->rect().intersects(cell);
    for (QAbstractButton* key : {m_exportKey, m_deleteKey}) {
        const QRect icon = key == m_exportKey ? HistoryDeleteTextFieldCell::folderImageFrame(cell)
                                              : HistoryDeleteTextFieldCell::deleteImageFrame(cell);
        key->setGeometry(icon.adjusted(-2, -2, 2, 2));
        // Focus moves to the list before a focused key is hidden, so the keyboard is not left on a
        // hidden widget.
        if (!shown && key->hasFocus())
            ui->historyOutlineView->setFocus(Qt::OtherFocusReason);
        key->setVisible(shown);
    }
}

// A press on any column counts as one on its row's first cell; selectCellIndex takes the view's
// visibleRow for it, which is what the highlight is given.
void HistoryViewController::rowClicked(const QModelIndex& index)
{
    const QModelIndex first = index.siblingAtColumn(0);
    platform::log(QStringLiteral("-select---%1").arg(first.data().toString()));
    selectCellIndex = ui->historyOutlineView->visibleRow(first);
    ui->historyOutlineView->setSelectCellBackgroundColorWithRow(selectCellIndex);
    const bool isRun = first.isValid() && !first.parent().isValid();
    // Icons show on a run's row only; clicking an item row hides them but
    // keeps the remembered run.
    m_stateCell->setShowFolderAndDeleteButton(isRun ? first : QModelIndex());
    if (isRun)
        keyClickStr = first.data().toString();
    // The viewport is repainted so the state cell draws or drops its icons at once.
    ui->historyOutlineView->viewport()->update();
    placeIconKeys();
}

// Double-clicks are checked too, so a quick second click on an icon is kept from the tree;
// returning true stops the event there, and every other event goes on.
bool HistoryViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->historyOutlineView->viewport() && event->type() == QEvent::Resize)
        placeIconKeys();
    if (watched == ui->historyOutlineView->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QModelIndex index = ui->historyOutlineView->indexAt(pos);
        if (index.isValid() && index.column() == 2 &&
            m_stateCell->hitTestForEvent(pos, ui->historyOutlineView->visualRect(index), index))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// A failed delete is only logged; the reload then shows what is still stored and makes the newest
// run the remembered one again.
void HistoryViewController::clickDeleteWithDate(const QString&)
{
    if (keyClickStr.isEmpty())
        return;
    if (!m_store->deleteDataWithKey(keyClickStr))
        platform::log(QStringLiteral("history: run %1 could not be deleted").arg(keyClickStr));
    getEraserHistory();
}

void HistoryViewController::emptyAllButtonAction()
{
    const bool deleted = m_store->deleteDataWithKeys(HistoryDic.keys());
    getEraserHistory();
    if (!deleted) {
        // What is still listed is what is still stored; the panel stays open.
        platform::log(QStringLiteral("history: the history could not be emptied"));
        return;
    }
    ui->emptyAllButton->setButtonEnabled(false);
    closeButtonAction();
}

void HistoryViewController::closeButtonAction()
{
    if (m_delegate)
        m_delegate->closeHistoryView();
}

void HistoryViewController::clickExportWithDate(const QString&)
{
    getHistorySavePath();
}

// The proposed name is ErasureHistory with the current time's key in parentheses, in the invoking
// user's home or the process's when that is unknown. An empty answer is a cancel; after a write
// the result panel shows either way, with a message only on failure.
void HistoryViewController::getHistorySavePath()
{
    if (keyClickStr.isEmpty())
        return;
    const QString proposed =
        QStringLiteral("ErasureHistory(%1)").arg(DoDataBase::timeKey(QDateTime::currentDateTime()));
    const QString home = platform::invokingUser().home;
    const QString chosen =
        HistoryExportPanel::run(window(), QDir(home.isEmpty() ? QDir::homePath() : home).filePath(proposed));
    if (chosen.isEmpty())
        return;
    QString error;
    auto* done = new ExportViewController;
    if (!writeHTML(chosen, &error))
        done->setMessage(tr("The erasure history could not be exported to %1:\n%2").arg(chosen, error));
    runModalPanel(done, window());
}

// error, when given, gets the reason whether or not the write succeeded; the rows written are
// those of keyClickStr.
bool HistoryViewController::writeHTML(const QString& path, QString* error) const
{
    QString reason;
    const bool written = HistoryPage::write(path, keyClickStr, HistoryDic.value(keyClickStr), &reason);
    if (!written)
        platform::log(QStringLiteral("history: cannot write %1: %2").arg(path, reason));
    if (error)
        *error = reason;
    return written;
}

void HistoryViewController::keyPressEvent(QKeyEvent* event)
{
    // Escape closes as the Close buttons do; other keys go to QWidget.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        closeButtonAction();
        return;
    }
    QWidget::keyPressEvent(event);
}
