/*
 * Provides a base for widgets hosted in a StatusAttachedWindow, plus free functions that build and
 * run such a panel. The base maps Return to the focused or default button and Escape to the cancel
 * button. makePanel links the controller and its window in both directions through the super
 * delegate. runModalPanel centres the panel on the main window's screen and blocks in runModal
 * until the panel closes.
 */
#include "PopWindow/PanelController.h"

#include "ToolCon/FourStateImageButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QScreen>

#include <memory>

PanelController::PanelController(QWidget* parent)
    : QWidget(parent)
{
}

void PanelController::closePanel()
{
    // Does nothing until makePanel has attached a window.
    if (m_superDelegate)
        m_superDelegate->close();
}

namespace {

// The picture buttons keep their own enable flag beside the widget's.
bool reacts(const QAbstractButton* button)
{
    // Null, disabled or hidden buttons never react.
    if (!button || !button->isEnabled() || !button->isVisible())
        return false;
    if (auto* picture = qobject_cast<const FourStateImageButton*>(button))
        return picture->buttonEnabled();
    return true;
}

}  // namespace

void PanelController::keyPressEvent(QKeyEvent* event)
{
    QAbstractButton* target = nullptr;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        // The focused button wins only if it lies inside this controller and reacts; otherwise the
        // default button is used, which may be null.
        target = focused && isAncestorOf(focused) && reacts(focused) ? focused : m_defaultButton.data();
        break;
    }
    case Qt::Key_Escape:
        target = m_cancelButton;
        break;
    default:
        break;
    }
    // Auto-repeat never clicks. An unusable target falls through to QWidget, which passes the key
    // on.
    if (target && reacts(target) && !event->isAutoRepeat()) {
        event->accept();
        target->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PanelController::takeInitialFocus()
{
    // As the keyboard's focus, so the button wears its ring: it shows what
    // Return presses. A default button not ready yet (a plan still worked
    // out) leaves the keyboard on the cancel button, never on nothing.
    for (QAbstractButton* button : {m_defaultButton.data(), m_cancelButton.data()}) {
        if (!reacts(button))
            continue;
        if (auto* picture = qobject_cast<FourStateImageButton*>(button))
            picture->takeKeyboardFocus();
        else
            button->setFocus(Qt::TabFocusReason);
        return;
    }
    // When neither reacts, the controller holds focus itself, unless one of its children already
    // has it.
    if (!focusWidget())
        setFocus(Qt::OtherFocusReason);
}

QPointF panelAnchorPoint(const QWidget* mainWindow, PanelAnchor anchor)
{
    // The anchor is the lower middle of the frame, 3 pixels to the left for LeftOfLowerMiddle.
    // Example: x 100, width 800, y 50, height 600 gives (497, 650); with no window it is (shift,
    // 0).
    const double shift = anchor == PanelAnchor::LeftOfLowerMiddle ? -3 : 0;
    if (!mainWindow)
        return QPointF(shift, 0);
    const QRect frame = mainWindow->frameGeometry();
    return QPointF(frame.x() + frame.width() / 2.0 + shift, frame.y() + frame.height());
}

StatusAttachedWindow* makePanel(PanelController* controller, QWidget* mainWindow, PanelAnchor anchor, int side,
                                double distance)
{
    if (!controller)
        return nullptr;
    // The panel has no parent; its owner is set separately.
    auto* panel = new StatusAttachedWindow(controller, panelAnchorPoint(mainWindow, anchor), nullptr, side, distance);
    controller->setSuperDelegate(panel);
    panel->setOwnerWindow(mainWindow);
    return panel;
}

void runModalPanel(PanelController* controller, QWidget* mainWindow, PanelAnchor anchor, int side,
                   double distance)
{
    // The unique_ptr deletes the panel, and the controller with it, once runModal returns.
    std::unique_ptr<StatusAttachedWindow> panel(makePanel(controller, mainWindow, anchor, side, distance));
    if (!panel)
        return;
    QScreen* screen = mainWindow ? mainWindow->screen() : nullptr;
    // Falls back to the primary screen when there is no window, or it has no screen; with no
    // screen at all the position is left as built.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame = panel->geometry();
        frame.moveCenter(screen->availableGeometry().center());
        panel->move(frame.topLeft());
    }
    panel->runModal();
    // The panel owns the controller's widget; both go here, after the run.
}
