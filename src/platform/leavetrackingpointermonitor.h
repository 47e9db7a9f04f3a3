// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/pointermonitor.h"

#include <QRectF>

#include <optional>

namespace brisklet {

// The pointer as an X server sees it that stops following the pointer once it is over
// a window it does not show (Xwayland, over a native Wayland window): it goes on
// reporting the last position it saw, inside the window the pointer left. That
// position is not believed while it stays the same after the pointer left one of
// Brisklet's windows: the pointer is then somewhere else, `nowhere` as far as the
// desktop can tell. Any other position, or the pointer back over Brisklet's windows,
// is the server's answer again.
class LeaveTrackingPointerMonitor final : public PointerMonitor {
public:
    // Far outside every screen.
    static constexpr QPointF nowhere{-1e6, -1e6};

    explicit LeaveTrackingPointerMonitor(PointerMonitor &server) : m_server(server) {}

    QPointF pointerPosition() const override;
    void setGlobalMouseHandler(Handler handler) override { m_server.setGlobalMouseHandler(std::move(handler)); }

    // The pointer left one of Brisklet's windows, whose frame was `frame`.
    void pointerLeft(const QRectF &frame);
    // The pointer is over one of Brisklet's windows (it entered or moved there).
    void pointerOver() { m_frozenAt.reset(); }

private:
    PointerMonitor &m_server;
    mutable std::optional<QPointF> m_frozenAt;
};

} // namespace brisklet
