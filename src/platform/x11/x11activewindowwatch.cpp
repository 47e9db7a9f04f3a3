// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "x11activewindowwatch.h"

#include "xcbsupport.h"

#include <QSocketNotifier>

namespace brisklet::x11 {

X11ActiveWindowWatch::X11ActiveWindowWatch(std::function<void()> changed)
    : m_connection(std::make_unique<XcbConnection>())
    , m_changed(std::move(changed))
{
    if (!m_connection->isValid())
        return;
    m_activeAtom = m_connection->atom("_NET_ACTIVE_WINDOW");
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_connection->get(), m_connection->root(), XCB_CW_EVENT_MASK, &events);
    xcb_flush(m_connection->get());
    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection->get()), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { readEvents(); });
}

X11ActiveWindowWatch::~X11ActiveWindowWatch() = default;

void X11ActiveWindowWatch::readEvents()
{
    bool changed = false;
    while (XcbPointer<xcb_generic_event_t> event{xcb_poll_for_event(m_connection->get())}) {
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
            changed |= reinterpret_cast<xcb_property_notify_event_t *>(event.get())->atom == m_activeAtom;
    }
    if (changed && m_changed)
        m_changed();
}

} // namespace brisklet::x11
