// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "overlay/overlaypanel.h"

#include <QQuickView>
#include <QVariantAnimation>

#include <functional>
#include <memory>
#include <vector>

class QKeyEvent;

namespace brisklet {

class CollapsedCapWindow;
class KeyboardFocus;

// The panel window: frameless, transparent, unmanaged (override-redirect) and above
// every other window, so it is on every virtual desktop and in no taskbar. It shows
// the QML ContentView and turns the input that reaches it into plain callbacks.
class QuickOverlayPanel final : public QQuickView, public OverlayPanel {
    Q_OBJECT

public:
    QuickOverlayPanel();
    ~QuickOverlayPanel() override;

    // Loads the content with its required properties (the models, the controller that
    // receives tile double-clicks, the strip's C++ side).
    bool loadContent(const QVariantMap &properties);

    QRectF frame() const override;
    void setContentExpanded(bool expanded) override;
    void setFrame(const QRectF &frame, std::optional<std::chrono::milliseconds> animation) override;
    void orderFront() override;
    void makeKey() override;
    bool holdsKeyboard() const override;
    void resignKey() override;
    void setCollapsedCaps(const QList<QRectF> &frames) override;
    // Where the panel takes and gives up the keyboard (the X server); without it the
    // panel asks Qt.
    void setKeyboardFocus(KeyboardFocus *focus) { m_keyboardFocus = focus; }

    std::function<void()> onMouseEntered;
    std::function<void()> onMouseMoved;
    std::function<void()> onMouseExited;
    std::function<void()> onMouseReleased;
    std::function<void(bool)> onCommandModifierChanged;
    // Sees every key first (a shortcut being recorded); true when it took the key.
    std::function<bool(const QKeyEvent &)> onKeyIntercept;
    // Every key press next (the panel's key map); true when it took the key, which
    // then goes no further.
    std::function<bool(const QKeyEvent &)> onKeyPress;

protected:
    bool event(QEvent *event) override;
    void exposeEvent(QExposeEvent *event) override;

private:
    static void call(const std::function<void()> &callback)
    {
        if (callback)
            callback();
    }
    void reportCommandModifier(bool held);
    // Takes the keyboard asked for by makeKey() once the window can have it.
    void takeRequestedKeyboard();

    QVariantAnimation m_animation;
    bool m_commandHeld = false;
    bool m_contentExpanded = false;
    KeyboardFocus *m_keyboardFocus = nullptr;
    bool m_isKeyboardRequested = false;
    std::vector<std::unique_ptr<CollapsedCapWindow>> m_caps;
};

} // namespace brisklet
