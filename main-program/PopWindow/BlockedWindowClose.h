#pragma once
#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>

#include <cstdint>

class QWidget;

// While a modal panel is open, the window manager's close of the window
// behind it (its close button, Alt+F4 there) never reaches that window: Qt
// drops input to a window a modal blocks, close requests included. This
// watcher takes such a request for `window` and says so through
// closeRequested(), from the event loop, so the request can go the way a
// quit goes. Requests the window receives itself are left to it. X11 only:
// elsewhere nothing reaches the application to take.
class BlockedWindowClose : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit BlockedWindowClose(QWidget* window, QObject* parent = nullptr);
    ~BlockedWindowClose() override;

    // The X atoms WM_PROTOCOLS and WM_DELETE_WINDOW; read from the display
    // when first needed unless set here (for tests, which have no display).
    void setAtoms(std::uint32_t protocols, std::uint32_t deleteWindow);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void closeRequested();

private:
    bool isBlocked() const;
    bool resolveAtoms();

    QPointer<QWidget> m_window;
    std::uint32_t m_protocols = 0;
    std::uint32_t m_deleteWindow = 0;
    bool m_atomsKnown = false;
};
