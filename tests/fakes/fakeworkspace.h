// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/workspace.h"

#include <QHash>

namespace brisklet::test {

class FakeWorkspace final : public Workspace {
public:
    std::optional<QString> frontmostApplicationId() const override { return frontmost; }
    std::optional<qint64> frontmostProcessId() const override { return frontmostProcess; }
    void setActivationHandler(ActivationHandler handler) override { m_handler = std::move(handler); }
    void setDesktopChangeHandler(std::function<void()> handler) override { m_desktopHandler = std::move(handler); }
    void switchDesktop()
    {
        if (m_desktopHandler)
            m_desktopHandler();
    }

    // Another window of `application` comes to the front.
    void activate(const std::optional<QString> &application)
    {
        frontmost = application;
        if (m_handler)
            m_handler(application);
    }
    bool isObserved() const { return bool(m_handler); }
    std::optional<quint64> activeForeignWindow() const override { return activeWindow; }
    std::optional<quint64> windowUnderPointer() const override { return pointerWindow; }
    void activateWindow(quint64 window) override
    {
        activated.append(window);
        if (onActivate)
            onActivate(window);
    }
    QString windowClass(quint64 window) const override { return windowClasses.value(window); }

    std::optional<QString> frontmost;
    std::optional<qint64> frontmostProcess;
    std::optional<quint64> activeWindow;
    QList<quint64> activated;
    QHash<quint64, QString> windowClasses;
    std::function<void(quint64)> onActivate; // what the window manager does then
    std::optional<quint64> pointerWindow;    // the window a click lands in

private:
    ActivationHandler m_handler;
    std::function<void()> m_desktopHandler;
};

} // namespace brisklet::test
