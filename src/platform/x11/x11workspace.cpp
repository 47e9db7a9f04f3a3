// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "x11workspace.h"

#include "platform/x11/serverclock.h"
#include "platform/x11/xcbsupport.h"

#include <QSocketNotifier>

#include <unistd.h>

namespace brisklet::x11 {

X11Workspace::X11Workspace()
    : m_connectionOwner(std::make_unique<XcbConnection>())
    , m_connection(*m_connectionOwner)
    , m_clock(std::make_unique<ServerClock>())
{
}

X11Workspace::~X11Workspace() = default;

void X11Workspace::setActivationHandler(ActivationHandler handler)
{
    m_handler = std::move(handler);
    if (m_handler)
        watchRoot();
}

void X11Workspace::setDesktopChangeHandler(std::function<void()> handler)
{
    m_desktopHandler = std::move(handler);
    if (m_desktopHandler)
        watchRoot();
}

void X11Workspace::watchRoot()
{
    if (m_notifier || !m_connection.isValid())
        return;
    // Changes of _NET_ACTIVE_WINDOW arrive as property events on the root window.
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_connection.get(), m_connection.root(), XCB_CW_EVENT_MASK, &events);
    xcb_flush(m_connection.get());
    m_lastActive = activeWindow();
    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection.get()), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { readEvents(); });
    m_drain = std::make_unique<QueuedDrain>([this] { readEvents(true); });
    m_connection.setAfterReply([drain = m_drain.get()] { drain->schedule(); });
}

void X11Workspace::readEvents(bool queuedOnly)
{
    bool activeChanged = false;
    bool desktopChanged = false;
    const xcb_atom_t activeAtom = m_connection.atom("_NET_ACTIVE_WINDOW");
    const xcb_atom_t desktopAtom = m_connection.atom("_NET_CURRENT_DESKTOP");
    xcb_connection_t *c = m_connection.get();
    while (XcbPointer<xcb_generic_event_t> event{queuedOnly ? xcb_poll_for_queued_event(c) : xcb_poll_for_event(c)}) {
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            continue;
        const xcb_atom_t atom = reinterpret_cast<xcb_property_notify_event_t *>(event.get())->atom;
        activeChanged |= atom == activeAtom;
        desktopChanged |= atom == desktopAtom;
    }
    if (desktopChanged && m_desktopHandler)
        m_desktopHandler();
    if (!activeChanged || !m_handler)
        return;
    const xcb_window_t active = activeWindow();
    if (active == m_lastActive || active == XCB_NONE)
        return;
    m_lastActive = active;
    m_handler(applicationId(active));
}

std::uint32_t X11Workspace::activeWindow() const
{
    if (!m_connection.isValid())
        return XCB_NONE;
    xcb_atom_t type = XCB_NONE;
    const QByteArray value = m_connection.property(m_connection.root(), m_connection.atom("_NET_ACTIVE_WINDOW"), &type);
    if (type != XCB_ATOM_WINDOW || value.size() < 4)
        return XCB_NONE;
    return *reinterpret_cast<const xcb_window_t *>(value.constData());
}

std::optional<QString> X11Workspace::applicationId(std::uint32_t window) const
{
    if (window == XCB_NONE)
        return std::nullopt;
    for (const char *name : {"_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE"}) {
        QString id = QString::fromUtf8(m_connection.property(window, m_connection.atom(name))).trimmed();
        if (id.endsWith(QLatin1String(".desktop")))
            id.chop(8);
        if (!id.isEmpty())
            return id;
    }
    if (QString wmClass = windowClass(window); !wmClass.isEmpty())
        return wmClass;
    return std::nullopt;
}

QString X11Workspace::windowClass(quint64 window) const
{
    if (!m_connection.isValid() || window == XCB_NONE)
        return {};
    // WM_CLASS holds the instance and the class, each ending in a NUL.
    const QList<QByteArray> wmClass = m_connection.property(xcb_window_t(window), XCB_ATOM_WM_CLASS).split('\0');
    return wmClass.size() >= 2 ? QString::fromLocal8Bit(wmClass[1]) : QString();
}

std::uint32_t X11Workspace::focusedClient() const
{
    if (!m_connection.isValid())
        return XCB_NONE;
    xcb_connection_t *c = m_connection.get();
    XcbPointer<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!focus)
        return XCB_NONE;
    const xcb_atom_t wmState = m_connection.atom("WM_STATE");
    // The focus may be on a child of the client (toolkits without one window per
    // top level put it there): the client is the nearest ancestor with WM_STATE.
    xcb_window_t window = focus->focus;
    for (int depth = 0; depth < 8; ++depth) {
        if (window == XCB_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT || window == m_connection.root())
            return XCB_NONE;
        xcb_atom_t type = XCB_NONE;
        m_connection.property(window, wmState, &type);
        if (type != XCB_NONE)
            return window;
        XcbPointer<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        if (!tree)
            return XCB_NONE;
        window = tree->parent;
    }
    return XCB_NONE;
}

std::optional<quint64> X11Workspace::activeForeignWindow() const
{
    // The window with the keyboard is where the user works: the window manager's
    // _NET_ACTIVE_WINDOW follows it a moment later, and a panel opened within that
    // moment would paste into the window left before. Without a client holding the
    // keyboard (ours has it, or the desktop) the window manager's answer counts.
    if (const xcb_window_t focused = focusedClient(); focused != XCB_NONE && !isOwnWindow(focused))
        return focused;
    const xcb_window_t window = activeWindow();
    if (window == XCB_NONE)
        return std::nullopt;
    if (isOwnWindow(window))
        return std::nullopt; // one of ours is never a paste target
    return window;
}

bool X11Workspace::isOwnWindow(std::uint32_t window) const
{
    return processId(window) == quint32(::getpid());
}

void X11Workspace::activateWindow(quint64 window)
{
    if (!m_connection.isValid())
        return;
    xcb_connection_t *c = m_connection.get();
    // Stamped with the server's present time: window managers that prevent focus
    // stealing refuse a request without a current timestamp, and the server drops a
    // focus change stamped before the last one.
    const xcb_timestamp_t time = m_clock->now();
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window);
    event.type = m_connection.atom("_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 2; // as a pager would: the user asked for it
    event.data.data32[1] = time;
    xcb_send_event(c, 0, m_connection.root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    // The window managers tried (openbox, xfwm4, mutter) move the focus for the message
    // alone only some of the time while an unmanaged window has it, as they count the
    // window still focused; the focus is set as well, with the same stamp.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, xcb_window_t(window), time);
    xcb_flush(c);
}

std::optional<quint32> X11Workspace::processId(std::uint32_t window) const
{
    if (!m_connection.isValid() || window == XCB_NONE)
        return std::nullopt;
    const QByteArray pid = m_connection.property(window, m_connection.atom("_NET_WM_PID"));
    if (pid.size() < 4)
        return std::nullopt;
    return *reinterpret_cast<const quint32 *>(pid.constData());
}

std::optional<qint64> X11Workspace::frontmostProcessId() const
{
    if (const std::optional<quint32> pid = processId(activeWindow()))
        return qint64(*pid);
    return std::nullopt;
}

std::optional<quint64> X11Workspace::windowUnderPointer() const
{
    if (!m_connection.isValid())
        return std::nullopt;
    xcb_connection_t *c = m_connection.get();
    XcbPointer<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, m_connection.root()), nullptr));
    std::optional<quint64> found;
    if (pointer && pointer->child != XCB_NONE) {
        // The root's child is the frame a reparenting window manager made; the client
        // in it is the window with WM_STATE, the frame itself or one of its children.
        QList<xcb_window_t> level{pointer->child};
        const xcb_atom_t wmState = m_connection.atom("WM_STATE");
        for (int depth = 0; depth < 3 && !found && !level.isEmpty(); ++depth) {
            QList<xcb_window_t> next;
            for (xcb_window_t window : level) {
                xcb_atom_t type = XCB_NONE;
                m_connection.property(window, wmState, &type);
                if (type != XCB_NONE) {
                    found = window;
                    break;
                }
                XcbPointer<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
                if (tree) {
                    const xcb_window_t *children = xcb_query_tree_children(tree.get());
                    next += QList<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get()));
                }
            }
            level = next;
        }
    }
    if (m_drain)
        m_drain->schedule(); // the reply waits may have queued property events
    if (found && isOwnWindow(xcb_window_t(*found)))
        return std::nullopt;
    return found;
}

std::optional<QString> X11Workspace::frontmostApplicationId() const
{
    return applicationId(activeWindow());
}

} // namespace brisklet::x11
