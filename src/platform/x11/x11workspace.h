// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/workspace.h"

#include <cstdint>
#include <memory>

class QSocketNotifier;

namespace brisklet::x11 {

class QueuedDrain;
class ServerClock;
class XcbConnection;

// The active window's application, from _NET_ACTIVE_WINDOW: its desktop-file id
// (_GTK_APPLICATION_ID, _KDE_NET_WM_DESKTOP_FILE) or else its WM_CLASS class.
class X11Workspace final : public Workspace {
public:
    X11Workspace();
    ~X11Workspace() override;
    std::optional<QString> frontmostApplicationId() const override;
    std::optional<qint64> frontmostProcessId() const override;
    void setActivationHandler(ActivationHandler handler) override;
    void setDesktopChangeHandler(std::function<void()> handler) override;
    std::optional<quint64> activeForeignWindow() const override;
    QString windowClass(quint64 window) const override;
    void activateWindow(quint64 window) override;
    std::optional<quint64> windowUnderPointer() const override;

private:
    // The active window, or none (0).
    std::uint32_t activeWindow() const;
    // The client window (the one with WM_STATE) that holds the keyboard, if any.
    std::uint32_t focusedClient() const;
    std::optional<QString> applicationId(std::uint32_t window) const;
    std::optional<quint32> processId(std::uint32_t window) const;
    bool isOwnWindow(std::uint32_t window) const;
    // Handles the events waiting on the connection; with `queuedOnly`, only those xcb
    // has already read from the socket.
    void readEvents(bool queuedOnly = false);
    void watchRoot();

    std::unique_ptr<XcbConnection> m_connectionOwner;
    XcbConnection &m_connection;
    ActivationHandler m_handler;
    std::function<void()> m_desktopHandler;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<QueuedDrain> m_drain; // events a reply wait left in xcb's queue
    std::uint32_t m_lastActive = 0;
    std::unique_ptr<ServerClock> m_clock; // the present time for activation requests
};

} // namespace brisklet::x11
