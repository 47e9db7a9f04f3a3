// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "selectionserver.h"

#include "xcbsupport.h"

#include <QFile>
#include <QLoggingCategory>

#include <algorithm>
#include <cstdint>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcSelection)

namespace brisklet::x11 {

namespace {

// A file the history wrote, read whole; nullopt when it is gone.
std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    // A file that opens but holds nothing yields an empty array rather than nullopt, so it is
    // served as an empty conversion instead of a refusal.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

// Nothing is owned and no transfer runs until take() succeeds; before that, every request this
// server handles is refused.
SelectionServer::SelectionServer(XcbConnection &x, xcb_window_t window, xcb_atom_t selection)
    : m_x(x)
    , m_window(window)
    , m_selection(selection)
{
}

bool SelectionServer::take(xcb_timestamp_t time, KeptContent content)
{
    // Ending the previous ownership first drops its transfers and unwatches their requestors, so
    // parts of old content are never sent after new content is stored.
    release();
    m_content = std::move(content);
    // For example, content with no file URLs, no image file, no text and no text file offers only
    // TARGETS and TIMESTAMP, so the clipboard is not taken.
    if (targets().size() <= 2) { // TARGETS and TIMESTAMP alone: nothing to serve
        m_content = {};
        return false;
    }
    xcb_connection_t *c = m_x.get();
    xcb_set_selection_owner(c, m_window, m_selection, time);
    // The server ignores an ownership change whose time is older than the selection's last change,
    // so reading the owner back is the only way to learn whether the take worked.
    XcbPointer<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_selection), nullptr));
    if (!owner || owner->owner != m_window) {
        m_content = {};
        return false;
    }
    m_owning = true;
    // m_since is answered to TIMESTAMP requests and is the bound below which requests count as
    // stale.
    m_since = time;
    return true;
}

void SelectionServer::release()
{
    // The list is emptied before stopWatching runs, so its scan finds no remaining transfer and
    // clears the event mask on every former requestor.
    const std::list<Transfer> ended = std::exchange(m_transfers, {});
    for (const Transfer &transfer : ended)
        stopWatching(transfer.requestor);
    m_owning = false;
    m_content = {};
}

QList<xcb_atom_t> SelectionServer::targets()
{
    QList<xcb_atom_t> offered{m_x.atom("TARGETS"), m_x.atom("TIMESTAMP")};
    // The branches exclude each other: file URLs win over an image, and an image wins over text,
    // so only one kind of content is ever offered.
    if (!m_content.fileURLs.isEmpty()) {
        offered << m_x.atom("text/uri-list") << m_x.atom("x-special/gnome-copied-files");
    } else if (!m_content.imageFile.isEmpty()) {
        offered << m_x.atom("image/png");
    } else if (m_content.text || !m_content.textFile.isEmpty()) {
        offered << m_x.atom("UTF8_STRING") << m_x.atom("text/plain;charset=utf-8") << m_x.atom("STRING")
                << m_x.atom("TEXT");
    }
    return offered;
}

std::optional<std::pair<QByteArray, xcb_atom_t>> SelectionServer::convert(xcb_atom_t target)
{
    // TARGETS and TIMESTAMP are answered by answer() itself, and any target not offered, such as
    // MULTIPLE, is refused here.
    if (!targets().contains(target) || target == m_x.atom("TARGETS") || target == m_x.atom("TIMESTAMP"))
        return std::nullopt;
    const QByteArray name = m_x.atomName(target);
    if (name == "text/uri-list") {
        QByteArray list;
        for (const QUrl &url : std::as_const(m_content.fileURLs))
            list += url.toEncoded() + "\r\n";
        return std::pair(list, target);
    }
    if (name == "x-special/gnome-copied-files") {
        // This list starts with the word "copy", and each URL follows its own newline, with no
        // newline at the end; text/uri-list instead ends every URL with CRLF.
        QByteArray list = "copy";
        for (const QUrl &url : std::as_const(m_content.fileURLs))
            list += '\n' + url.toEncoded();
        return std::pair(list, target);
    }
    if (name == "image/png") {
        if (auto png = readFile(m_content.imageFile))
            return std::pair(*png, target);
        return std::nullopt;
    }
    if (name == "STRING") {
        if (const auto string = text())
            return std::pair(string->toLatin1(), target);
        return std::nullopt;
    }
    // UTF-8: the text as the history wrote it, not decoded and encoded again.
    std::optional<QByteArray> utf8;
    if (m_content.text)
        utf8 = m_content.text->toUtf8();
    else
        utf8 = readFile(m_content.textFile);
    if (!utf8)
        return std::nullopt;
    // TEXT and UTF8_STRING are both answered with type UTF8_STRING, while text/plain;charset=utf-8
    // keeps its own atom as the type.
    return std::pair(*utf8, name == "text/plain;charset=utf-8" ? target : m_x.atom("UTF8_STRING"));
}

std::optional<QString> SelectionServer::text() const
{
    // Text held in memory is preferred over the file, which is read again on every call.
    if (m_content.text)
        return m_content.text;
    if (const auto bytes = readFile(m_content.textFile))
        return QString::fromUtf8(*bytes);
    return std::nullopt;
}

void SelectionServer::handleRequest(const xcb_selection_request_event_t &request)
{
    // An obsolete requestor names no property: the target's name is used.
    const xcb_atom_t property = request.property != XCB_NONE ? request.property : request.target;
    // A request made before we took the selection was meant for the previous owner.
    const bool stale = request.time != XCB_CURRENT_TIME && m_since != XCB_CURRENT_TIME && request.time < m_since;
    // The && chain stops early, so answer() writes no property for a request that fails any check.
    const bool served = m_owning && request.owner == m_window && request.selection == m_selection && !stale &&
                        answer(request, property);
    // A notify is sent even for a refused request: property None tells the requestor that no data
    // is coming, rather than leaving it waiting.
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = served ? property : xcb_atom_t(XCB_NONE);
    xcb_send_event(m_x.get(), 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&notify));
    xcb_flush(m_x.get());
}

bool SelectionServer::answer(const xcb_selection_request_event_t &request, xcb_atom_t property)
{
    xcb_connection_t *c = m_x.get();
    if (request.target == m_x.atom("TARGETS")) {
        const QList<xcb_atom_t> offered = targets();
        // The target list is written as 32-bit atoms, one item for each target.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                            uint32_t(offered.size()), offered.constData());
        return true;
    }
    if (request.target == m_x.atom("TIMESTAMP")) {
        const uint32_t since = m_since;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_INTEGER, 32, 1, &since);
        return true;
    }
    auto converted = convert(request.target);
    if (!converted)
        return false; // MULTIPLE and formats we do not hold are refused
    auto &[data, type] = *converted;
    // The maximum request length is in 4-byte units, and 64 bytes are left for the request header.
    // For example, 65535 units allow 262076 bytes.
    const qsizetype largestRequest = qsizetype(xcb_get_maximum_request_length(c)) * 4 - 64;
    const qsizetype part = std::min(maximumPartBytes, largestRequest);
    if (data.size() <= part) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, type, 8, uint32_t(data.size()),
                            data.constData());
        return true;
    }
    // Too large for one property: the requestor is told the size and deletes the
    // property for each next part (INCR). Its property changes are watched from here.
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // PropertyNotify events on the requestor's window only reach this connection once this event
    // mask is set on it.
    xcb_change_window_attributes(c, request.requestor, XCB_CW_EVENT_MASK, &events);
    // The INCR value is clamped because the property holds 32 bits; data larger than that still
    // transfers in full.
    const uint32_t size = uint32_t(std::min<qsizetype>(data.size(), UINT32_MAX));
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, m_x.atom("INCR"), 32, 1, &size);
    // No part is sent yet: the first part goes out when the requestor deletes the INCR property,
    // and the deadline bounds the wait for that.
    m_transfers.push_back({request.requestor, property, type, std::move(data), 0, false, Clock::now() + partTimeout});
    return true;
}

bool SelectionServer::handlePropertyNotify(const xcb_property_notify_event_t &notify)
{
    // Only deletions move a transfer on; the NewValue events caused by our own writes are ignored.
    if (notify.state != XCB_PROPERTY_DELETE)
        return false;
    // Transfers are matched by window and property together, so two transfers to one window on
    // different properties advance independently.
    const auto transfer = std::find_if(m_transfers.begin(), m_transfers.end(), [&](const Transfer &t) {
        return t.requestor == notify.window && t.property == notify.atom;
    });
    if (transfer == m_transfers.end())
        return false;
    if (transfer->finished) {
        const xcb_window_t requestor = transfer->requestor;
        m_transfers.erase(transfer);
        stopWatching(requestor);
        return true;
    }
    sendNextPart(*transfer);
    return true;
}

void SelectionServer::sendNextPart(Transfer &transfer)
{
    xcb_connection_t *c = m_x.get();
    const qsizetype largestRequest = qsizetype(xcb_get_maximum_request_length(c)) * 4 - 64;
    // For example, 600000 bytes with 262076-byte parts go out as 262076, 262076 and 75848 bytes,
    // then a part of 0 bytes once sent equals the data size.
    const qsizetype size = std::min({maximumPartBytes, largestRequest, transfer.data.size() - transfer.sent});
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, transfer.requestor, transfer.property, transfer.type, 8,
                        uint32_t(size), transfer.data.constData() + transfer.sent);
    transfer.sent += size;
    if (size == 0) {
        transfer.finished = true; // the empty part: done once the requestor deletes it
        transfer.data = QByteArray();
    }
    // The deadline restarts with each part, so partTimeout limits the idle time between deletions,
    // not the length of the whole transfer.
    transfer.deadline = Clock::now() + partTimeout;
    xcb_flush(c);
}

std::optional<SelectionServer::Clock::time_point> SelectionServer::nextDeadline() const
{
    std::optional<Clock::time_point> next;
    for (const Transfer &transfer : m_transfers)
        next = next ? std::min(*next, transfer.deadline) : transfer.deadline;
    return next;
}

void SelectionServer::expireTransfers()
{
    const auto now = Clock::now();
    for (auto it = m_transfers.begin(); it != m_transfers.end();) {
        if (it->deadline > now) {
            ++it;
            continue;
        }
        // A finished transfer that is only waiting for deletion of its empty part expires without
        // a warning.
        if (!it->finished)
            qCWarning(lcSelection) << "a program stopped reading the clipboard part way; its transfer ended";
        const xcb_window_t requestor = it->requestor;
        // The transfer is erased before stopWatching is called, so it cannot keep its own window
        // watched.
        it = m_transfers.erase(it);
        stopWatching(requestor);
    }
}

void SelectionServer::stopWatching(xcb_window_t requestor)
{
    // Another transfer to the same window still needs its property changes.
    for (const Transfer &transfer : m_transfers) {
        // Only an unfinished transfer to the same window keeps the event mask in place.
        if (transfer.requestor == requestor && !transfer.finished)
            return;
    }
    const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(m_x.get(), requestor, XCB_CW_EVENT_MASK, &none);
    xcb_flush(m_x.get());
}

} // namespace brisklet::x11
