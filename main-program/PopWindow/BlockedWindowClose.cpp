/*
 * Catches the X11 close request that the window manager sends to one window while a different
 * modal widget is active, and turns it into a queued closeRequested signal instead of letting Qt
 * close the window. The object acts as an application-wide native event filter for as long as it
 * lives. The two atoms it compares against are looked up on the X connection when first needed, or
 * given through setAtoms, and then kept.
 */
#include "PopWindow/BlockedWindowClose.h"

#include <QApplication>
#include <QWidget>
#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#endif

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

[[maybe_unused]] std::uint32_t internedAtom(xcb_connection_t* connection, const QByteArray& name)
{
    // With only_if_exists set, a name the server does not know yields XCB_ATOM_NONE instead of a
    // new atom; xcb allocates the reply, and it is released with free.
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, name.size(), name.constData()), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const std::uint32_t atom = reply->atom;
    std::free(reply);
    return atom;
}

}  // namespace

BlockedWindowClose::BlockedWindowClose(QWidget* window, QObject* parent) : QObject(parent), m_window(window)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

BlockedWindowClose::~BlockedWindowClose()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void BlockedWindowClose::setAtoms(std::uint32_t protocols, std::uint32_t deleteWindow)
{
    m_protocols = protocols;
    m_deleteWindow = deleteWindow;
    // Once the atoms are set they are never looked up again, even when deleteWindow is none, and
    // in that case resolveAtoms keeps returning false.
    m_atomsKnown = true;
}

bool BlockedWindowClose::resolveAtoms()
{
    if (m_atomsKnown)
        return m_deleteWindow != XCB_ATOM_NONE;
#if QT_CONFIG(xcb)
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    // Without an X11 connection the atoms stay unknown, so a later call tries again.
    if (!connection)
        return false;
    setAtoms(internedAtom(connection, "WM_PROTOCOLS"), internedAtom(connection, "WM_DELETE_WINDOW"));
    return m_deleteWindow != XCB_ATOM_NONE;
#else
    return false;
#endif
}

bool BlockedWindowClose::isBlocked() const
{
    const QWidget* modal = QApplication::activeModalWidget();
    // Blocked means another modal widget is active while the watched window is shown.
    return modal && m_window && modal != m_window && m_window->isVisible();
}

bool BlockedWindowClose::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !m_window || !m_window->internalWinId())
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The high bit marks an event sent by another client, so it is masked off before the type
    // test.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    // The cheap tests come first, so atoms are resolved only for a 32-bit client message to this
    // window while it is blocked.
    if (client->format != 32 || client->window != m_window->internalWinId() || !isBlocked() || !resolveAtoms())
        return false;
    if (client->type != m_protocols || client->data.data32[0] != m_deleteWindow)
        return false;
    // Answered later: the panel's own handlers may be on the stack now.
    QMetaObject::invokeMethod(this, &BlockedWindowClose::closeRequested, Qt::QueuedConnection);
    // Returning true consumes the event, so Qt never sees this close request.
    return true;
}
