#pragma once

#include "platform/workspace.h"
#include "platform/x11/xcbsupport.h"

namespace brisklet::x11 {

// The active window's application, from _NET_ACTIVE_WINDOW: its desktop-file id
// (_GTK_APPLICATION_ID, _KDE_NET_WM_DESKTOP_FILE) or else its WM_CLASS class.
class X11Workspace final : public Workspace {
public:
    std::optional<QString> frontmostApplicationId() const override;
    // The active window, or XCB_NONE.
    xcb_window_t activeWindow() const;
    std::optional<QString> applicationId(xcb_window_t window) const;

private:
    mutable XcbConnection m_connection;
};

} // namespace brisklet::x11
