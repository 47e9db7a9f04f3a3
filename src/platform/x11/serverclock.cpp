// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "serverclock.h"

#include "xcbsupport.h"

namespace brisklet::x11 {

ServerClock::ServerClock() : m_connection(std::make_unique<XcbConnection>())
{
    if (!m_connection->isValid())
        return;
    xcb_connection_t *c = m_connection->get();
    m_window = xcb_generate_id(c);
    const uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(c, 0, m_window, m_connection->root(), -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_flush(c);
}

ServerClock::~ServerClock() = default;

std::uint32_t ServerClock::now()
{
    if (!m_connection->isValid() || !m_window)
        return XCB_CURRENT_TIME;
    xcb_connection_t *c = m_connection->get();
    // Appending nothing changes nothing, but the server still reports the change.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, m_window, m_connection->atom("_BRISKLET_SERVER_TIME"), XCB_ATOM_STRING,
                        8, 0, nullptr);
    xcb_flush(c);
    while (XcbPointer<xcb_generic_event_t> event{xcb_wait_for_event(c)}) {
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            continue;
        const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event.get());
        if (notify->window == m_window)
            return notify->time;
    }
    return XCB_CURRENT_TIME; // the connection broke
}

} // namespace brisklet::x11
