// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QRectF>

#include <chrono>
#include <optional>

namespace brisklet {

// The window that hangs from the top of the screen, as the overlay controller drives it.
class OverlayPanel {
public:
    OverlayPanel() = default;
    virtual ~OverlayPanel() = default;
    OverlayPanel(const OverlayPanel &) = delete;
    OverlayPanel &operator=(const OverlayPanel &) = delete;

    // The panel's frame now (during an animation, where it is at this moment).
    virtual QRectF frame() const = 0;
    // Replaces the content with the collapsed cap or the expanded page.
    virtual void setContentExpanded(bool expanded) = 0;
    // Moves and resizes the panel, animated (ease-out) for the given time or at once;
    // the content takes its final size when the frame has arrived.
    virtual void setFrame(const QRectF &frame, std::optional<std::chrono::milliseconds> animation) = 0;
    // Shows the panel above every other window.
    virtual void orderFront() = 0;
    // Gives the panel the keyboard, leaving the window the user was in the one to
    // return to.
    virtual void makeKey() = 0;
};

} // namespace brisklet
