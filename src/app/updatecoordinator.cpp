// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "app/updatecoordinator.h"

#include "model/clipboardpanelmodel.h"
#include "overlay/notchoverlaycontroller.h"
#include "platform/softwareupdater.h"

#include <QTimer>

namespace brisklet {

UpdateCoordinator::UpdateCoordinator(SoftwareUpdater *updater, QObject *parent) : QObject(parent), m_updater(updater)
{
    if (!m_updater)
        return;
    // The callbacks are kept by the updater, which may call them after this coordinator is gone;
    // the guarded pointer turns such a call into nothing.
    QPointer<UpdateCoordinator> self(this);
    m_updater->willShowModalAlert = [self] {
        if (self)
            self->willShowUpdateAlert();
    };
    m_updater->didShowModalAlert = [self] {
        if (self)
            self->didShowUpdateAlert();
    };
}

UpdateCoordinator::~UpdateCoordinator()
{
    // Every recorded observer and the setting subscription are dropped; an empty Connection, as
    // when none was made, disconnects nothing.
    for (const QMetaObject::Connection &observer : std::as_const(m_observers))
        disconnect(observer);
    disconnect(m_settingSubscription);
}

void UpdateCoordinator::installObservers()
{
    // Without an updater no observer is made, so observerCount stays 0; each call with one adds
    // four more connections.
    if (!m_updater)
        return;
    m_observers << connect(m_updater, &SoftwareUpdater::feedFinishedLoading, this, [](const Appcast *feed) {
        // A null feed is logged as -1 items.
        qCInfo(lcUpdates) << "Update feed finished loading with" << (feed ? int(feed->items.size()) : -1) << "items";
    });
    m_observers << connect(m_updater, &SoftwareUpdater::validUpdateFound, this, [](const AppcastItem *item) {
        if (!item) {
            qCInfo(lcUpdates) << "Valid update found";
            return;
        }
        qCInfo(lcUpdates).noquote() << "Valid update found: version" << item->version << "display version"
                                    << item->displayVersion << "file"
                                    << (item->fileUrl.isEmpty() ? QStringLiteral("nil") : item->fileUrl.toString());
    });
    m_observers << connect(m_updater, &SoftwareUpdater::noUpdateFound, this,
                           [] { qCInfo(lcUpdates) << "No update found"; });
    m_observers << connect(m_updater, &SoftwareUpdater::willRestartToInstallUpdate, this,
                           [] { qCInfo(lcUpdates) << "Brisklet will restart to install an update"; });
}

void UpdateCoordinator::followAutomaticCheckSetting(ClipboardPanelModel &model)
{
    // The previous subscription is dropped first, so following another model replaces the link
    // instead of adding a second one.
    disconnect(m_settingSubscription);
    // The setting is read when push runs, not when it is made, and the updater is checked each
    // time because it may have been destroyed meanwhile.
    const auto push = [this, model = &model] {
        if (m_updater)
            m_updater->setAutomaticallyChecksForUpdates(model->settings()->automaticallyChecksForUpdates());
    };
    m_settingSubscription = connect(model.settings(), &PanelSettings::automaticallyChecksForUpdatesChanged, this, push);
    push(); // the current value first: the user's setting wins over anything remembered
}

void UpdateCoordinator::setOverlayController(NotchOverlayController *controller)
{
    m_controller = controller;
}

void UpdateCoordinator::checkForUpdates()
{
    if (!m_updater) {
        qCCritical(lcUpdates) << "Manual update check requested, but there is no updater";
        return;
    }
    qCInfo(lcUpdates) << "Manual update check requested";
    collapsePanel();
    // The check starts on a later turn of the event loop, once the collapse is applied.
    QTimer::singleShot(0, m_updater, &SoftwareUpdater::checkForUpdates);
}

void UpdateCoordinator::willShowUpdateAlert()
{
    qCInfo(lcUpdates) << "An update alert will show; collapsing the panel";
    collapsePanel();
}

void UpdateCoordinator::didShowUpdateAlert()
{
    qCInfo(lcUpdates) << "The update alert was shown";
}

void UpdateCoordinator::collapsePanel()
{
    // Until setOverlayController is given a controller, or after it is destroyed, collapsing does
    // nothing.
    if (m_controller)
        m_controller->setExpanded(false, false, false);
}

} // namespace brisklet
