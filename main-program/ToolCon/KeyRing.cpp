/*
 * Follows whether the user last worked by keys or by pointer, and draws the ring shown round the
 * keyboard's control. `watchInput` installs one `InputWatch` filter on the application, and every
 * later call reuses it; the filter sets `s_byKeys`, which `shownFor` consults for focus reasons
 * other than Tab or a click. The ring widget starts hidden and takes neither pointer nor keyboard.
 */
#include "ToolCon/KeyRing.h"

#include "ToolCon/AccessibleKit.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>

namespace {

bool s_byKeys = false;

class InputWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            s_byKeys = true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            s_byKeys = false;
            break;
        default:
            break;
        }
        // Returning false lets every event go on to its target; the filter only watches.
        return false;
    }
};

}  // namespace

KeyRing::KeyRing(QWidget* parent, qreal radius) : QWidget(parent), m_radius(radius)
{
    watchInput();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // Nothing to hear, but a ring left where its control slid away from is
    // out of sight and must not be heard as showing there.
    AccessibleKit::registerRole("KeyRing", QAccessible::Client);
    hide();
}

void KeyRing::watchInput()
{
    static QPointer<InputWatch> watch;
    // Without an application there is nothing to filter yet, so a later call installs it instead.
    if (watch || !qApp)
        return;
    watch = new InputWatch(qApp);
    qApp->installEventFilter(watch);
}

bool KeyRing::workingByKeys()
{
    return s_byKeys;
}

bool KeyRing::shownFor(Qt::FocusReason reason)
{
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
        return true;
    case Qt::MouseFocusReason:
        return false;
    default:
        // Focus the program moves right after a key press wears the ring; after a click it does
        // not.
        return s_byKeys;
    }
}

void KeyRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(31, 167, 242), 2));
    painter.setBrush(Qt::NoBrush);
    // Inset by one pixel so the two-pixel pen stays inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), m_radius, m_radius);
}
