/*
 * Decides where keyboard focus goes when a dialog, panel or end page closes, or when a step of a
 * tool's work hides the focused control. A window names its home through a hidden child object
 * that holds a callback. homeOf finds that callback, and canTake checks the widget it returns;
 * canTake also checks openers and candidates. target prefers the opener, then the window's home,
 * then the home of the opener's window, and giveBack activates that window before calling focusOn.
 * holdIn and handOn are used around a step: holdIn parks focus on the tool, and handOn passes it
 * on to a usable candidate inside the tool.
 */
#include "PopWindow/FocusReturn.h"

#include "ToolCon/FourStateImageButton.h"
#include "ToolCon/KeyRing.h"

#include <QApplication>

namespace FocusReturn {

namespace {

// The callback lives as a child of the window, so it is deleted with the window; it is found again
// by its object name, directly under the top-level widget.
class Home : public QObject
{
public:
    Home(QWidget* window, std::function<QWidget*()> home) : QObject(window), find(std::move(home))
    {
        setObjectName(QStringLiteral("focusHome"));
    }
    std::function<QWidget*()> find;
};

// Null gives false. A picture button whose own enable flag is off is refused even when the widget
// itself is enabled.
bool canTake(const QWidget* w)
{
    if (!w || !w->isVisible() || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus)
        return false;
    if (auto* picture = qobject_cast<const FourStateImageButton*>(w); picture && !picture->buttonEnabled())
        return false;
    // A control parked off its page (a slid-out screen) is no place for the keyboard.
    return !w->visibleRegion().isEmpty();
}

QWidget* homeOf(QWidget* window)
{
    if (!window)
        return nullptr;
    // Any widget is first mapped to its top-level window, so passing a child still finds the
    // window's home.
    window = window->window();
    auto* home = window->findChild<Home*>(QStringLiteral("focusHome"), Qt::FindDirectChildrenOnly);
    QWidget* w = home && home->find ? home->find() : nullptr;
    // Null when no home is set, the callback is empty, or the home it returns cannot take focus
    // now.
    return canTake(w) ? w : nullptr;
}

}  // namespace

void setHome(QWidget* window, std::function<QWidget*()> home)
{
    if (!window)
        return;
    // Deleting the earlier child first keeps at most one Home under a window, so findChild always
    // sees the latest callback.
    delete window->findChild<Home*>(QStringLiteral("focusHome"), Qt::FindDirectChildrenOnly);
    new Home(window, std::move(home));
}

QWidget* target(QWidget* opener, QWidget* window)
{
    if (canTake(opener))
        return opener;
    if (QWidget* home = homeOf(window))
        return home;
    // Used when `window` is null or has no usable home; the opener's own window may still name
    // one, even though the opener itself failed canTake.
    if (opener)
        if (QWidget* home = homeOf(opener->window()))
            return home;
    return nullptr;
}

bool giveBack(QWidget* opener, QWidget* window)
{
    QWidget* to = target(opener, window);
    if (!to)
        return false;
    QWidget* top = to->window();
    if (!top->isActiveWindow()) {
        top->activateWindow();
        // Without a window manager the request may never be answered: the
        // application takes the window as active itself.
        QApplication::setActiveWindow(top);
    }
    focusOn(to);
    return true;
}

bool handOn(QWidget* tool, std::initializer_list<QWidget*> next)
{
    if (!tool || !tool->isVisible() || tool->visibleRegion().isEmpty())
        return false;
    QWidget* focus = QApplication::focusWidget();
    // Focus counts as fallen when nothing has it, when it sits on a control that cannot take it,
    // when it is inside the tool (where holdIn parks it), or when it is on the window's home.
    const bool fallen =
        !focus || !canTake(focus) || tool->isAncestorOf(focus) || focus == homeOf(tool->window());
    if (!fallen)
        return false;
    for (QWidget* w : next) {
        // Candidates outside the tool are skipped, so the keyboard never leaves it. Returns true
        // only when focus actually moved.
        if (!canTake(w) || !tool->isAncestorOf(w))
            continue;
        focusOn(w);
        return true;
    }
    return false;
}

void holdIn(QWidget* tool)
{
    // Focus outside the tool, or already on the tool itself, is left alone.
    if (QWidget* focus = QApplication::focusWidget(); tool && focus && focus != tool && tool->isAncestorOf(focus))
        tool->setFocus(Qt::OtherFocusReason);
}

void focusOn(QWidget* w)
{
    if (!w)
        return;
    if (auto* picture = qobject_cast<FourStateImageButton*>(w); picture && KeyRing::workingByKeys())
        picture->takeKeyboardFocus();
    else
        w->setFocus(Qt::OtherFocusReason);
}

Keeper::Keeper(QWidget* window)
{
    remember(window);
}

void Keeper::remember(QWidget* window)
{
    // Both are held as QPointers, so a destroyed opener reads as null and giveBack falls back to a
    // home.
    m_opener = QApplication::focusWidget();
    m_window = window ? window : (m_opener ? m_opener->window() : nullptr);
}

}  // namespace FocusReturn
