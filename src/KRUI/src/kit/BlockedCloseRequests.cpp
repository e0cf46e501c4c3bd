/*
 * Catches X11 close requests for one window with a native event filter on the whole application.
 * The constructor looks up the two atoms that identify such a request and installs the filter once
 * it has a connection and both atoms; otherwise the object stays idle. A matching message is
 * withheld from Qt and the callback is queued.
 */
#include "kit/BlockedCloseRequests.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace kr::ui {

namespace {

// Waits for the X server's answer. A failed request gives a null reply, which becomes
// XCB_ATOM_NONE; the reply belongs to the caller, and free() accepts null.
xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

BlockedCloseRequests::BlockedCloseRequests(QWidget* window, std::function<void()> onRequest,
                                           QObject* parent)
    : QObject(parent), window_(window), onRequest_(std::move(onRequest)) {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || !window_)
        return;
    protocols_ = internAtom(c, "WM_PROTOCOLS");
    deleteWindow_ = internAtom(c, "WM_DELETE_WINDOW");
    if (protocols_ == XCB_ATOM_NONE || deleteWindow_ == XCB_ATOM_NONE)
        return;
    watching_ = true;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

BlockedCloseRequests::~BlockedCloseRequests() {
    if (watching_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool BlockedCloseRequests::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !window_ || !onRequest_)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client, so it is masked off before comparing:
    // 0xa1 becomes 0x21, which is XCB_CLIENT_MESSAGE.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    // The window is asked for its id only when it has one already: asking
    // would create it.
    if (client->format != 32 || client->type != protocols_ ||
        client->data.data32[0] != deleteWindow_ || !window_->testAttribute(Qt::WA_WState_Created) ||
        client->window != xcb_window_t(window_->winId()))
        return false;
    // With this object as the context, a queued call is dropped if the object is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { onRequest_(); }, Qt::QueuedConnection);
    // Qt never sees the message. Nothing here checks that a dialog is up, so the object's lifetime
    // decides how long closing is diverted.
    return true;
}

} // namespace kr::ui
