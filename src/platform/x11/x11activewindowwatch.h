// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace brisklet::x11 {

class XcbConnection;

// Tells whenever _NET_ACTIVE_WINDOW changes, to any window or to none, on a connection
// of its own. A Wayland compositor raises the X window it focuses above every other X
// window, Brisklet's panel included: the panel goes back on top when told.
class X11ActiveWindowWatch {
public:
    explicit X11ActiveWindowWatch(std::function<void()> changed);
    ~X11ActiveWindowWatch();
    X11ActiveWindowWatch(const X11ActiveWindowWatch &) = delete;
    X11ActiveWindowWatch &operator=(const X11ActiveWindowWatch &) = delete;

private:
    void readEvents();

    std::unique_ptr<XcbConnection> m_connection;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void()> m_changed;
    unsigned m_activeAtom = 0;
};

} // namespace brisklet::x11
