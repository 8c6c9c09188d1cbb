/*
 * Keeps Tab, the arrow keys, Return and Escape inside a panel's root widget, and draws a KeyRing
 * around the focused control. Each trap filters events for the whole application and is listed in
 * a static registry, so traps can defer to one another: an inner trap on view, or another trap
 * that holds the focus, takes the keys instead. install returns a root's existing trap, found by
 * object name, so repeated calls share one trap. Tab order comes from walking the window's focus
 * chain and keeping the root's usable descendants.
 */
#include "PopWindow/FocusTrap.h"

#include "PopWindow/PanelController.h"
#include "ToolCon/FourStateImageButton.h"
#include "ToolCon/KeyRing.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>

namespace {

bool isTabStop(const QWidget* w)
{
    // A widget with a focus proxy is skipped, so only widgets that take focus themselves count.
    // The TabFocus bit and some on-screen area are both required.
    return w->isVisible() && w->isEnabled() && !w->focusProxy() && (w->focusPolicy() & Qt::TabFocus)
        && !w->visibleRegion().isEmpty();
}

QList<FocusTrap*>& traps()
{
    // Holds every live trap: the constructor adds itself and the destructor removes itself.
    static QList<FocusTrap*> all;
    return all;
}

// A list that shows no focus of its own asks for the ring by its
// "focusRing" property.
bool drawsOwnRing(const QWidget* w)
{
    // The property turns the trap's ring on for a widget that would otherwise draw its own.
    if (w->property("focusRing").toBool())
        return false;
    return qobject_cast<const FourStateImageButton*>(w) || qobject_cast<const QAbstractItemView*>(w);
}

}  // namespace

FocusTrap::FocusTrap(QWidget* root) : QObject(root), m_root(root)
{
    setObjectName(QStringLiteral("focusTrap"));
    traps() << this;
    // Installed on the application, not the root, so it sees key presses aimed at any widget,
    // including focus that slipped outside the panel.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // The ring is hidden as soon as focus goes nowhere or leaves the root.
        if (m_ring && (!now || !m_root->isAncestorOf(now)))
            m_ring->hide();
    });
}

FocusTrap::~FocusTrap()
{
    traps().removeAll(this);
}

FocusTrap* FocusTrap::install(QWidget* root)
{
    if (!root)
        return nullptr;
    if (auto* trap = root->findChild<FocusTrap*>(QStringLiteral("focusTrap"), Qt::FindDirectChildrenOnly))
        return trap;
    return new FocusTrap(root);
}

bool FocusTrap::onView() const
{
    return m_root && m_root->isVisible() && !m_root->visibleRegion().isEmpty();
}

QList<QWidget*> FocusTrap::stops() const
{
    QList<QWidget*> result;
    if (!m_root)
        return result;
    // The window's chain holds the panel's controls in Tab order.
    QWidget* start = m_root->window();
    QWidget* w = start;
    do {
        // The ring is a child of the root and is excluded explicitly.
        if (w != m_root && m_root->isAncestorOf(w) && w != m_ring && isTabStop(w))
            result << w;
        w = w->nextInFocusChain();
    } while (w && w != start);
    return result;
}

bool FocusTrap::eventFilter(QObject* watched, QEvent* event)
{
    // m_forwarding keeps the Escape copy that handleKey sends to the root from being handled a
    // second time.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && !m_forwarding && onView())
        return handleKey(static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::FocusIn && watched->isWidgetType() && m_root
        && m_root->isAncestorOf(static_cast<QWidget*>(watched)))
        placeRing(static_cast<QWidget*>(watched), static_cast<QFocusEvent*>(event)->reason());
    // Always returns false: the trap only reacts and never consumes FocusIn.
    return false;
}

bool FocusTrap::innerTrapOnView() const
{
    for (FocusTrap* other : traps())
        if (other != this && other->m_root && m_root->isAncestorOf(other->m_root) && other->onView())
            return true;
    return false;
}

bool FocusTrap::handleKey(QKeyEvent* key)
{
    if (innerTrapOnView())
        return false;
    QWidget* focus = QApplication::focusWidget();
    const bool inside = focus && (focus == m_root || m_root->isAncestorOf(focus));
    // The screen underneath shares the panel's window; another window (a
    // dialog over the panel) keeps its own keys.
    const bool sameWindow = focus ? focus->window() == m_root->window() : m_root->isActiveWindow();
    if (!inside && !sameWindow)
        return false;
    if (!inside && focus) {
        // Focus in another presented panel is that panel's to move.
        for (FocusTrap* other : traps())
            if (other != this && other->m_root && other->m_root->isAncestorOf(focus) && other->onView())
                return false;
    }
    // Shift and keypad are masked out, so Shift+Tab reaches the switch; Ctrl or Alt leaves the key
    // to others.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods != Qt::NoModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_Tab:
        moveFocus(!(key->modifiers() & Qt::ShiftModifier));
        return true;
    case Qt::Key_Backtab:
        moveFocus(false);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Left:
        // Arrows act only when focus is inside; a false result lets the key go on.
        return inside && moveAmongSiblings(focus, false);
    case Qt::Key_Down:
    case Qt::Key_Right:
        return inside && moveAmongSiblings(focus, true);
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        auto* button = qobject_cast<QAbstractButton*>(focus);
        // Checkable buttons and auto-repeat are left to Qt's own handling.
        if (!inside || !button || button->isCheckable() || key->isAutoRepeat())
            return false;
        if (auto* picture = qobject_cast<FourStateImageButton*>(button)) {
            // In a dialog, the dialog presses the focused picture button
            // itself; elsewhere in the window Return presses it as Space does.
            for (QWidget* w = picture; w; w = w->parentWidget())
                if (qobject_cast<PanelController*>(w))
                    return false;
            // A picture button that is off swallows Return without clicking.
            if (!picture->buttonEnabled() || !picture->isEnabled())
                return true;
        }
        button->click();
        return true;
    }
    default:
        break;
    }
    // Reached only for keys the switch did not take.
    if (!inside && key->key() == Qt::Key_Escape) {
        // Focus that slipped out to the screen underneath still lets Escape
        // close the panel.
        QKeyEvent copy(key->type(), key->key(), key->modifiers());
        m_forwarding = true;
        QApplication::sendEvent(m_root.data(), &copy);
        m_forwarding = false;
        return true;
    }
    return false;
}

void FocusTrap::moveFocus(bool forward)
{
    const QList<QWidget*> list = stops();
    // With no stops, the root itself takes focus so it does not stay outside.
    if (list.isEmpty()) {
        m_root->setFocus(Qt::OtherFocusReason);
        return;
    }
    const qsizetype at = list.indexOf(QApplication::focusWidget());
    qsizetype next;
    // Example with three stops: focus at 0 going back gives (0 + 2) % 3 = 2, the last stop; focus
    // not in the list starts at the first or last stop.
    if (at < 0)
        next = forward ? 0 : list.size() - 1;
    else
        next = (at + (forward ? 1 : list.size() - 1)) % list.size();
    list[next]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

bool FocusTrap::moveAmongSiblings(QWidget* focus, bool forward)
{
    if (!qobject_cast<QAbstractButton*>(focus))
        return false;
    QList<QWidget*> row;
    // A row is made of tab stops that share the focused button's parent and exact class.
    for (QWidget* w : stops())
        if (w->parentWidget() == focus->parentWidget() && w->metaObject() == focus->metaObject())
            row << w;
    const qsizetype at = row.indexOf(focus);
    // Fewer than two, or focus not in the row: false, so the key goes on.
    if (row.size() < 2 || at < 0)
        return false;
    const qsizetype next = forward ? at + 1 : at - 1;
    if (next >= 0 && next < row.size())
        row[next]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // At either end nothing moves, yet true is returned, so the arrow never escapes the row.
    return true;
}

void FocusTrap::placeRing(QWidget* focus, Qt::FocusReason reason)
{
    // A page that only holds the keyboard for a moment is no control to ring.
    if (!KeyRing::shownFor(reason) || reason == Qt::ActiveWindowFocusReason || focus->focusPolicy() == Qt::NoFocus
        || drawsOwnRing(focus) || focus == m_root || innerTrapOnView()) {
        if (m_ring)
            m_ring->hide();
        return;
    }
    // Created on first need as a child of the root, which keeps it inside the panel and deletes it
    // with the panel.
    if (!m_ring)
        m_ring = new KeyRing(m_root);
    const QRect area(focus->mapTo(m_root.data(), QPoint(0, 0)), focus->size());
    // The rectangle is mapped into root coordinates and grown by 2 pixels on each side; raise
    // keeps it above sibling controls.
    m_ring->setGeometry(area.adjusted(-2, -2, 2, 2));
    m_ring->show();
    m_ring->raise();
}
