// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/keyboardfocus.h"

#include <memory>

namespace brisklet::x11 {

class ServerClock;
class XcbConnection;

// The X input focus of Brisklet's override-redirect windows, set with the server's
// present time on a connection of its own. A window the window manager manages asks
// it to be activated instead (`byActivation`): under a Wayland compositor only the
// compositor can give an X window the keyboard.
class X11KeyboardFocus final : public KeyboardFocus {
public:
    enum class Way { setInputFocus, byActivation };
    explicit X11KeyboardFocus(Way way = Way::setInputFocus);
    ~X11KeyboardFocus() override;
    bool focus(quint64 window) override;
    bool isFocused(quint64 window) const override;
    void clear(quint64 window) override;

private:
    std::unique_ptr<XcbConnection> m_connection;
    std::unique_ptr<ServerClock> m_clock;
    Way m_way;
};

} // namespace brisklet::x11
