// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <functional>

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

namespace brisklet::x11 {

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
// A reply or event that xcb allocated with malloc.
template <typename T> using XcbPointer = std::unique_ptr<T, FreeDeleter>;

// Hands on events that a reply wait has read from a watched connection's socket into
// the library's queue: the socket notifier never fires for those, so they would sit
// until more traffic came. Call schedule() after every round trip; `drain` then runs
// once from the event loop.
class QueuedDrain {
public:
    explicit QueuedDrain(std::function<void()> drain);
    ~QueuedDrain();
    QueuedDrain(const QueuedDrain &) = delete;
    QueuedDrain &operator=(const QueuedDrain &) = delete;
    void schedule();

private:
    std::function<void()> m_drain;
    std::unique_ptr<QObject> m_context; // queued calls die with it
    bool m_scheduled = false;
};

// An xcb connection that is closed with its owner.
class XcbConnection {
public:
    // Connects to $DISPLAY; check isValid().
    XcbConnection();
    ~XcbConnection();
    XcbConnection(const XcbConnection &) = delete;
    XcbConnection &operator=(const XcbConnection &) = delete;

    bool isValid() const { return m_connection && !xcb_connection_has_error(m_connection); }
    xcb_connection_t *get() const { return m_connection; }
    xcb_window_t root() const { return m_root; }

    xcb_atom_t atom(const char *name);
    QByteArray atomName(xcb_atom_t atom);
    // The names of `atoms`, in order (empty for an unknown one): the unknown ones are
    // asked for together, one round trip for all of them.
    QList<QByteArray> atomNames(const QList<xcb_atom_t> &atoms);
    // A property's bytes (any type and format); empty when it is missing.
    QByteArray property(xcb_window_t window, xcb_atom_t property, xcb_atom_t *type = nullptr);
    // Called after every reply this connection waited for.
    void setAfterReply(std::function<void()> callback) { m_afterReply = std::move(callback); }

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    QHash<QByteArray, xcb_atom_t> m_atoms;
    QHash<xcb_atom_t, QByteArray> m_names;
    std::function<void()> m_afterReply;
};

} // namespace brisklet::x11
