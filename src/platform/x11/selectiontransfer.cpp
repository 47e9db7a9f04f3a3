// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "selectiontransfer.h"

#include <QLoggingCategory>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

Q_DECLARE_LOGGING_CATEGORY(lcSelection)

namespace brisklet::x11 {

SelectionTransfer::SelectionTransfer(XcbConnection &x, xcb_window_t window, xcb_atom_t selection, Host host)
    : m_x(x)
    , m_window(window)
    , m_selection(selection)
    , m_host(std::move(host))
    , m_property(x.atom("BRISKLET_SELECTION"))
{
}

void SelectionTransfer::begin(xcb_timestamp_t time, Clock::time_point deadline)
{
    m_time = time;
    m_deadline = deadline;
    m_tooLarge = false;
}

bool SelectionTransfer::takeSelectionNotify(XcbPointer<xcb_selection_notify_event_t> &notify)
{
    // Only the answer to the request we are waiting for: an abandoned request's late
    // answer must not stand in for it.
    if (notify->requestor != m_window || notify->target != m_expectedTarget || notify->time != m_time ||
        (notify->property != m_property && notify->property != XCB_NONE))
        return false;
    m_selectionNotify = std::move(notify);
    return true;
}

bool SelectionTransfer::takePropertyNotify(const xcb_property_notify_event_t &notify)
{
    if (notify.window != m_window)
        return false;
    if (notify.atom == m_property && notify.state == XCB_PROPERTY_NEW_VALUE)
        m_propertyArrived = true;
    return true;
}

std::optional<QByteArray> SelectionTransfer::convert(xcb_atom_t target)
{
    QByteArray data;
    const Sink sink{[&](qint64 size) { data.reserve(qsizetype(size)); }, [&](QByteArrayView part) { data += part; }};
    if (!convertInto(target, sink))
        return std::nullopt;
    return data;
}

std::optional<QString> SelectionTransfer::convertText(xcb_atom_t target, bool latin1)
{
    QString text;
    QStringDecoder decoder(latin1 ? QStringDecoder::Latin1 : QStringDecoder::Utf8);
    // Text comes as bytes, typed as a string or as the format asked for: a number or a
    // list of atoms in its place is no text (decoded, it would be replacement characters).
    const std::array textTypes{m_x.atom("UTF8_STRING"), m_x.atom("STRING"), m_x.atom("TEXT"), m_x.atom("C_STRING"),
                               target};
    const Sink sink{[&](qint64 size) { text.reserve(qsizetype(size)); },
                    [&](QByteArrayView part) { text += decoder(part); },
                    [&](xcb_atom_t type, std::uint8_t format) {
                        return format == 8 && std::find(textTypes.begin(), textTypes.end(), type) != textTypes.end();
                    }};
    if (!convertInto(target, sink))
        return std::nullopt;
    return text;
}

bool SelectionTransfer::convertInto(xcb_atom_t target, const Sink &sink)
{
    xcb_connection_t *c = m_x.get();
    m_selectionNotify.reset();
    m_propertyArrived = false;
    m_expectedTarget = target;
    xcb_delete_property(c, m_window, m_property);
    xcb_convert_selection(c, m_window, m_selection, target, m_property, m_time);
    xcb_flush(c);

    const auto replyBy = std::min(Clock::now() + replyTimeout, m_deadline);
    while (!m_selectionNotify && !m_host.superseded()) {
        if (!m_host.waitForEvents(replyBy) && Clock::now() >= replyBy)
            break;
    }
    if (m_host.superseded())
        return false;
    if (!m_selectionNotify) {
        qCWarning(lcSelection).nospace().noquote()
            << "the clipboard owner did not answer within " << replyTimeout.count() << " ms for "
            << m_x.atomName(target) << "; that format is not read";
        return false;
    }
    if (m_selectionNotify->property == XCB_NONE)
        return false; // refused
    m_propertyArrived = false;
    xcb_atom_t type = XCB_NONE;
    std::uint8_t format = 0;
    const QByteArray data = takeProperty(&type, &format);
    if (type != m_x.atom("INCR")) {
        if (sink.accepts && !sink.accepts(type, format))
            return false;
        if (!withinLimit(data.size(), target))
            return false;
        sink.append(data);
        return true;
    }
    // The INCR property holds a lower bound of the size: most owners send the size.
    std::uint32_t announced = 0;
    if (data.size() == sizeof announced)
        std::memcpy(&announced, data.constData(), sizeof announced);
    bool complete = withinLimit(announced, target);
    if (complete) {
        if (announced > 0)
            sink.reserve(announced); // room for all of it: growing would copy it again
        complete = readIncrementally(target, sink);
    }
    if (!complete) {
        // The owner of a transfer we gave up (too large, superseded, too slow) writes
        // its next part when the property is deleted, which the next request does: that
        // part must never be read as the next content. The next transfers use a property
        // of their own.
        m_property = m_x.atom(("BRISKLET_SELECTION_" + std::to_string(++m_retiredProperties)).c_str());
    }
    return complete;
}

qint64 SelectionTransfer::limit() const
{
    const qint64 own = m_host.contentLimit();
    return own > 0 ? std::min(own, maximumFormatBytes) : maximumFormatBytes;
}

bool SelectionTransfer::withinLimit(qint64 size, xcb_atom_t target)
{
    if (size <= limit())
        return true;
    m_tooLarge = true;
    qCWarning(lcSelection).nospace().noquote()
        << "a copy larger than " << limit() / (1024 * 1024) << " MB (" << m_x.atomName(target)
        << ") was skipped; settings.maximumItemSizeMB sets the limit";
    return false;
}

QByteArray SelectionTransfer::takeProperty(xcb_atom_t *type, std::uint8_t *format)
{
    xcb_connection_t *c = m_x.get();
    XcbPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 1, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4), nullptr));
    if (!reply)
        return {};
    *type = reply->type;
    if (format)
        *format = reply->format;
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

// INCR: the owner sends parts, each when we delete the previous one, and an empty part
// at the end.
bool SelectionTransfer::readIncrementally(xcb_atom_t target, const Sink &sink)
{
    qint64 received = 0;
    for (;;) {
        const auto partBy = std::min(Clock::now() + replyTimeout, m_deadline);
        while (!m_propertyArrived && !m_host.superseded()) {
            if (!m_host.waitForEvents(partBy) && Clock::now() >= partBy)
                return false;
        }
        if (m_host.superseded())
            return false;
        m_propertyArrived = false;
        xcb_atom_t type = XCB_NONE;
        std::uint8_t format = 0;
        const QByteArray part = takeProperty(&type, &format);
        xcb_flush(m_x.get());
        if (part.isEmpty())
            return true;
        if (sink.accepts && !sink.accepts(type, format))
            return false;
        received += part.size();
        if (!withinLimit(received, target))
            return false;
        sink.append(part);
        if (m_host.progressed)
            m_host.progressed();
    }
}

} // namespace brisklet::x11
