/*
 * Table model, view and two cell delegates that show browser rows and their categories. The model
 * keeps BrowerObj rows and column ids. Its data() answers tick state, screen-reader text and
 * tooltips from each node's isSelect, outcome and failReason. BroTableView paints its own rounded
 * row bars and focus ring, and turns arrow, Space and Enter keys into rowChosen and tickRequested
 * signals instead of using Qt selection. Before drawing a cell, each delegate passes itself, its
 * column id and the row to its willDisplay callback, so the fields it draws from can be set for
 * that row.
 */
#include "inter/BrowserListWidgets.h"

#include "Comm/FontCache.h"
#include "Comm/GetColor.h"
#include "ProgressView/RFOverlayScroller.h"
#include "platform/ImageStore.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

BrowserListModel::BrowserListModel(QStringList columnIds, QObject* parent)
    : QAbstractTableModel(parent), m_columnIds(std::move(columnIds))
{
}

void BrowserListModel::setRows(BrowerObjList rows)
{
    // The reset brackets the swap so attached views drop their indexes into the old list rather
    // than asking for rows that may no longer exist.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void BrowserListModel::reloadData()
{
    // Only cell contents change, so one dataChanged covers every cell, for example (0,0) to (2,3)
    // for 3 rows and 4 columns. An empty list is skipped because index(-1, …) is invalid.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, int(m_columnIds.size()) - 1));
}

bool BrowserListModel::noProfile(const BrowerObj& browser)
{
    // A browser counts as having no profile when any one of its categories ended as NoProfile.
    for (const BrowerObjPtr& category : browser.chrArr)
        if (category->outcome == BrowerObj::Outcome::NoProfile)
            return true;
    return false;
}

QVariant BrowserListModel::data(const QModelIndex& index, int role) const
{
    const BrowerObjPtr node = nodeAt(index.row());
    if (!node)
        return {};
    // What a screen reader hears of a cell: the tick's state, and the text
    // the page draws in it (the row's name on its tick).
    const QString id = columnId(index.column());
    // Only columns whose id ends in "Select" carry a tick. isSelect 1 is checked, 2 is partial and
    // any other value is unchecked.
    if (role == Qt::CheckStateRole && id.endsWith(QLatin1String("Select")))
        return node->isSelect == 1 ? Qt::Checked : node->isSelect == 2 ? Qt::PartiallyChecked : Qt::Unchecked;
    if (role == Qt::AccessibleTextRole) {
        // ".app" becomes a space and is trimmed off, so "Safari.app" is read as "Safari".
        const QString name = node->isBrowser() ? QString(node->name).replace(QStringLiteral(".app"), QStringLiteral(" ")).trimmed()
                                               : node->name;
        // In a size column the reader hears "Name: size", or just the name while the size text is
        // blank.
        if (id.endsWith(QLatin1String("Size")))
            return node->size.trimmed().isEmpty() ? name : QStringLiteral("%1: %2").arg(name, node->size);
        if (node->isBrowser() && noProfile(*node))
            return QStringLiteral("%1, no profile").arg(name);
        return name;
    }
    if (role != Qt::ToolTipRole)
        return {};
    // Reasons name paths and browsers: shown as plain text, never markup.
    const auto plain = [](const QString& text) {
        // Escaping shows characters such as < in a path as they are, and pre-wrap keeps the
        // reason's line breaks in the rich-text tooltip.
        return QVariant(QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(text.toHtmlEscaped()));
    };
    if (node->isBrowser()) {
        // A browser with no categories shows its own reason. Otherwise it shows the first
        // NoProfile category's reason, or no tip at all.
        if (node->chrArr.isEmpty() && !node->failReason.isEmpty())
            return plain(node->failReason);
        for (const BrowerObjPtr& category : node->chrArr)
            if (category->outcome == BrowerObj::Outcome::NoProfile)
                return plain(category->failReason);
        return {};
    }
    // A category shows its reason only when it was neither measured nor cleaned and a reason
    // exists.
    if (node->outcome == BrowerObj::Outcome::Measured || node->outcome == BrowerObj::Outcome::Cleaned
        || node->failReason.isEmpty())
        return {};
    return plain(node->failReason);
}

Qt::ItemFlags BrowserListModel::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // The checkable flag is added to tick columns only, so the CheckStateRole answer applies
    // there.
    return columnId(index.column()).endsWith(QLatin1String("Select")) ? flags | Qt::ItemIsUserCheckable : flags;
}

BroTableView::BroTableView(QWidget* parent) : QTableView(parent)
{
    setShowGrid(false);
    verticalHeader()->hide();
    horizontalHeader()->hide();
    // The highlight is m_rowNum drawn in paintEvent, not Qt's selection, so selection and editing
    // are both turned off.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Reached by Tab; the keys are our own (keyPressEvent).
    setFocusPolicy(Qt::StrongFocus);
    setTabKeyNavigation(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A transparent view and viewport let the bars painted in paintEvent show without a background
    // covering them.
    setStyleSheet(QStringLiteral("QTableView { background: transparent; border: none; }"));
    viewport()->setAutoFillBackground(false);
    RFOverlayScroller::overlay(this);
}

QColor BroTableView::rowColor(bool highlighted)
{
    // The highlighted row is white at 10% opacity; every other row is an opaque dark fill.
    return highlighted ? getColor(255, 255, 255, 0.1f) : getColor(50, 50, 61, 1);
}

void BroTableView::paintEvent(QPaintEvent* event)
{
    if (model()) {
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        // Bars are filled before the base paint so cell contents land on top. The loop stops at
        // the first row whose top lies below the viewport.
        for (int row = 0; row < model()->rowCount(); ++row) {
            const int y = rowViewportPosition(row);
            if (y > viewport()->height())
                break;
            QPainterPath bar;
            bar.addRoundedRect(QRectF(0, y, viewport()->width(), rowHeight(row)), 8, 8);
            painter.fillPath(bar, rowColor(row == m_rowNum));
        }
        // The ring appears only while the view has focus. focusRow falls back to row 0 when
        // nothing is highlighted.
        const int focused = focusRow();
        if (hasFocus() && focused >= 0) {
            QPainterPath ring;
            ring.addRoundedRect(QRectF(1, rowViewportPosition(focused) + 1, viewport()->width() - 2,
                                       rowHeight(focused) - 2), 8, 8);
            painter.setPen(QPen(getColor(120, 170, 255, 1), 2));
            painter.drawPath(ring);
        }
    }
    QTableView::paintEvent(event);
}

int BroTableView::focusRow() const
{
    const int rows = model() ? model()->rowCount() : 0;
    if (rows == 0)
        return -1;
    // An out-of-range m_rowNum, such as -1 for no highlight, gives row 0, so the keyboard always
    // has a row. The result is -1 only for an empty table.
    return m_rowNum >= 0 && m_rowNum < rows ? m_rowNum : 0;
}

void BroTableView::keyPressEvent(QKeyEvent* event)
{
    const int rows = model() ? model()->rowCount() : 0;
    const int at = focusRow();
    // An empty table, or any modifier other than keypad (Shift+Down, for example), goes to the
    // base class unchanged.
    if (rows == 0 || event->modifiers() & ~Qt::KeypadModifier) {
        QTableView::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // From no highlighted row, Down goes to the first.
        int next = event->key() == Qt::Key_Up ? at - 1 : (m_rowNum < 0 ? 0 : at + 1);
        next = std::clamp(next, 0, rows - 1);
        // The view does not set m_rowNum here. Whatever receives rowChosen decides the highlight,
        // and the update then repaints it.
        emit rowChosen(next);
        scrollTo(model()->index(next, 0));
        tellFocusedRow(next);
        viewport()->update();
        break;
    }
    case Qt::Key_Space:
        // Space only asks for the focused row's tick; changing it is left to the receiver.
        emit tickRequested(at);
        viewport()->update();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit rowChosen(at);
        viewport()->update();
        break;
    default:
        QTableView::keyPressEvent(event);
        return;
    }
    // Only handled keys are accepted; the default case returned early so the base class could
    // handle them.
    event->accept();
}

void BroTableView::tellFocusedRow(int row)
{
    // The current index is how a screen reader learns the keyboard's row:
    // its tick cell, named by the row.
    if (selectionModel() && row >= 0 && model() && row < model()->rowCount())
        selectionModel()->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::NoUpdate);
}

void BroTableView::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    // On tabbing in, the reader is told the same row the ring is drawn on.
    tellFocusedRow(focusRow());
    viewport()->update();
}

void BroTableView::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}

BrowerButtonCell::BrowerButtonCell(BroTableView* table, QString columnId, WillDisplayButtonCell willDisplay)
    : QStyledItemDelegate(table), m_table(table), m_columnId(std::move(columnId)), m_willDisplay(std::move(willDisplay))
{
}

void BrowerButtonCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // paint is const, but the callback configures this delegate for the row before it draws.
    auto* self = const_cast<BrowerButtonCell*>(this);
    if (m_willDisplay)
        m_willDisplay(self, m_columnId, index.row());
    const QSize size = platform::imageSize(m_imageName);
    // When the image name has no image, the cell stays empty.
    if (size.isEmpty())
        return;
    // The image is centred in the cell and shifted 1 px right and down. A 16×16 image in a cell
    // centred at (100,20) lands at (93,13).
    const QRect r(option.rect.center().x() - size.width() / 2 + 1, option.rect.center().y() - size.height() / 2 + 1,
                  size.width(), size.height());
    // Asking at the device's pixel ratio keeps the image sharp on high-density screens.
    painter->drawPixmap(r, platform::imageNamed(m_imageName, size, painter->device()->devicePixelRatioF()));
}

bool BrowerButtonCell::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem&,
                                   const QModelIndex& index)
{
    // Presses and double-clicks are consumed so the view does not act on them, and other events
    // pass through. Only a left-button release triggers the action.
    if (event->type() != QEvent::MouseButtonRelease)
        return event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return false;
    // The row is recorded before the action runs, so the action can learn which row was clicked.
    m_table->setClickedRow(index.row());
    if (m_action)
        m_action(m_table);
    return true;
}

BrowerImageAndTextCell::BrowerImageAndTextCell(QObject* parent, QString columnId, WillDisplayTextCell willDisplay)
    : QStyledItemDelegate(parent), m_columnId(std::move(columnId)), m_willDisplay(std::move(willDisplay))
{
}

void BrowerImageAndTextCell::setTitle(const QString& title, float width, bool isSize, bool isSmal)
{
    // Setting a title clears the note, so a row's note must be set after its title.
    m_note.clear();
    m_title = title;
    m_subWidth = width;
    m_isSize = isSize;
    m_isSmal = isSmal;
}

QSizeF BrowerImageAndTextCell::imageSize() const
{
    if (m_image.isNull())
        return {};
    // The widest of the icon's own sizes is taken.
    QSize largest;
    for (const QSize& size : m_image.availableSizes())
        if (size.width() > largest.width())
            largest = size;
    // A scalable theme icon has no sizes of its own: it is as large as asked.
    return largest.isEmpty() ? QSizeF(m_image.actualSize(QSize(256, 256))) : QSizeF(largest);
}

QRectF BrowerImageAndTextCell::titleRect(const QRectF& frame) const
{
    // The title starts 10 px in when there is no image or the image is under 25 px wide, and 48 px
    // in otherwise, to clear the image.
    const qreal inset = m_image.isNull() || imageSize().width() < 25 ? 10 : 48;
    const qreal x = frame.x() + inset;
    // In 40-px-high cells the title sits 10 px down; in any other height it sits 13 px down.
    const qreal y = frame.y() + (qFuzzyCompare(frame.height(), 40.0) ? 10 : 13);
    return QRectF(x, y, m_subWidth, 18);
}

QRectF BrowerImageAndTextCell::iconRect(const QRectF& frame) const
{
    const qreal h = m_iconSize.height();
    // A flipped view: y grows downwards.
    const qreal y = frame.y() - h + std::ceil((frame.height() + h) / 2);
    return QRectF(frame.x() + 9, y, m_iconSize.width(), h);
}

QRectF BrowerImageAndTextCell::imageRect(const QRectF& frame) const
{
    if (m_image.isNull())
        return {};
    const QSizeF own = imageSize();
    // The image sits 3 px from the left edge, centred vertically at its own size.
    return QRectF(frame.x() + 3, frame.y() + std::ceil((frame.height() - own.height()) / 2), own.width(), own.height());
}

QRectF BrowerImageAndTextCell::editingRect(const QRectF& frame) const
{
    const qreal cut = m_image.isNull() ? 0 : imageSize().width() + 3;
    // The editor starts past the image and its 3 px gap. The cut is capped at the frame width so
    // the rectangle never turns inside out.
    return frame.adjusted(qMin(cut, frame.width()), 0, 0, 0);
}

QSize BrowerImageAndTextCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QSize text = QStyledItemDelegate::sizeHint(option, index);
    // The text's hint is widened by 3 px plus the image width, rounded up.
    return text + QSize(3 + (m_image.isNull() ? 0 : int(std::ceil(imageSize().width()))), 0);
}

void BrowerImageAndTextCell::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                  const QModelIndex&) const
{
    if (editor)
        editor->setGeometry(editingRect(option.rect).toRect());
}

void BrowerImageAndTextCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    auto* self = const_cast<BrowerImageAndTextCell*>(this);
    if (m_willDisplay)
        m_willDisplay(self, m_columnId, index.row());
    const QRectF frame = option.rect;
    painter->save();
    if (!m_title.isEmpty()) {
        QColor color(Qt::white);
        // Small titles are drawn in 60% white and aligned right; others are opaque white and
        // aligned left.
        color.setAlphaF(m_isSmal ? 0.6f : 1.0f);
        painter->setPen(color);
        const QFont font = FontCache::lightFont(14);
        painter->setFont(font);
        QRectF rect = titleRect(frame);
        // With a note the title moves up to make room for it below.
        if (!m_note.isEmpty())
            rect.translate(0, -7);
        // The title is cut with an ellipsis to fit m_subWidth.
        const QString text = QFontMetrics(font).elidedText(m_title, Qt::ElideRight, int(rect.width()));
        painter->drawText(rect, (m_isSmal ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, text);
        if (!m_note.isEmpty()) {
            color.setAlphaF(0.6f);
            painter->setPen(color);
            const QFont small = FontCache::lightFont(12);
            painter->setFont(small);
            // The note takes a 15-px line starting 1 px below the raised title.
            const QRectF below(rect.x(), rect.bottom() + 1, rect.width(), 15);
            painter->drawText(below, Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetrics(small).elidedText(m_note, Qt::ElideRight, int(below.width())));
        }
    }
    if (!m_image.isNull())
        m_image.paint(painter, iconRect(frame).toRect());
    // Restoring the painter keeps this cell's pen and font from reaching later cells.
    painter->restore();
}
