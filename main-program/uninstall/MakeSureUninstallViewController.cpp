/*
 * Shows a confirmation panel that lists groups of removal candidates as a two-level tree. Each
 * group is a parent row and each of its records a child row, with tick, name and size columns.
 * Ticks live in m_ticked, a set of pointers to the records held in m_allRelaltedFiles.
 * setAllRelaltedFiles must run first: it seeds the ticks and builds the rows, and then
 * reloadOutline redraws every picture, check state, text and size from that set. Clicks, Space and
 * plan arrivals all end in reloadOutline, and the Uninstall button hands the ticked and kept
 * records to the delegate once no package plan is still pending.
 */
#include "uninstall/MakeSureUninstallViewController.h"

#include "Comm/CommUti.h"
#include "Comm/FontCache.h"
#include "Main/Tools/CustemOutlineView.h"
#include "Main/Tools/CustomTableView.h"
#include "Main/Tools/ImageAndTextCell.h"
#include "ToolCon/AccessibleKit.h"
#include "ToolCon/ButtonSetUp.h"
#include "ToolCon/TextImageButton.h"
#include "platform/ImageStore.h"
#include "uninstall/FocusRing.h"
#include "uninstall/RelatedAppFilesScanner.h"
#include "uninstall/UninstallTableModel.h"
#include "ui_MakeSureUninstallViewController.h"

#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>
#include <QStandardItemModel>

namespace {

// Model column numbers; the delegates, header sizes and siblingAtColumn calls all index by these.
enum Column { CheckBox, Name, Size, ColumnCount };
// The name cells draw their text 14 px down, 17 px high, beside a 24 px icon.
constexpr int kRowHeight = 40;

// How a record reads in the list: where it is, whole, and what goes with it.
QString recordText(const AMAppItem& item)
{
    // Cases are tried in order: a config record with no files, then one with files (both return at
    // once, so neither gets companions or the blocked note), then a package, then a plain path.
    QString text = item.path;
    if (item.kind == AppKind::PackageConfig && item.configFiles.isEmpty())
        return QStringLiteral("dpkg's record of package %1 (it has a removal script, so only a purge ends it)")
            .arg(item.packageName);
    if (item.kind == AppKind::PackageConfig)
        return QStringLiteral("configuration files of package %1: %2")
            .arg(item.packageName, item.configFiles.join(QStringLiteral(", ")));
    if (item.kind == AppKind::Package)
        text = QStringLiteral("package %1 (%2)").arg(item.packageName, item.path);
    // Companions other than the record's own path are appended, e.g. path /usr/bin/foo with
    // companions [/usr/bin/foo, /etc/foo] reads "/usr/bin/foo, with /etc/foo".
    QStringList with = item.companions;
    with.removeAll(item.path);
    if (!with.isEmpty())
        text += QStringLiteral(", with %1").arg(with.join(QStringLiteral(", ")));
    if (item.blocked)
        text += QStringLiteral("  (cannot be removed: %1)").arg(item.failReason);
    return text;
}

// Shown in a size cell while a package plan is still pending.
const QString kWorkingOut = QStringLiteral("…");
const QString kPlanWorkingOut = QStringLiteral("Packages to be removed: being worked out with the package manager…");

// Two rows of one package are one thing: going or staying together.
bool sameThing(const AMAppItem& a, const AMAppItem& b)
{
    // Records of other kinds match only themselves; package rows match on a non-empty name, so two
    // nameless packages stay separate.
    return &a == &b
           || (a.kind == b.kind && (a.kind == AppKind::Package || a.kind == AppKind::PackageConfig)
               && !a.packageName.isEmpty() && a.packageName == b.packageName);
}

// A name that is not ours, as a tool tip that never reads it as markup.
QString plainToolTip(const QString& text)
{
    // Escaping first and wrapping in a paragraph makes Qt render the tip as rich text, so angle
    // brackets in a path show literally; pre-wrap keeps runs of spaces.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(text.toHtmlEscaped());
}

bool hasPlan(const AMAppItem& item)
{
    // Only a finished, non-empty plan replaces the scanned size with planBytes.
    return item.kind == AppKind::Package && !item.planPending && !item.alsoRemoves.isEmpty();
}

}  // namespace

MakeSureUninstallViewController::MakeSureUninstallViewController(QWidget* parent)
    : PanelController(parent), ui(std::make_unique<Ui::MakeSureUninstallViewController>()),
      m_model(new QStandardItemModel(this))
{
    ui->setupUi(this);
    CustemOutlineView* outline = ui->outlineView;
    outline->setModel(m_model);
    outline->setEditTriggers(QAbstractItemView::NoEditTriggers);
    outline->setSelectionMode(QAbstractItemView::NoSelection);
    outline->setFont(FontCache::lightFont(12));
    applyDarkListPalette(outline);
    // The check cell reports clicks back through clickButtonAction.
    auto* check = new CheckButtonCell(outline);
    check->setDelegate(this);
    outline->setItemDelegateForColumn(CheckBox, check);
    AccessibleKit::followTicks(outline);
    for (int column : {Name, Size}) {
        auto* cell = new ImageAndTextCell(outline);
        cell->setColor(Qt::white);
        // A long path keeps its start and its own name; the tool tip has it whole.
        cell->setElideMode(Qt::ElideMiddle);
        outline->setItemDelegateForColumn(column, cell);
    }
    // The tree's indent and arrow go with the names, so every tick box sits
    // inside its own cell and a click on it reaches it.
    outline->setTreePosition(Name);
    // By keys: arrows move, Left and Right close and open a group, Space
    // ticks; the ring shows where the keyboard is.
    outline->setFocusPolicy(Qt::StrongFocus);
    // The filter sees keys before the tree does, so Space, Left and Right get the meanings handled
    // in eventFilter.
    outline->installEventFilter(this);
    m_ring = new FocusRing(outline);
    // A double click opens or closes a group.
    connect(outline, &QTreeView::doubleClicked, this, [outline](const QModelIndex& index) {
        // Expansion is keyed on column 0, so a double click on a name or size cell still toggles
        // its group.
        const QModelIndex first = index.siblingAtColumn(0);
        outline->setExpanded(first, !outline->isExpanded(first));
    });
    setUpTextButton(ui->cancelButton, {"btn_secl_normal", "btn_secl_press", "btn_secl_hover", "btn_secl_disable"},
                    QStringLiteral("Cancel"), 14);
    setUpTextButton(ui->uninstallButton, {"btn_pril_normal", "btn_pril_press", "btn_pril_hover", "btn_pril_disable"},
                    QStringLiteral("Uninstall"), 14);
    // Cancel and Uninstall become the panel's escape and default buttons.
    setCancelButton(ui->cancelButton);
    setDefaultButton(ui->uninstallButton);
    connect(ui->cancelButton, &QAbstractButton::clicked, this, &MakeSureUninstallViewController::clickedCancelBtn);
    connect(ui->uninstallButton, &QAbstractButton::clicked, this, &MakeSureUninstallViewController::clickedDeleteBtn);
}

MakeSureUninstallViewController::~MakeSureUninstallViewController() = default;

QString MakeSureUninstallViewController::planText() const { return ui->planLabel->text(); }
TextImageButton* MakeSureUninstallViewController::uninstallButton() const { return ui->uninstallButton; }
TextImageButton* MakeSureUninstallViewController::cancelButton() const { return ui->cancelButton; }
CustemOutlineView* MakeSureUninstallViewController::outlineView() const { return ui->outlineView; }

// A pending package shows the placeholder; a package with a plan shows the formatted planBytes;
// anything else shows the scanner's size text unchanged.
QString MakeSureUninstallViewController::sizeTextOf(const AMAppItem& item)
{
    if (item.kind == AppKind::Package && item.planPending)
        return kWorkingOut;
    return hasPlan(item) ? CommUti::convertVolSpace(item.planBytes) : item.size;
}

bool MakeSureUninstallViewController::eventFilter(QObject* watched, QEvent* event)
{
    CustemOutlineView* outline = ui->outlineView;
    // Entering the tree with no current row puts the keyboard on the first group's tick cell, so
    // Space has something to tick.
    if (watched == outline && event->type() == QEvent::FocusIn && !outline->currentIndex().isValid()
        && m_model->rowCount() > 0)
        outline->setCurrentIndex(m_model->index(0, CheckBox));
    if (watched == outline && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex current = outline->currentIndex();
        // Space is consumed even with no current row, so the tree never applies its own Space
        // handling.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            if (current.isValid())
                selectRemoveLanguage(current);
            return true;
        }
        if ((key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) && current.isValid()) {
            // On a group: close or open it; on a file: Left goes to its group.
            const QModelIndex first = current.siblingAtColumn(0);
            // A top-level row opens on Right and closes on Left; on a child, Right does nothing
            // but is still consumed.
            if (!first.parent().isValid())
                outline->setExpanded(first, key->key() == Qt::Key_Right);
            else if (key->key() == Qt::Key_Left)
                outline->setCurrentIndex(first.parent());
            m_ring->follow();
            return true;
        }
    }
    return PanelController::eventFilter(watched, event);
}

void MakeSureUninstallViewController::setAllRelaltedFiles(const QList<AMAppGroup>& groups)
{
    // Old pointers in m_ticked may refer to records of a previous list, so the set is emptied
    // before it is seeded from defaultTicked.
    m_allRelaltedFiles = groups;
    m_ticked.clear();
    for (const AMAppGroup& group : groups)
        for (const AMAppItemPtr& item : group)
            if (item->defaultTicked && !item->blocked)
                setTicked(*item, true);
    // clear() drops the header labels as well, so they are set again right after.
    m_model->clear();
    m_model->setHorizontalHeaderLabels({QString(), QStringLiteral("Name"), QStringLiteral("Size")});
    for (const AMAppGroup& group : groups) {
        // Empty groups get no row.
        if (group.isEmpty())
            continue;
        QList<QStandardItem*> row{new QStandardItem, new QStandardItem, new QStandardItem};
        for (const AMAppItemPtr& item : group) {
            QList<QStandardItem*> child{new QStandardItem, new QStandardItem, new QStandardItem};
            // Child rows get only an icon and a height here; their texts, sizes and check states
            // come from reloadOutline.
            child[Name]->setData(UninstallTableModel::iconOf(*item).scaled(24, 24, Qt::KeepAspectRatio,
                                                                           Qt::SmoothTransformation),
                                 Qt::DecorationRole);
            child[Name]->setData(QSize(0, kRowHeight), Qt::SizeHintRole);
            // Children hang under the column-0 item, which is what the tree treats as the parent.
            row[0]->appendRow(child);
        }
        row[Name]->setText(group.first()->name);
        row[Name]->setData(UninstallTableModel::iconOf(*group.first()).scaled(24, 24, Qt::KeepAspectRatio,
                                                                               Qt::SmoothTransformation),
                           Qt::DecorationRole);
        row[Name]->setData(QSize(0, kRowHeight), Qt::SizeHintRole);
        m_model->appendRow(row);
    }
    ui->outlineView->setupHeaderCell();
    ui->outlineView->header()->show();
    ui->outlineView->header()->resizeSection(CheckBox, 60);
    ui->outlineView->header()->resizeSection(Name, 500);
    // Only the first group starts open; the others start closed.
    if (m_model->rowCount() > 0)
        ui->outlineView->expandRecursively(m_model->index(0, 0));
    // reloadOutline puts the ticked plan into the label; fitPlanLine then sizes the panel for the
    // full plan.
    reloadOutline();
    fitPlanLine();
}

bool MakeSureUninstallViewController::planPending() const
{
    // Any pending package counts, ticked or not, since the full plan is needed to size the panel.
    for (const AMAppGroup& group : m_allRelaltedFiles)
        for (const AMAppItemPtr& item : group)
            if (item->kind == AppKind::Package && item->planPending)
                return true;
    return false;
}

void MakeSureUninstallViewController::planArrived()
{
    // A package the plan refuses cannot go: its box empties and stays so.
    for (const AMAppGroup& group : m_allRelaltedFiles)
        for (const AMAppItemPtr& item : group)
            if (item->blocked)
                m_ticked.remove(item.get());
    // Ticks are redrawn and the plan line refit once the new plans are known.
    reloadOutline();
    fitPlanLine();
}

QString MakeSureUninstallViewController::planLine(bool all) const
{
    // Every package the package manager would remove, named before anything
    // goes, and every one it keeps because it is held.
    QStringList packages, held;
    for (const AMAppGroup& group : m_allRelaltedFiles) {
        for (const AMAppItemPtr& item : group) {
            // Held packages are gathered from every blocked package, whatever its tick.
            if (item->kind == AppKind::Package && item->blocked)
                for (const QString& p : std::as_const(item->heldPackages))
                    if (!held.contains(p))
                        held << p;
            // With all=true, every unblocked package counts as ticked; otherwise only ticked ones
            // do.
            if (item->kind != AppKind::Package || item->blocked || !(all || m_ticked.contains(item.get())))
                continue;
            // One pending package in scope makes the whole line the placeholder.
            if (item->planPending)
                return kPlanWorkingOut;
            // Names are merged without repeats, e.g. ticked A removing [a, lib] and B removing [b,
            // lib] gives "a, lib, b".
            for (const QString& p : std::as_const(item->alsoRemoves))
                if (!packages.contains(p))
                    packages << p;
        }
    }
    QStringList lines;
    if (!packages.isEmpty())
        lines << QStringLiteral("Packages to be removed: %1").arg(packages.join(QStringLiteral(", ")));
    if (!held.isEmpty())
        lines << QStringLiteral("Held, so not removed: %1. A held package stays as it is until its hold is "
                                "released (apt-mark unhold).")
                     .arg(held.join(QStringLiteral(", ")));
    // Yields an empty string when nothing is removed and nothing is held.
    return lines.join('\n');
}

void MakeSureUninstallViewController::fitPlanLine()
{
    // The whole plan is read before anything goes: the panel grows to hold it.
    const QString shown = ui->planLabel->text();
    const QString longest = planLine(true);
    ui->planLabel->setText(longest);
    const int planHeight = longest.isEmpty() ? 0 : ui->planLabel->heightForWidth(ui->planLabel->width());
    ui->planLabel->setText(shown);
    // The panel only grows: e.g. a 20 px label needing 50 px gives extra 30, so both buttons move
    // 30 px down and the panel gains 30 px; a shorter need returns here.
    const int extra = planHeight - ui->planLabel->height();
    if (extra <= 0)
        return;
    ui->planLabel->resize(ui->planLabel->width(), planHeight);
    ui->cancelButton->move(ui->cancelButton->x(), ui->cancelButton->y() + extra);
    ui->uninstallButton->move(ui->uninstallButton->x(), ui->uninstallButton->y() + extra);
    resize(width(), height() + extra);
    // Raising the minimum height to the new height keeps the panel from being shrunk back below
    // the plan.
    setMinimumHeight(height());
    // Already open: its panel is laid out again around the taller view, where it stood.
    if (StatusAttachedWindow* panel = superDelegate()) {
        // setPoint lays the attached window out again for its new size; it is then moved so its
        // centre stays where it was.
        const QPoint centre = panel->geometry().center();
        panel->setPoint(panel->point(), panel->side());
        QRect frame = panel->geometry();
        frame.moveCenter(centre);
        panel->move(frame.topLeft());
    }
}

AMAppItemList MakeSureUninstallViewController::selectDeletePath() const
{
    // Records may repeat across groups; the shared-pointer check keeps one copy, in group order.
    AMAppItemList ticked;
    for (const AMAppGroup& group : m_allRelaltedFiles)
        for (const AMAppItemPtr& item : group)
            if (m_ticked.contains(item.get()) && !ticked.contains(item))
                ticked << item;
    return ticked;
}

AMAppItemList MakeSureUninstallViewController::keptRecords() const
{
    // A file the finder did not propose (a name merely alike) is not news.
    AMAppItemList kept;
    for (const AMAppGroup& group : m_allRelaltedFiles)
        for (qsizetype i = 0; i < group.size(); ++i)
            if (!m_ticked.contains(group[i].get()) && (i == 0 || group[i]->defaultTicked) && !kept.contains(group[i]))
                kept << group[i];
    return kept;
}

QString MakeSureUninstallViewController::groupPicture(int group) const
{
    // at() requires a valid group number; callers pass model rows.
    const AMAppGroup& g = m_allRelaltedFiles.at(group);
    int count = 0;
    for (const AMAppItemPtr& item : g)
        count += m_ticked.contains(item.get()) ? 1 : 0;
    // A blocked record counts against "all", so a group containing one never shows checkbox_yes;
    // e.g. 2 of 3 ticked gives checkbox_election.
    if (count == 0)
        return QStringLiteral("checkbox_no");
    return count == g.size() ? QStringLiteral("checkbox_yes") : QStringLiteral("checkbox_election");
}

const AMAppGroup* MakeSureUninstallViewController::groupAt(const QModelIndex& index, int* record) const
{
    const QModelIndex parent = index.parent();
    // For a group row, record comes back as -1; for a child row, it is the child's row.
    const int group = parent.isValid() ? parent.row() : index.row();
    if (group < 0 || group >= m_allRelaltedFiles.size())
        return nullptr;
    *record = parent.isValid() ? index.row() : -1;
    return &m_allRelaltedFiles[group];
}

void MakeSureUninstallViewController::selectRemoveLanguage(const QModelIndex& index)
{
    int record = -1;
    const AMAppGroup* group = groupAt(index, &record);
    if (!group)
        return;
    auto tickable = [](const AMAppItemPtr& item) { return !item->blocked; };
    // A child row flips only its own record (and its same-package twins through setTicked).
    if (record >= 0) {
        const AMAppItemPtr& item = group->at(record);
        setTicked(*item, !m_ticked.contains(item.get()));
    } else {
        // all is true when every tickable record is ticked; blocked records are ignored, e.g. two
        // ticked plus one blocked counts as all, so the click unticks the group.
        bool all = true;
        for (const AMAppItemPtr& item : *group)
            all = all && (m_ticked.contains(item.get()) || !tickable(item));
        for (const AMAppItemPtr& item : *group)
            setTicked(*item, !all);
    }
    reloadOutline();
}

void MakeSureUninstallViewController::setTicked(const AMAppItem& item, bool ticked)
{
    // Every row of the same package follows: the confirmation shows a
    // package that goes as going wherever it is listed.
    for (const AMAppGroup& group : std::as_const(m_allRelaltedFiles))
        for (const AMAppItemPtr& other : group) {
            if (!sameThing(item, *other))
                continue;
            // Ticking skips blocked twins, but unticking removes them regardless.
            if (ticked && !other->blocked)
                m_ticked.insert(other.get());
            else if (!ticked)
                m_ticked.remove(other.get());
        }
    // This also covers a record that is not found in any group, which the loop above would miss.
    if (ticked && !item.blocked)
        m_ticked.insert(&item);
}

void MakeSureUninstallViewController::clickButtonAction(CheckButtonCell* cell, const QModelIndex& index)
{
    (void)cell;
    selectRemoveLanguage(index);
}

void MakeSureUninstallViewController::reloadOutline()
{
    for (int g = 0; g < m_model->rowCount(); ++g) {
        QStandardItem* groupItem = m_model->item(g, CheckBox);
        groupItem->setData(platform::imageNamed(groupPicture(g)), Qt::DecorationRole);
        const AMAppGroup& group = m_allRelaltedFiles.at(g);
        // The pictures draw the ticks; a screen reader hears each as a
        // checked state, with the name of what it ticks.
        const QString picture = groupPicture(g);
        groupItem->setCheckable(true);
        // Screen readers get the same three states the pictures show.
        groupItem->setData(picture == QLatin1String("checkbox_yes")        ? Qt::Checked
                           : picture == QLatin1String("checkbox_election") ? Qt::PartiallyChecked
                                                                           : Qt::Unchecked,
                           Qt::CheckStateRole);
        if (!group.isEmpty())
            groupItem->setData(group.first()->name, Qt::AccessibleTextRole);
        uint64_t bytes = 0;
        bool pending = false;
        // Both bounds are checked, so a model row and its group of differing length never index
        // past either.
        for (int r = 0; r < groupItem->rowCount() && r < group.size(); ++r) {
            const AMAppItem& item = *group[r];
            groupItem->child(r, CheckBox)
                ->setData(platform::imageNamed(m_ticked.contains(&item) ? QStringLiteral("checkbox_yes")
                                                                        : QStringLiteral("checkbox_no")),
                          Qt::DecorationRole);
            // Texts and sizes follow the records: a plan may have come in.
            const QString text = recordText(item);
            groupItem->child(r, CheckBox)->setCheckable(true);
            groupItem->child(r, CheckBox)->setData(m_ticked.contains(&item) ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
            groupItem->child(r, CheckBox)->setData(text, Qt::AccessibleTextRole);
            const QString size = sizeTextOf(item);
            groupItem->child(r, Name)->setText(text);
            groupItem->child(r, Name)->setToolTip(plainToolTip(text));
            groupItem->child(r, Size)->setText(size);
            pending = pending || (item.kind == AppKind::Package && item.planPending);
            // What goes: the group's size counts its ticked rows only.
            if (m_ticked.contains(&item))
                bytes += hasPlan(item) ? item.planBytes : RelatedAppFilesScanner::bytesOf(item.size);
        }
        m_model->item(g, Size)->setText(pending ? kWorkingOut : RelatedAppFilesScanner::sizeText(bytes));
    }
    // The label shows only the ticked plan, while fitPlanLine sized the panel for the whole one.
    ui->planLabel->setText(planLine(false));
    // Nothing goes before the user has seen what the package manager would take.
    ui->uninstallButton->setButtonEnabled(!m_ticked.isEmpty() && !planPending());
    // Every change shows at once, whatever the view made of the model's signals.
    ui->outlineView->viewport()->update();
    m_ring->follow();
}

void MakeSureUninstallViewController::clickedDeleteBtn()
{
    const AMAppItemList ticked = selectDeletePath();
    // The same rule as the button's enabled state is checked again here, so a call made without
    // the button is refused too.
    if (ticked.isEmpty() || planPending())
        return;
    const AMAppItemList kept = keptRecords();
    // The delegate pointer and both lists are read before closePanel, so the call that follows
    // uses values taken beforehand.
    MakeSureUninstallVCDelegate* delegate = m_delegate;
    closePanel();
    if (delegate)
        delegate->uninstallConfirmed(ticked, kept);
}

void MakeSureUninstallViewController::clickedCancelBtn()
{
    closePanel();
}
