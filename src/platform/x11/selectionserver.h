// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/pasteboard.h"

#include <xcb/xcb.h>

#include <chrono>
#include <list>
#include <optional>

namespace brisklet::x11 {

class XcbConnection;

// Owns the CLIPBOARD selection with content the history kept, after the application
// that copied it went away, and answers requests for it: TARGETS, the text, file list
// or PNG formats, and large transfers in parts (INCR). It runs on the clipboard
// reader's connection and thread, which hands it the events that concern it.
class SelectionServer {
public:
    using Clock = std::chrono::steady_clock;

    SelectionServer(XcbConnection &x, xcb_window_t window, xcb_atom_t selection);

    // Takes the selection at server time `time` to serve `content`; false when the
    // server gave it to someone else (or the content offers no format).
    bool take(xcb_timestamp_t time, KeptContent content);
    // Another client took the selection: stops serving, ends every transfer.
    void release();
    bool isOwning() const { return m_owning; }

    void handleRequest(const xcb_selection_request_event_t &request);
    // A requestor deleted a property: the next part of its transfer is due. False
    // when the event belongs to no transfer of ours.
    bool handlePropertyNotify(const xcb_property_notify_event_t &notify);
    // When the transfer that waits longest for its requestor gives up.
    std::optional<Clock::time_point> nextDeadline() const;
    // Ends the transfers whose requestor stopped reading.
    void expireTransfers();

    // The most one part of a transfer holds.
    static constexpr qsizetype maximumPartBytes = 256 * 1024;
    // How long a requestor may take to ask for the next part.
    static constexpr std::chrono::milliseconds partTimeout{1000};

private:
    struct Transfer {
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t type;
        QByteArray data;
        qsizetype sent = 0;
        bool finished = false; // the closing empty part is written
        Clock::time_point deadline;
    };

    QList<xcb_atom_t> targets();
    // The bytes and property type of `target`; nullopt when it is not offered.
    std::optional<std::pair<QByteArray, xcb_atom_t>> convert(xcb_atom_t target);
    std::optional<QString> text() const;
    bool answer(const xcb_selection_request_event_t &request, xcb_atom_t property);
    void sendNextPart(Transfer &transfer);
    void stopWatching(xcb_window_t requestor);

    XcbConnection &m_x;
    xcb_window_t m_window;
    xcb_atom_t m_selection;
    bool m_owning = false;
    xcb_timestamp_t m_since = XCB_CURRENT_TIME;
    KeptContent m_content;
    std::list<Transfer> m_transfers;
};

} // namespace brisklet::x11
