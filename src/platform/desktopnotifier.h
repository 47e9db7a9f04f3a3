// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace brisklet {

// Tells the user something went wrong where a desktop user looks: the notification
// server of the session (org.freedesktop.Notifications on the session bus). When there
// is none, or it fails, `fallback` shows the message instead (the tray's balloon).
class DesktopNotifier final : public QObject {
    Q_OBJECT

public:
    using Fallback = std::function<void(const QString &summary, const QString &body)>;
    explicit DesktopNotifier(Fallback fallback, QObject *parent = nullptr);

    // Shows a warning. Never waits for the notification server.
    void warn(const QString &summary, const QString &body);
    // Tells the user something they need to know now, without the warning's urgency.
    void inform(const QString &summary, const QString &body);

private:
    void notify(const QString &icon, uchar urgency, const QString &summary, const QString &body);

    Fallback m_fallback;
};

} // namespace brisklet
