// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QByteArray>
#include <QHash>

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

namespace brisklet::x11 {

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
// A reply or event that xcb allocated with malloc.
template <typename T> using XcbPointer = std::unique_ptr<T, FreeDeleter>;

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
    // A property's bytes (any type and format); empty when it is missing.
    QByteArray property(xcb_window_t window, xcb_atom_t property, xcb_atom_t *type = nullptr);

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    QHash<QByteArray, xcb_atom_t> m_atoms;
    QHash<xcb_atom_t, QByteArray> m_names;
};

} // namespace brisklet::x11
