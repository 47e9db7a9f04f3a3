// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/pointermonitor.h"

#include <memory>

class QSocketNotifier;

namespace brisklet::x11 {

class QueuedDrain;

// The pointer position (XQueryPointer) and mouse events of every application from
// XInput2 raw events on the root window: nothing is grabbed, nothing is taken away
// from other applications. Raw events do not report pointer warps.
class X11PointerMonitor final : public PointerMonitor {
public:
    X11PointerMonitor();
    ~X11PointerMonitor() override;

    QPointF pointerPosition() const override;
    void setGlobalMouseHandler(Handler handler) override;

private:
    void readEvents();

    struct Connection;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<QueuedDrain> m_drain; // events a reply wait left in Xlib's queue
    Handler m_handler;
    bool m_leftHeld = false;
    bool m_rightHeld = false;
};

} // namespace brisklet::x11
