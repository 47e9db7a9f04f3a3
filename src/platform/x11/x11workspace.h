#pragma once

#include "platform/workspace.h"
#include "platform/x11/xcbsupport.h"

#include <memory>

class QSocketNotifier;

namespace brisklet::x11 {

// The active window's application, from _NET_ACTIVE_WINDOW: its desktop-file id
// (_GTK_APPLICATION_ID, _KDE_NET_WM_DESKTOP_FILE) or else its WM_CLASS class.
class X11Workspace final : public Workspace {
public:
    X11Workspace();
    ~X11Workspace() override;
    std::optional<QString> frontmostApplicationId() const override;
    void setActivationHandler(ActivationHandler handler) override;
    void setDesktopChangeHandler(std::function<void()> handler) override;
    std::optional<quint64> activeForeignWindow() const override;
    void activateWindow(quint64 window) override;
    // The active window, or XCB_NONE.
    xcb_window_t activeWindow() const;
    std::optional<QString> applicationId(xcb_window_t window) const;

private:
    void readEvents();
    void watchRoot();

    mutable XcbConnection m_connection;
    ActivationHandler m_handler;
    std::function<void()> m_desktopHandler;
    std::unique_ptr<QSocketNotifier> m_notifier;
    xcb_window_t m_lastActive = XCB_NONE;
};

} // namespace brisklet::x11
