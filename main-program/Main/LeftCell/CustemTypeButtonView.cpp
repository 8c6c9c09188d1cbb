/*
 * A fixed-size navigation entry with an icon and a title that shows one of three looks: chosen,
 * available or locked. The owner fills iconImage, sleIconImage, nameStr, butTag and delegate, then
 * calls loadView. buttonClick and setButtonEnden set the two flags m_isClick and m_isEnd, and both
 * end in refreshLook, which sets font, text alpha, icon and focus policy and then repaints. Clicks
 * and keys report a tag to the delegate only while m_isEnd is set, and Up and Down reach the
 * sibling whose tag is one more or one less.
 */
#include "Main/LeftCell/CustemTypeButtonView.h"

#include "Comm/FontCache.h"
#include "Comm/GetColor.h"
#include "ToolCon/AccessibleKit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

CustemTypeButtonView::CustemTypeButtonView(QWidget* parent) : QWidget(parent)
{
    setFixedSize(214, 28);
    setFocusPolicy(Qt::TabFocus);
    AccessibleKit::registerRole("CustemTypeButtonView", QAccessible::PageTab);
    // The entry starts unselected for assistive technology, and buttonClick keeps that state in
    // step afterwards.
    AccessibleKit::setSelected(this, false);
}

void CustemTypeButtonView::loadView()
{
    // The labels are made on the first call only; later calls reuse them and just refresh the
    // title and the look.
    if (!m_iconImageView) {
        m_iconImageView = new QLabel(this);
        m_iconImageView->setGeometry(16, 6, 16, 16);
        m_iconImageView->setScaledContents(true);
        // Mouse presses fall through both labels to this widget, so mousePressEvent sees clicks on
        // the icon and on the title.
        m_iconImageView->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_nameLabel = new QLabel(this);
        m_nameLabel->setGeometry(48, 6, 150, 17);
        // Plain text keeps a title that contains markup from being rendered as rich text.
        m_nameLabel->setTextFormat(Qt::PlainText);
        m_nameLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_nameLabel->setText(nameStr);
    // Assistive technology names the entry by its title.
    setAccessibleName(nameStr);
    refreshLook();
}

void CustemTypeButtonView::buttonClick(bool selected)
{
    m_isClick = selected;
    AccessibleKit::setSelected(this, selected);
    refreshLook();
}

void CustemTypeButtonView::setButtonEnden(bool enabled)
{
    m_isEnd = enabled;
    refreshLook();
}

void CustemTypeButtonView::refreshLook()
{
    // A locked entry cannot be chosen, so Tab passes it by; the chosen one
    // stays the navigation's stop.
    setFocusPolicy(m_isEnd || m_isClick ? Qt::TabFocus : Qt::NoFocus);
    // refreshLook may run through buttonClick or setButtonEnden before loadView has made the
    // labels, so they are touched only once they exist.
    if (m_nameLabel) {
        m_nameLabel->setFont(m_isClick ? FontCache::regularFont(13) : FontCache::lightFont(13));
        const double alpha = m_isClick ? 1.0 : (m_isEnd ? 0.6 : 0.18);
        const QColor c = getColor(255, 255, 255, static_cast<float>(alpha));
        m_nameLabel->setStyleSheet(QStringLiteral("color: rgba(%1,%2,%3,%4); background: transparent;")
                                       .arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha()));
        m_iconImageView->setPixmap(m_isClick ? sleIconImage : iconImage);
    }
    update();
}

void CustemTypeButtonView::paintEvent(QPaintEvent*)
{
    // Only the chosen entry paints a background; any other paints nothing and lets the column show
    // through.
    if (!m_isClick)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, 214, 28), 8, 8);
    p.fillPath(path, getColor(0, 0, 0, 0.2f));
}

void CustemTypeButtonView::mousePressEvent(QMouseEvent* event)
{
    // The press is accepted whatever its button, so it never travels on to the parent column.
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // The keyboard follows the pointer to the navigation, leaving nothing
    // focused on the screen that slides away.
    setFocus(Qt::MouseFocusReason);
    // A locked entry still takes the focus but reports no choice.
    if (m_isEnd && delegate)
        delegate->mouseClickAction(butTag);
}

void CustemTypeButtonView::keyPressEvent(QKeyEvent* event)
{
    // Any modifier other than the keypad flag sends the key to the default handling, so Ctrl or
    // Shift combinations are not treated as navigation.
    if (event->modifiers() & ~Qt::KeypadModifier)
        return QWidget::keyPressEvent(event);
    CustemTypeButtonView* target = nullptr;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // For example, Down on tag 2 looks for the sibling tagged 3; at the first or last entry no
        // sibling matches, target stays null and the key does nothing.
        const int wanted = butTag + (event->key() == Qt::Key_Down ? 1 : -1);
        if (parentWidget())
            for (auto* sibling : parentWidget()->findChildren<CustemTypeButtonView*>(Qt::FindDirectChildrenOnly))
                if (sibling->butTag == wanted)
                    target = sibling;
        break;
    }
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        target = this;
        break;
    default:
        return QWidget::keyPressEvent(event);
    }
    event->accept();
    // A locked navigation neither moves nor switches.
    if (!target || !m_isEnd || (event->isAutoRepeat() && target == this))
        return;
    if (target != this)
        target->setFocus(Qt::TabFocusReason);
    // The tag sent is the target's, so moving with an arrow also chooses the entry it lands on.
    if (target->delegate)
        target->delegate->mouseClickAction(target->butTag);
}
