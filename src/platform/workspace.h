// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace brisklet {

// The desktop's notion of which application the user is working in.
class Workspace {
public:
    Workspace() = default;
    virtual ~Workspace() = default;
    Workspace(const Workspace &) = delete;
    Workspace &operator=(const Workspace &) = delete;

    // The application id (desktop-file id, else WM_CLASS class) of the active window's
    // application; nullopt when no window is active or it names no application.
    virtual std::optional<QString> frontmostApplicationId() const = 0;

    // The process of the active window's application (_NET_WM_PID); nullopt when no
    // window is active or it names none.
    virtual std::optional<qint64> frontmostProcessId() const = 0;

    // The window the user is working in (_NET_ACTIVE_WINDOW), unless it is one of
    // Brisklet's own; nullopt when there is none.
    virtual std::optional<quint64> activeForeignWindow() const = 0;
    // The class of a window (the second string of its WM_CLASS, e.g. "XTerm"); empty
    // when the window is gone or names none.
    virtual QString windowClass(quint64 window) const = 0;
    // Gives that window the keyboard focus again (for a paste); a window that is gone
    // is ignored.
    virtual void activateWindow(quint64 window) = 0;
    // The window under the pointer (the topmost one, its frame included), unless it is
    // one of Brisklet's own; nullopt over the bare desktop or when it cannot be told.
    virtual std::optional<quint64> windowUnderPointer() const = 0;

    using ActivationHandler = std::function<void(const std::optional<QString> &applicationId)>;
    // Calls `handler` on the main thread with the application id whenever another
    // window becomes active; an empty handler stops the calls.
    virtual void setActivationHandler(ActivationHandler handler) = 0;
    // Calls `handler` on the main thread whenever the current virtual desktop changes;
    // an empty handler stops the calls.
    virtual void setDesktopChangeHandler(std::function<void()> handler) = 0;
};

} // namespace brisklet
