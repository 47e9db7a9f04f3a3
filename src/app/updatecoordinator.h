// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

namespace brisklet {

class ClipboardPanelModel;
class NotchOverlayController;
class SoftwareUpdater;

// How the application drives its update checker: it logs what the checker reports,
// pushes the user's automatic-check setting into it, runs the manual check, and
// collapses the panel before any update alert shows.
class UpdateCoordinator final : public QObject {
    Q_OBJECT

public:
    // `updater` may be absent; the manual check is then a logged no-op. The
    // coordinator becomes the updater's alert delegate.
    explicit UpdateCoordinator(SoftwareUpdater *updater, QObject *parent = nullptr);
    ~UpdateCoordinator() override;

    // The four observers: feed loaded, valid update found, no update found, will restart.
    void installObservers();
    // The model's setting now and at every change decides the updater's automatic checks.
    void followAutomaticCheckSetting(ClipboardPanelModel &model);
    void setOverlayController(NotchOverlayController *controller);

    void checkForUpdates();
    void willShowUpdateAlert();
    void didShowUpdateAlert();

    int observerCount() const { return int(m_observers.size()); }

private:
    void collapsePanel();

    QPointer<SoftwareUpdater> m_updater;
    QPointer<NotchOverlayController> m_controller;
    QList<QMetaObject::Connection> m_observers;
    QMetaObject::Connection m_settingSubscription;
};

} // namespace brisklet
