// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/appcast.h"

#include <QLoggingCategory>
#include <QObject>

#include <functional>

namespace brisklet {

// Everything about updates logs here, at info level and up.
Q_DECLARE_LOGGING_CATEGORY(lcUpdates)

// What the update checker shows the user. Each of these is a modal alert in its own
// right: the checker tells its alert delegate before and after it shows one.
class UpdateAlerts {
public:
    UpdateAlerts() = default;
    virtual ~UpdateAlerts() = default;
    UpdateAlerts(const UpdateAlerts &) = delete;
    UpdateAlerts &operator=(const UpdateAlerts &) = delete;

    virtual void showUpdateFound(const AppcastItem &item, const QString &currentVersion) = 0;
    virtual void showUpToDate(const QString &currentVersion) = 0;
    virtual void showCheckFailed(const QString &reason) = 0;
};

// Looks for newer releases of Brisklet. It reports what it finds through the four
// signals below, and shows its own alerts.
class SoftwareUpdater : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    // A check the user asked for: its outcome is always shown, whatever it is.
    virtual void checkForUpdates() = 0;

    // Called just before and just after an alert is shown.
    std::function<void()> willShowModalAlert;
    std::function<void()> didShowModalAlert;

signals:
    // `feed` is null when the feed could not be read as one.
    void feedFinishedLoading(const brisklet::Appcast *feed);
    // `item` is null when the update is known without a feed item.
    void validUpdateFound(const brisklet::AppcastItem *item);
    void noUpdateFound();
    // Posted by updaters that install updates themselves before relaunching.
    void willRestartToInstallUpdate();
};

} // namespace brisklet
