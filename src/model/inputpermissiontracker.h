// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/scheduler.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace brisklet {

class InputPermission;
class Workspace;

// Whether Brisklet may post synthetic input, re-checked when it may have changed: at
// every poll, and in a burst of checks after the user went to allow it (Brisklet or
// the desktop's settings coming back to the front).
class InputPermissionTracker final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds recheckInterval{250};
    static constexpr int recheckAttempts = 120;

    InputPermissionTracker(InputPermission &permission, Workspace &workspace, Scheduler &scheduler,
                           QObject *parent = nullptr);
    ~InputPermissionTracker() override;

    bool isGranted() const { return m_granted; }
    // The permission's own three lines for the access card.
    QStringList guidance() const;
    // Asks the system once.
    void refresh();
    // Checks at once and then every 250 ms until allowed, 120 checks at most.
    void startRefreshBurst();
    // Shows where synthetic input is allowed and watches for the answer.
    void request();
    void openSettings();
    // Watches Brisklet and other applications coming to the front.
    void installActivationObservers();
    // Brisklet itself became the active application.
    void handleApplicationBecameActive();
    // Another application came to the front: a check burst when it is the desktop's
    // settings or Brisklet.
    void handleApplicationActivated(const std::optional<QString> &applicationId);

signals:
    void grantedChanged();

private:
    InputPermission &m_permission;
    Workspace &m_workspace;
    Scheduler &m_scheduler;
    bool m_granted;
    ScheduledTask m_burstTask;
};

} // namespace brisklet
