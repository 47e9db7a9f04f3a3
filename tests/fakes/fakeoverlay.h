// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "overlay/overlaypanel.h"
#include "platform/pointermonitor.h"
#include "platform/screeninfo.h"

#include <QList>

namespace brisklet::test {

// A panel that arrives at every frame at once and records how it was asked to move.
class FakeOverlayPanel final : public OverlayPanel {
public:
    struct Move {
        QRectF frame;
        std::optional<std::chrono::milliseconds> animation;
    };
    QRectF frame() const override { return m_frame; }
    void setContentExpanded(bool expanded) override
    {
        contentExpanded = expanded;
        frameWhenContentChanged = m_frame;
    }
    void setFrame(const QRectF &frame, std::optional<std::chrono::milliseconds> animation) override
    {
        m_frame = frame;
        moves.append({frame, animation});
    }
    void orderFront() override { ++orderedFront; }
    void makeKey() override { ++madeKey; }

    bool contentExpanded = false;
    QRectF frameWhenContentChanged; // the frame the panel had been given when its content changed
    QList<Move> moves;
    int orderedFront = 0;
    int madeKey = 0;

private:
    QRectF m_frame;
};

class FakeScreenInfo final : public ScreenInfo {
public:
    std::optional<ScreenGeometry> screenAt(QPointF) const override { return screen; }
    std::optional<ScreenGeometry> primaryScreen() const override { return screen; }
    std::optional<ScreenGeometry> screen = ScreenGeometry{QRectF(0, 0, 1920, 1080), {}, {}};
};

// The pointer where the test puts it; the test also plays other applications' events.
class FakePointerMonitor final : public PointerMonitor {
public:
    QPointF pointerPosition() const override { return position; }
    void setGlobalMouseHandler(Handler handler) override { m_handler = std::move(handler); }
    void send(GlobalMouseEvent::Type type)
    {
        if (m_handler)
            m_handler({type, position});
    }
    bool isObserved() const { return bool(m_handler); }
    QPointF position{-100, -100};

private:
    Handler m_handler;
};

} // namespace brisklet::test
