// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QPointF>

#include <functional>

namespace brisklet {

// A mouse event that went to another application; `position` is in device-independent
// pixels of the desktop.
struct GlobalMouseEvent {
    enum class Type { leftMouseDown, leftMouseUp, mouseMoved, leftMouseDragged, rightMouseDragged };
    Type type;
    QPointF position;
};

// The pointer anywhere on the desktop, and mouse events in other applications, seen
// without grabbing anything.
class PointerMonitor {
public:
    PointerMonitor() = default;
    virtual ~PointerMonitor() = default;
    PointerMonitor(const PointerMonitor &) = delete;
    PointerMonitor &operator=(const PointerMonitor &) = delete;

    // Where the pointer is now, in device-independent pixels of the desktop.
    virtual QPointF pointerPosition() const = 0;
    using Handler = std::function<void(const GlobalMouseEvent &)>;
    // Calls `handler` on the main thread for every event; an empty handler stops.
    virtual void setGlobalMouseHandler(Handler handler) = 0;
};

} // namespace brisklet
