// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/globalshortcut.h"

#include <memory>

class QSocketNotifier;

namespace brisklet::x11 {

class QueuedDrain;

// A passive key grab on the root window (with the Caps Lock and Num Lock variants), on
// a display connection of its own; the release of the grabbed key activates it.
class X11GlobalShortcut final : public GlobalShortcut {
public:
    X11GlobalShortcut();
    ~X11GlobalShortcut() override;
    Grab setShortcut(const QKeySequence &sequence, std::function<void()> activated) override;

private:
    void ungrab();
    void readEvents();

    struct Connection;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<QueuedDrain> m_drain; // events a reply wait left in Xlib's queue
    std::function<void()> m_activated;
    unsigned int m_keycode = 0;
    unsigned int m_modifiers = 0;
};

} // namespace brisklet::x11
