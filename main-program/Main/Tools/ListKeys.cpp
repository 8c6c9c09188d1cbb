/*
 * Adds keyboard handling to an item view through one child object that filters events on both the
 * view and its viewport. The focused row m_row is kept apart from the selection, held within the
 * model's row count, and drawn as a KeyRing widget inside the viewport. placeRing is the one place
 * that shows, hides and positions that ring, and it runs after every model, scroll, resize, focus
 * and key change. handleKey turns keys into row moves or calls to the caller's Actions callbacks,
 * and a key event is consumed only when handleKey returns true.
 */
#include "Main/Tools/ListKeys.h"

#include "ToolCon/AccessibleKit.h"
#include "ToolCon/KeyRing.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

ListKeys* ListKeys::install(QAbstractItemView* view, Actions actions)
{
    if (!view)
        return nullptr;
    // Installing twice keeps a single helper per view and only swaps its callbacks.
    if (ListKeys* existing = of(view)) {
        existing->m_actions = std::move(actions);
        return existing;
    }
    return new ListKeys(view, std::move(actions));
}

ListKeys* ListKeys::of(const QAbstractItemView* view)
{
    // Only a direct child carrying the object name set in the constructor counts.
    return view ? view->findChild<ListKeys*>(QStringLiteral("listKeys"), Qt::FindDirectChildrenOnly) : nullptr;
}

ListKeys::ListKeys(QAbstractItemView* view, Actions actions) : QObject(view), m_view(view), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("listKeys"));
    // StrongFocus lets both Tab and a click give the view the keyboard.
    view->setFocusPolicy(Qt::StrongFocus);
    view->installEventFilter(this);
    // Mouse presses and resizes arrive at the viewport rather than the view, so the viewport is
    // filtered too.
    view->viewport()->installEventFilter(this);
    m_ring = new KeyRing(view->viewport(), 8);
    m_ring->setObjectName(QStringLiteral("listRowRing"));
    // Only the model the view holds at this moment is followed.
    if (QAbstractItemModel* model = view->model()) {
        // The row stays where it was, inside the new count.
        auto settle = [this] { setFocusedRow(m_row < 0 ? -1 : qMin(m_row, rowCount() - 1)); };
        connect(model, &QAbstractItemModel::modelReset, this, settle);
        connect(model, &QAbstractItemModel::rowsRemoved, this, settle);
        connect(model, &QAbstractItemModel::rowsInserted, this, [this] { placeRing(); });
        connect(model, &QAbstractItemModel::layoutChanged, this, [this] { placeRing(); });
    }
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeRing(); });
    // A screen reader hears a tick change as the cell's checked state.
    AccessibleKit::followTicks(view);
}

QWidget* ListKeys::ring() const
{
    return m_ring;
}

int ListKeys::rowCount() const
{
    return m_view && m_view->model() ? m_view->model()->rowCount(m_view->rootIndex()) : 0;
}

QRect ListKeys::rowRect(int row) const
{
    if (m_actions.ringRect)
        return m_actions.ringRect(row);
    // By default the ring spans the whole viewport width at the cell's height, even when column 0
    // is narrower.
    const QRect cell = m_view->visualRect(m_view->model()->index(row, 0, m_view->rootIndex()));
    return QRect(0, cell.top(), m_view->viewport()->width(), cell.height());
}

void ListKeys::setFocusedRow(int row)
{
    if (!m_view)
        return;
    const int count = rowCount();
    // Clamping to -1 lets a caller clear the focus; for example, row 12 in a 10-row list becomes
    // 9.
    m_row = count == 0 ? -1 : qBound(-1, row, count - 1);
    if (m_row >= 0) {
        const QModelIndex index = m_view->model()->index(m_row, 0, m_view->rootIndex());
        // The current index tells assistive technology which row is focused.
        if (m_view->selectionModel())
            m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        m_view->scrollTo(index);
    }
    placeRing();
}

void ListKeys::placeRing()
{
    if (!m_view || !m_ring)
        return;
    // m_row can outlive removed rows when placeRing runs from a signal other than a reset or a
    // removal, so it is pulled back within the count here.
    if (m_row >= rowCount())
        m_row = rowCount() - 1;
    // The ring stays hidden without a row, without the keyboard focus, or while the focus was not
    // given by keys.
    if (m_row < 0 || !m_view->hasFocus() || !m_ringWanted) {
        m_ring->hide();
        return;
    }
    m_ring->setGeometry(rowRect(m_row));
    m_ring->show();
    m_ring->raise();
    m_ring->update();
}

bool ListKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_view)
        return false;
    if (watched == m_view) {
        switch (event->type()) {
        case QEvent::KeyPress:
            // Any key press brings the ring back, even after the program placed the focus.
            m_ringWanted = true;
            return handleKey(static_cast<QKeyEvent*>(event));
        case QEvent::FocusIn:
            // Focus given by program code hides the ring unless KeyRing reports that the user is
            // working by keys.
            m_ringWanted = static_cast<QFocusEvent*>(event)->reason() != Qt::OtherFocusReason
                           || KeyRing::workingByKeys();
            // Coming in by keys with no row yet: the first row, shown.
            if (m_row < 0 && rowCount() > 0)
                setFocusedRow(0);
            else
                placeRing();
            break;
        case QEvent::FocusOut:
            placeRing();
            break;
        default:
            break;
        }
        // Focus events always go on to the view as well.
        return false;
    }
    if (watched == m_view->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const QModelIndex index = m_view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            if (index.isValid()) {
                // A click sets the row directly, so nothing scrolls and the current index is not
                // moved here; the view still handles the click itself, because false is returned.
                m_row = index.row();
                placeRing();
            }
        } else if (event->type() == QEvent::Resize) {
            placeRing();
        }
    }
    return false;
}

bool ListKeys::handleKey(QKeyEvent* key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const int count = rowCount();
    // The menu key and Shift+F10 are the only modified keys accepted.
    const bool menuKey = key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && mods == Qt::ShiftModifier);
    if (mods != Qt::NoModifier && !menuKey)
        return false;
    // A page is the number of rows that fit in the viewport, measured by the focused row's height
    // (row 0 when none is focused): a 300 px viewport with 30 px rows gives 10. Both divisions are
    // guarded against zero.
    const int page = qMax(1, m_view->viewport()->height() / qMax(1, rowRect(qMax(0, m_row)).height()));
    int target = m_row;
    switch (key->key()) {
    case Qt::Key_Up:
        // Up with no focused row starts at the first row instead of -1.
        target = m_row < 0 ? 0 : m_row - 1;
        break;
    case Qt::Key_Down:
        target = m_row + 1;
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = count - 1;
        break;
    case Qt::Key_PageUp:
        target = m_row - page;
        break;
    case Qt::Key_PageDown:
        target = m_row + page;
        break;
    case Qt::Key_Space:
        if (m_row >= 0 && m_row < count && m_actions.toggle && !key->isAutoRepeat())
            m_actions.toggle(m_row);
        // Space is consumed when a row is focused or the list is empty; on a non-empty list with
        // no focused row it passes on to the view.
        return m_row >= 0 || count == 0;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_row < 0 || m_row >= count || !m_actions.activate)
            return false;  // the window's own Return (a default button) goes on
        // A held Return or Enter acts once, yet every repeat is still consumed.
        if (!key->isAutoRepeat())
            m_actions.activate(m_row);
        return true;
    default:
        if (menuKey && m_row >= 0 && m_row < count && m_actions.contextMenu) {
            m_actions.contextMenu(m_row, rowRect(m_row));
            return true;
        }
        return false;
    }
    // Movement keys on an empty list are consumed but move nothing.
    if (count == 0)
        return true;
    // For example, Down on the last row gives count, which clamps back to count-1, so the focus
    // stays put.
    setFocusedRow(qBound(0, target, count - 1));
    return true;
}
