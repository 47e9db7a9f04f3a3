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
    void makeKey() override
    {
        ++madeKey;
        hasKeyboard = true;
    }
    bool holdsKeyboard() const override { return hasKeyboard; }
    void resignKey() override
    {
        if (hasKeyboard)
            ++resigned;
        hasKeyboard = false;
    }
    void setCollapsedCaps(const QList<QRectF> &frames) override { caps = frames; }
    bool returnsKeyboardItself() const override { return compositorReturnsKeyboard; }

    bool contentExpanded = false;
    QRectF frameWhenContentChanged; // the frame the panel had been given when its content changed
    QList<Move> moves;
    int orderedFront = 0;
    int madeKey = 0;
    bool hasKeyboard = false; // the test takes it away as another window would
    int resigned = 0;
    bool compositorReturnsKeyboard = false; // a Wayland compositor's Xwayland window
    QList<QRectF> caps;

private:
    QRectF m_frame;
};

// The primary screen, and any more the test adds beside it.
class FakeScreenInfo final : public ScreenInfo {
public:
    std::optional<ScreenGeometry> screenAt(QPointF point) const override
    {
        for (const ScreenGeometry &other : more)
            if (other.frame.contains(point))
                return other;
        return screen;
    }
    std::optional<ScreenGeometry> primaryScreen() const override { return screen; }
    QList<ScreenGeometry> screens() const override
    {
        return screen ? QList<ScreenGeometry>{*screen} + more : QList<ScreenGeometry>{};
    }
    std::optional<ScreenGeometry> screen = ScreenGeometry{QRectF(0, 0, 1920, 1080), {}, {}};
    QList<ScreenGeometry> more;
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
