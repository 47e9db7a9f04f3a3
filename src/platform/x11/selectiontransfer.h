// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "xcbsupport.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

#include <xcb/xcb.h>

namespace brisklet::x11 {

// Reads one format of the clipboard from its owner: the request, the owner's answer in
// a property of our window, and the incremental transfer (INCR) of a large format, all
// bounded in time and size. A transfer given up leaves its property to the owner and
// takes a fresh one. It runs on the reader's thread and waits through the reader's own
// event loop, which passes it the events that concern it.
class SelectionTransfer {
public:
    using Clock = std::chrono::steady_clock;
    // How long an owner may take to answer one request or deliver one part, and the
    // most a single format may hold whatever the limit set.
    static constexpr std::chrono::milliseconds replyTimeout{1000};
    static constexpr qint64 maximumFormatBytes = 512 * 1024 * 1024;

    struct Host {
        // Handles the events that come until `deadline`; false when none came.
        std::function<bool(Clock::time_point deadline)> waitForEvents;
        // A newer owner arrived, or the reader is stopping: the transfer is dropped.
        std::function<bool()> superseded;
        // The user's size limit in bytes; 0 for none.
        std::function<qint64()> contentLimit;
        // A part of an incremental transfer arrived.
        std::function<void()> progressed;
    };

    SelectionTransfer(XcbConnection &x, xcb_window_t window, xcb_atom_t selection, Host host);

    // A new owner's content is read: with its selection time, until `deadline`.
    void begin(xcb_timestamp_t time, Clock::time_point deadline);
    // A format of the current owner, whole; nullopt when refused, late, too large or
    // dropped.
    std::optional<QByteArray> convert(xcb_atom_t target);
    // A text format, decoded part by part as it arrives: a long text is never held
    // both as bytes and as text.
    std::optional<QString> convertText(xcb_atom_t target, bool latin1);
    // A format of the current owner was over the limit: none of its other formats is read.
    bool isTooLarge() const { return m_tooLarge; }

    // Events from the reader's loop; each returns whether it was this transfer's.
    bool takeSelectionNotify(XcbPointer<xcb_selection_notify_event_t> &notify);
    bool takePropertyNotify(const xcb_property_notify_event_t &notify);

private:
    // Where the parts of a transfer go: `reserve` hears the announced size first;
    // `accepts`, when set, says whether data of a property type and format (8, 16 or 32
    // bits) is what was asked for.
    struct Sink {
        std::function<void(qint64)> reserve;
        std::function<void(QByteArrayView)> append;
        std::function<bool(xcb_atom_t type, std::uint8_t format)> accepts{};
    };
    bool convertInto(xcb_atom_t target, const Sink &sink);
    bool readIncrementally(xcb_atom_t target, const Sink &sink);
    QByteArray takeProperty(xcb_atom_t *type, std::uint8_t *format = nullptr);
    qint64 limit() const;
    bool withinLimit(qint64 size, xcb_atom_t target);

    XcbConnection &m_x;
    xcb_window_t m_window;
    xcb_atom_t m_selection;
    Host m_host;
    xcb_atom_t m_property;
    int m_retiredProperties = 0;
    xcb_timestamp_t m_time = XCB_CURRENT_TIME;
    Clock::time_point m_deadline;
    xcb_atom_t m_expectedTarget = XCB_NONE;
    XcbPointer<xcb_selection_notify_event_t> m_selectionNotify;
    bool m_propertyArrived = false;
    bool m_tooLarge = false;
};

} // namespace brisklet::x11
