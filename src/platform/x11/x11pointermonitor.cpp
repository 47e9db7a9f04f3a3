// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "x11pointermonitor.h"

#include "xcbsupport.h"

#include "desktopscale.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace brisklet::x11 {

// Holds an Xlib display of its own, opened when the struct is built and null when no X server can
// be reached. Events selected on it arrive only here, not on Qt's connection. The destructor
// closes it only when it was opened.
struct X11PointerMonitor::Connection {
    ::Display *display = XOpenDisplay(nullptr);
    // Stays -1 unless XInput is present; readEvents drops every generic event whose extension
    // differs from it.
    int xinputOpcode = -1;
    ~Connection()
    {
        if (display)
            XCloseDisplay(display);
    }
};

// Any failed step returns before the notifier and drain exist, so the handler is never called,
// while pointerPosition still answers whenever the display opened.
X11PointerMonitor::X11PointerMonitor() : m_connection(std::make_unique<Connection>())
{
    ::Display *display = m_connection->display;
    int event = 0, error = 0;
    if (!display || !XQueryExtension(display, "XInputExtension", &m_connection->xinputOpcode, &event, &error))
        return;
    // Asks for XInput 2.0; on failure the opcode goes back to -1.
    int major = 2, minor = 0;
    if (XIQueryVersion(display, &major, &minor) != Success) {
        m_connection->xinputOpcode = -1;
        return;
    }
    // Raw events selected on the root for all master devices arrive whichever window the pointer
    // is over.
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawMotion);
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawButtonRelease);
    XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    // Sends the selection before the socket is watched.
    XFlush(display);
    m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(display), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { readEvents(); });
    // Runs readEvents only when Xlib's queue holds events, since the socket stays quiet for events
    // Xlib has already read.
    m_drain = std::make_unique<QueuedDrain>([this] {
        if (XQLength(m_connection->display) > 0)
            readEvents();
    });
}

X11PointerMonitor::~X11PointerMonitor() = default;

QPointF X11PointerMonitor::pointerPosition() const
{
    ::Display *display = m_connection->display;
    if (!display)
        return {};
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int buttons = 0;
    // Its status is not checked: on failure rootX and rootY stay 0.
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &buttons);
    if (m_drain)
        m_drain->schedule(); // the reply wait may have queued raw events
    return toIndependentPixels(QPoint(rootX, rootY));
}

void X11PointerMonitor::setGlobalMouseHandler(Handler handler)
{
    m_handler = std::move(handler);
}

void X11PointerMonitor::readEvents()
{
    ::Display *display = m_connection->display;
    // XPending reports queued events and reads any waiting ones, so the loop ends only when
    // nothing is left.
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        XGenericEventCookie *cookie = &event.xcookie;
        // cookie->data may be read only after XGetEventData succeeds, and it is released with
        // XFreeEventData.
        if (cookie->type != GenericEvent || cookie->extension != m_connection->xinputOpcode ||
            !XGetEventData(display, cookie))
            continue;
        const auto *raw = static_cast<const XIRawEvent *>(cookie->data);
        std::optional<GlobalMouseEvent::Type> type;
        switch (cookie->evtype) {
        case XI_RawButtonPress:
            // detail is the button number: 1 left, 3 right. A right press only updates state and
            // emits nothing; other buttons are ignored.
            if (raw->detail == 1) {
                m_leftHeld = true;
                type = GlobalMouseEvent::Type::leftMouseDown;
            } else if (raw->detail == 3) {
                m_rightHeld = true;
            }
            break;
        case XI_RawButtonRelease:
            if (raw->detail == 1) {
                m_leftHeld = false;
                type = GlobalMouseEvent::Type::leftMouseUp;
            } else if (raw->detail == 3) {
                m_rightHeld = false;
            }
            break;
        case XI_RawMotion:
            // Left takes precedence: with both buttons held, motion is leftMouseDragged.
            type = m_leftHeld    ? GlobalMouseEvent::Type::leftMouseDragged
                   : m_rightHeld ? GlobalMouseEvent::Type::rightMouseDragged
                                 : GlobalMouseEvent::Type::mouseMoved;
            break;
        default: break;
        }
        XFreeEventData(display, cookie);
        // The position is queried again for each event, costing a round trip per event.
        if (type && m_handler)
            m_handler({*type, pointerPosition()});
    }
}

} // namespace brisklet::x11
