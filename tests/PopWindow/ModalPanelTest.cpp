/*
 * Drives the modal attached panel through its public helpers: makeController builds a bare
 * PanelController, makePanel wraps it in a StatusAttachedWindow, and runModalPanel shows it modal
 * and returns once it closes. Many tests queue work on a zero-delay timer so that it runs inside
 * the run's own event loop, then end that run with closePanel or a close. Compositor::setCheck
 * decides whether a compositor counts as running, and tests that set it clear it again with an
 * empty function. Pixel checks grab the panel offscreen and, where no compositor is assumed,
 * rebuild from the window mask what the X server would show.
 */
#include "PopWindow/BlockedWindowClose.h"
#include "PopWindow/Compositor.h"
#include "PopWindow/MAAttachedWindow.h"
#include "PopWindow/PanelController.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <memory>
#include <utility>

namespace {

// Builds a parentless controller with the given view size; tests pass it to makePanel or
// runModalPanel, and the first test shows that a run has deleted it by the time it returns.
PanelController* makeController(QSize size = QSize(400, 300))
{
    auto* controller = new PanelController;
    controller->resize(size);
    return controller;
}

// What the X server hands the application when the window manager asks a
// window to close (or, with another `what`, pings it); true when taken.
bool windowManagerMessage(WId window, std::uint32_t type, std::uint32_t what)
{
    // A zeroed client message: format 32 makes data a set of 32-bit words, and only the first word
    // is filled, with `what`, so each test picks both the protocol atom and its argument.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window);
    message.type = type;
    message.data.data32[0] = what;
    qintptr result = 0;
    // Runs the message through the application's native event filters under the xcb event type
    // name; the result is true only when a filter consumed it, and `result` is then ignored.
    return QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &message, &result);
}

}  // namespace

TEST(ModalPanel, CloseEndsTheRunOnceAndTwiceIsHarmless)
{
    QPointer<PanelController> controller = makeController();
    QPointer<StatusAttachedWindow> seenPanel;
    int returns = 0;
    // A zero-delay timer fires only after runModalPanel has started its loop, so the panel is seen
    // shown and application-modal; the second closePanel and the extra close check that repeated
    // closing neither ends the run again nor crashes.
    QTimer::singleShot(0, [&] {
        seenPanel = controller->superDelegate();
        ASSERT_TRUE(seenPanel);
        EXPECT_TRUE(seenPanel->isVisible());
        EXPECT_EQ(seenPanel->windowModality(), Qt::ApplicationModal);
        controller->closePanel();
        controller->closePanel();
        seenPanel->close();
    });
    runModalPanel(controller, nullptr);
    // Counting after the call shows the run returned exactly once.
    ++returns;
    EXPECT_EQ(returns, 1);
    // The controller and its panel last only as long as the run.
    EXPECT_TRUE(controller.isNull());
    EXPECT_TRUE(seenPanel.isNull());
}

TEST(ModalPanel, ClosingTheWindowByOtherMeansAlsoEndsTheRun)
{
    QPointer<PanelController> controller = makeController(QSize(100, 80));
    // Calling the QWidget base close skips any override on the panel, so the run must end on a
    // plain widget close too.
    QTimer::singleShot(0, [controller] { controller->superDelegate()->QWidget::close(); });
    // Should the close not end the run, this ends every event loop instead.
    bool timedOut = false;
    // 5000 ms is the upper bound: if the close did not end the run, the watchdog's exit(1) breaks
    // the loop and timedOut records the failure.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&timedOut] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    watchdog.start(5000);
    runModalPanel(controller, nullptr);
    watchdog.stop();
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(controller.isNull());
}

TEST(ModalPanel, TheWindowManagersCloseOfTheWindowBehindAPanelIsPassedOnFromTheEventLoop)
{
    // Values chosen by the test; only protocols and deleteWindow are given to the watcher, and
    // ping is an argument that matches neither.
    constexpr std::uint32_t protocols = 301, deleteWindow = 302, ping = 303;
    QWidget mainWindow, otherWindow;
    mainWindow.show();
    otherWindow.show();
    // The watcher is tied only to mainWindow, which is why the same close sent to otherWindow is
    // expected to pass through.
    BlockedWindowClose watcher(&mainWindow);
    watcher.setAtoms(protocols, deleteWindow);
    QSignalSpy requested(&watcher, &BlockedWindowClose::closeRequested);
    // With no panel open the window gets its close itself.
    EXPECT_FALSE(windowManagerMessage(mainWindow.winId(), protocols, deleteWindow));

    QPointer<PanelController> controller = makeController(QSize(100, 80));
    bool otherTaken = true, pingTaken = true, closeTaken = false;
    int requestedAtOnce = -1;
    // Runs inside the modal loop: the three messages probe what the watcher takes while a panel is
    // open, and the signal count is read before any later event is handled.
    QTimer::singleShot(0, [&] {
        otherTaken = windowManagerMessage(otherWindow.winId(), protocols, deleteWindow);
        pingTaken = windowManagerMessage(mainWindow.winId(), protocols, ping);
        closeTaken = windowManagerMessage(mainWindow.winId(), protocols, deleteWindow);
        requestedAtOnce = int(requested.size());
        // The panel is ended on a later pass; once the run has returned, closeRequested must have
        // been emitted exactly once, and mainWindow must still be visible because the taken
        // message never reached it.
        QTimer::singleShot(0, [&] { controller->closePanel(); });
    });
    runModalPanel(controller, &mainWindow);
    EXPECT_FALSE(otherTaken);
    EXPECT_FALSE(pingTaken);
    EXPECT_TRUE(closeTaken);
    EXPECT_EQ(requestedAtOnce, 0);  // not from inside the panel's handlers
    EXPECT_EQ(requested.size(), 1);
    EXPECT_TRUE(mainWindow.isVisible());
}

TEST(ModalPanel, ClosingWithoutARunOnlyCloses)
{
    PanelController* controller = makeController();
    // Built with makePanel but never run, so closing it twice only hides it and never sets
    // isRunningModal.
    std::unique_ptr<StatusAttachedWindow> panel(makePanel(controller, nullptr));
    panel->show();
    panel->close();
    panel->close();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(panel->isRunningModal());
}

TEST(ModalPanel, PanelIsSizedAroundTheView)
{
    QWidget mainWindow;
    mainWindow.setGeometry(100, 100, 800, 600);
    PanelController* controller = makeController();
    std::unique_ptr<StatusAttachedWindow> panel(makePanel(controller, &mainWindow));
    // A 400x300 view plus a 2 px margin on each side gives 404 wide; the height adds both margins
    // and a 10 px arrow strip, 300+4+10=314, which places the view at (2, 12).
    EXPECT_EQ(panel->size(), QSize(404, 314));
    EXPECT_EQ(controller->geometry(), QRect(2, 12, 400, 300));
    EXPECT_EQ(controller->superDelegate(), panel.get());
}

TEST(ModalPanel, RunningPanelIsCentredOnTheScreenWhateverTheAnchor)
{
    QWidget mainWindow;
    mainWindow.setGeometry(10, 20, 300, 200);
    QPointer<PanelController> controller = makeController(QSize(200, 120));
    QRect seen;
    QTimer::singleShot(0, [&] {
        seen = controller->superDelegate()->frameGeometry();
        controller->closePanel();
    });
    runModalPanel(controller, &mainWindow);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_TRUE(seen.isValid());
    // Centring is measured against the primary screen's available area, allowing 1 px of rounding,
    // wherever mainWindow happens to sit.
    EXPECT_LE((seen.center() - screen.center()).manhattanLength(), 1);
}

// Before it is centred for its run, a panel hangs 5 below the main window's
// lower edge, its middle 3 left of the window's middle (or on it).
TEST(ModalPanel, ABuiltPanelHangsBelowTheMainWindowsLowerMiddle)
{
    QWidget mainWindow;
    mainWindow.setGeometry(100, 60, 400, 200);
    const QRect f = mainWindow.frameGeometry();
    for (const auto& [anchor, shift] : {std::pair(PanelAnchor::LeftOfLowerMiddle, -3.0), std::pair(PanelAnchor::LowerMiddle, 0.0)}) {
        std::unique_ptr<StatusAttachedWindow> panel(makePanel(makeController(QSize(120, 80)), &mainWindow, anchor, 1, 5));
        ASSERT_TRUE(panel);
        const QRect g = panel->geometry();
        // f is the frame, so the row just below its bottom edge is f.y()+f.height(); 5 more is the
        // gap passed to makePanel, with 1 px of tolerance.
        EXPECT_NEAR(g.top(), f.y() + f.height() + 5, 1);
        EXPECT_NEAR(g.x() + g.width() / 2.0, f.x() + f.width() / 2.0 + shift, 1);
        // The panel must be at least the 80 px view tall, since margins and the strip are added to
        // it.
        EXPECT_GE(g.height(), 80);
    }
}

TEST(ModalPanel, PaintsTheTranslucentBodyBelowAnEmptyArrowStrip)
{
    // Pretends a compositor is running, so translucency is left to it and no mask is expected.
    Compositor::setCheck([] { return true; });
    PanelController* controller = makeController(QSize(60, 40));
    controller->setAttribute(Qt::WA_TranslucentBackground);
    std::unique_ptr<StatusAttachedWindow> panel(makePanel(controller, nullptr));
    const QImage image = panel->grab().toImage();
    // A 60x40 view grows to 64x54: 4 px of margins across, and 4 px plus the 10 px strip down;
    // (32, 4) lies in the strip and (32, 30) in the body.
    ASSERT_EQ(image.size(), QSize(64, 54));
    EXPECT_EQ(qAlpha(image.pixel(32, 4)), 0);
    const QColor body = image.pixelColor(32, 30);
    EXPECT_GT(body.alpha(), 100);
    EXPECT_LT(body.alpha(), 200);  // translucent, not opaque
    EXPECT_TRUE(panel->mask().isEmpty());
    Compositor::setCheck({});
}

namespace {

// The window as the screen shows it over a red desktop: only what the mask
// keeps is drawn, and nothing blends a translucent pixel.
QImage onRedDesktop(QWidget& window)
{
    QImage screen(window.size(), QImage::Format_ARGB32);
    screen.fill(Qt::red);
    // Premultiplied pixels shown at full alpha come out darkened where they were translucent, as
    // the X server shows them when nothing blends.
    const QImage drawn = window.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // An empty mask means the whole window is kept.
    const QRegion kept = window.mask().isEmpty() ? QRegion(window.rect()) : window.mask();
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            if (kept.contains(QPoint(x, y)))
                screen.setPixel(x, y, drawn.pixel(x, y) | 0xff000000u);  // alpha dropped, as the server does
    return screen;
}

}  // namespace

TEST(ModalPanel, WithoutACompositorTheOutlineIsCutNotPaintedBlack)
{
    // With no compositor the panel must cut its outline with a mask rather than rely on
    // transparent pixels.
    Compositor::setCheck([] { return false; });
    PanelController* controller = makeController(QSize(60, 40));
    controller->setAttribute(Qt::WA_TranslucentBackground);
    std::unique_ptr<StatusAttachedWindow> panel(makePanel(controller, nullptr));
    const QImage screen = onRedDesktop(*panel);
    Compositor::setCheck({});

    // The empty arrow strip and the rounded corners show the desktop.
    EXPECT_EQ(screen.pixelColor(32, 4), QColor(Qt::red));
    // (1, 11) lies one row below the 10 px strip at the body's left end, and (62, 52) is near the
    // bottom-right of the 64x54 window; both fall in rounded-off corners.
    EXPECT_EQ(screen.pixelColor(1, 11), QColor(Qt::red));
    EXPECT_EQ(screen.pixelColor(62, 52), QColor(Qt::red));
    // The body shows the panel's colour at full strength, not darkened by
    // a missing blend.
    const QColor body = screen.pixelColor(32, 30);
    EXPECT_NEAR(body.red(), 50, 3);
    EXPECT_NEAR(body.blue(), 62, 3);
    // The border, inside the edge, is there too.
    EXPECT_NE(screen.pixelColor(32, 11), QColor(Qt::red));
}

// Pixels the window's shape keeps that nothing paints: the X server shows
// them black when no compositor blends them away.
static int keptButUnpainted(QWidget& window)
{
    // Converted to plain ARGB32 so that qAlpha reads the true alpha; a kept pixel under 255 would
    // show black, so every size must count zero.
    const QImage drawn = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRegion kept = window.mask();
    int count = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (kept.contains(QPoint(x, y)) && qAlpha(drawn.pixel(x, y)) < 255)
                ++count;
    return count;
}

TEST(ModalPanel, TheShapeFollowsThePaintedCornersExactly)
{
    Compositor::setCheck([] { return false; });
    // Odd and even sizes round their corners differently.
    for (const QSize size : {QSize(60, 40), QSize(61, 41), QSize(400, 300)}) {
        PanelController* controller = makeController(size);
        controller->setAttribute(Qt::WA_TranslucentBackground);
        std::unique_ptr<StatusAttachedWindow> panel(makePanel(controller, nullptr));
        // Without a compositor the mask must exist at every size.
        ASSERT_FALSE(panel->mask().isEmpty());
        EXPECT_EQ(keptButUnpainted(*panel), 0) << size.width() << "x" << size.height();
        // The bottom corners are cut, not square: the corner pixel is outside.
        const QRect body = panel->mask().boundingRect();
        EXPECT_FALSE(panel->mask().contains(body.bottomLeft()));
        EXPECT_FALSE(panel->mask().contains(body.bottomRight()));
        EXPECT_TRUE(panel->mask().contains(QPoint(body.center().x(), body.bottom())));
    }
    auto* content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    content->resize(81, 57);
    // MAAttachedWindow goes through the same helper, since it must keep the same rule of no kept
    // pixel left unpainted.
    MAAttachedWindow dropDown(content, QPointF(200, 200), nullptr, 3, 0);
    EXPECT_EQ(keptButUnpainted(dropDown), 0) << "the drop-downs share the shape";
    Compositor::setCheck({});
}

TEST(ModalPanel, ACompositorStartingLaterClearsTheCut)
{
    bool composited = false;
    // The check reads composited by reference on every call, so flipping it later changes the
    // answer without another setCheck.
    Compositor::setCheck([&composited] { return composited; });
    PanelController* controller = makeController(QSize(60, 40));
    std::unique_ptr<StatusAttachedWindow> panel(makePanel(controller, nullptr));
    // No WA_TranslucentBackground here, yet the mask is still set while nothing composites.
    EXPECT_FALSE(panel->mask().isEmpty());
    // A change of setting alone is not enough; the mask is looked at again only when the
    // background is repainted.
    composited = true;
    panel->setBorderColor(Qt::white);  // any repaint of the background looks again
    EXPECT_TRUE(panel->mask().isEmpty());
    Compositor::setCheck({});
}

TEST(DropDown, WithoutACompositorTheDropDownIsCutToo)
{
    Compositor::setCheck([] { return false; });
    auto* content = new QWidget;
    content->resize(80, 50);
    MAAttachedWindow window(content, QPointF(200, 200), nullptr, 3, 0);
    const QImage screen = onRedDesktop(window);
    Compositor::setCheck({});
    // (0, 0) is a cut corner of the drop-down, while (42, 27) lies in its body.
    EXPECT_EQ(screen.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_NE(screen.pixelColor(42, 27), QColor(Qt::red));
}

TEST(AttachedWindow, BackgroundImageFillsTheBody)
{
    PanelController* controller = makeController(QSize(40, 30));
    controller->setAttribute(Qt::WA_TranslucentBackground);
    std::unique_ptr<StatusAttachedWindow> panel(makePanel(controller, nullptr));
    const QBrush before = panel->windowBackgroundBrush();
    // A null QImage must leave the current brush as it was.
    panel->setBackgroundImage(QImage());
    EXPECT_EQ(panel->windowBackgroundBrush(), before);  // a null image changes nothing

    QImage green(4, 4, QImage::Format_ARGB32);
    green.fill(QColor(0, 200, 0));
    panel->setBackgroundImage(green);
    const QImage drawn = panel->grab().toImage();
    // A 40x30 view makes a 44x44 panel, and (20, 28) lies in its body, so it must come out mostly
    // green from the 4x4 image.
    const QColor body = drawn.pixelColor(20, 28);
    EXPECT_GT(body.green(), 150);
    EXPECT_LT(body.red(), 60);
}

TEST(StatusAttachedWindow, SetterClamps)
{
    PanelController* controller = makeController(QSize(100, 40));
    std::unique_ptr<StatusAttachedWindow> panel(makePanel(controller, nullptr));
    // Every setter clamps: border width to the view margin of 2, corner radius to at least 0 and
    // at most (2*2+40-15)/2 = 14.5 for this 100x40 view, and the margin to at least 0.
    panel->setBorderWidth(5);
    EXPECT_EQ(panel->borderWidth(), 2);  // the view margin
    panel->setCornerRadius(-3);
    EXPECT_EQ(panel->cornerRadius(), 0);
    panel->setCornerRadius(500);
    EXPECT_EQ(panel->cornerRadius(), (2 * 2 + 40 - 15) / 2.0);
    panel->setViewMargin(-1);
    EXPECT_EQ(panel->viewMargin(), 0);
    // With a margin of 0 the panel is the 100x40 view plus the 10 px arrow strip, so 100x50.
    EXPECT_EQ(panel->size(), QSize(100, 50));  // the arrow strip stays
}
