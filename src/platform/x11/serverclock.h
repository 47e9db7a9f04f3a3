// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <cstdint>
#include <memory>

namespace brisklet::x11 {

class XcbConnection;

// The X server's present time, for requests that the server or the window manager
// judge by their timestamp (focus changes, activation requests). The only way the
// protocol offers: change a property of a window of our own and read the time of
// the PropertyNotify it causes. The window is never mapped; the connection is its own,
// so no other events are in the way.
class ServerClock {
public:
    ServerClock();
    ~ServerClock();
    ServerClock(const ServerClock &) = delete;
    ServerClock &operator=(const ServerClock &) = delete;

    // The server time in milliseconds; 0 (CurrentTime) when the server cannot be asked.
    std::uint32_t now();

private:
    std::unique_ptr<XcbConnection> m_connection;
    std::uint32_t m_window = 0;
};

} // namespace brisklet::x11
