// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QList>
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
    // return to; a panel that is not mapped yet takes it once it is, unless its
    // content has collapsed by then.
    virtual void makeKey() = 0;
    // Whether the panel has the keyboard now, or has asked for it and is about to get it.
    virtual bool holdsKeyboard() const = 0;
    // Gives up the keyboard when there is no window to hand it back to: no window has
    // it afterwards. Does nothing when the panel does not have it.
    virtual void resignKey() = 0;
    // Whether the desktop gives the keyboard back to the window it came from when the
    // panel lets it go (a Wayland compositor, which knows windows the panel cannot name):
    // the panel then resigns instead of activating a window itself.
    virtual bool returnsKeyboardItself() const { return false; }
    // Shows the collapsed strip at each of `frames` (the other screens' notch
    // rectangles), the pointer entering one being a hover of the panel; an empty list
    // removes them.
    virtual void setCollapsedCaps(const QList<QRectF> &frames) = 0;
};

} // namespace brisklet
