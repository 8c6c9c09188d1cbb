/*
 * Hosts one panel at a time in a container that slides from kHiddenX to 0 and back. present
 * deletes any current panel, traps the keyboard in the new one and remembers the focus owner for
 * dismiss to give back. slide stops the previous container animation before starting one, and
 * slidePage moves a separate page with an optional callback.
 */
#include "SetEraserLevel/SidePanelSlot.h"

#include "PopWindow/FocusTrap.h"
#include "ToolCon/AccessibleKit.h"

#include <QApplication>
#include <QVBoxLayout>

SidePanelSlot::SidePanelSlot(QWidget* container) : m_container(container)
{
    // present adds panels to this layout, so a container without one gets a margin-free column.
    if (!m_container->layout()) {
        auto* layout = new QVBoxLayout(m_container);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
}

void SidePanelSlot::present(QWidget* panel)
{
    if (!m_container)
        return;
    // One panel replacing another keeps the first one's opener.
    if (QWidget* focus = QApplication::focusWidget(); !focus || !m_container->isAncestorOf(focus))
        m_opener.remember(m_container->window());
    // The previous panel is deleted, not kept for later.
    delete m_panel;
    m_panel = panel;
    m_container->layout()->addWidget(panel);
    // It holds the keyboard until closed: heard as a dialog named by its title.
    AccessibleKit::setRole(panel, QAccessible::Dialog);
    panel->show();
    m_container->show();
    m_container->raise();
    // The keyboard goes to the panel, so Escape can close it, and stays
    // there while it shows.
    FocusTrap::install(panel);
    panel->setFocus(Qt::OtherFocusReason);
    slide(kHiddenX, 0, false);
}

void SidePanelSlot::dismiss()
{
    if (!m_container || !m_container->isVisible())
        return;
    // From the current x, so a dismiss during the slide in turns back from where it is.
    slide(m_container->x(), kHiddenX, true);
    if (QWidget* focus = QApplication::focusWidget(); !focus || m_container->isAncestorOf(focus))
        m_opener.giveBack();
}

void SidePanelSlot::slide(int fromX, int toX, bool hideWhenDone)
{
    // Stopping does not emit finished, so a present during a dismiss cancels that slide's pending
    // hide.
    if (m_animation)
        m_animation->stop();
    const int y = m_container->y();
    m_container->move(fromX, y);
    auto* animation = new QPropertyAnimation(m_container, "pos", m_container);
    animation->setDuration(kSlideMs);
    animation->setStartValue(QPoint(fromX, y));
    animation->setEndValue(QPoint(toX, y));
    if (hideWhenDone) {
        QObject::connect(animation, &QPropertyAnimation::finished, m_container, [c = m_container] {
            if (c)
                c->hide();
        });
    }
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// No start value: the page moves from wherever it is; done runs only while context lives.
void SidePanelSlot::slidePage(QWidget* page, int x, QObject* context, std::function<void()> done)
{
    auto* animation = new QPropertyAnimation(page, "pos", page);
    animation->setDuration(kSlideMs);
    animation->setEndValue(QPoint(x, page->y()));
    if (done)
        QObject::connect(animation, &QPropertyAnimation::finished, context, std::move(done));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
