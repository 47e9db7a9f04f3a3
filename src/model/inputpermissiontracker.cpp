// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "model/inputpermissiontracker.h"

#include "platform/input.h"
#include "platform/workspace.h"

#include <QGuiApplication>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

namespace brisklet {

namespace {

// The desktop's settings applications: coming back from one may mean input was allowed.
const QStringList settingsApplications{
    QStringLiteral("org.gnome.Settings"),     QStringLiteral("gnome-control-center"),
    QStringLiteral("Gnome-control-center"),   QStringLiteral("systemsettings"),
    QStringLiteral("org.kde.systemsettings"), QStringLiteral("xfce4-settings-manager")};
const QString ownApplicationId = QStringLiteral("com.quorvane.brisklet");

} // namespace

InputPermissionTracker::InputPermissionTracker(InputPermission &permission, Workspace &workspace, Scheduler &scheduler,
                                               QObject *parent)
    : QObject(parent)
    , m_permission(permission)
    , m_workspace(workspace)
    , m_scheduler(scheduler)
    , m_granted(permission.isGranted())
{
}

InputPermissionTracker::~InputPermissionTracker()
{
    m_burstTask.cancel();
    m_workspace.setActivationHandler({});
}

void InputPermissionTracker::refresh()
{
    const bool granted = m_permission.isGranted();
    if (granted == m_granted)
        return;
    m_granted = granted;
    emit grantedChanged();
}

void InputPermissionTracker::startRefreshBurst()
{
    m_burstTask.cancel();
    auto check = std::make_shared<std::function<void(int)>>();
    *check = [self = QPointer(this), weakCheck = std::weak_ptr(check)](int attempt) {
        if (!self)
            return;
        self->refresh();
        if (self->m_granted || attempt + 1 >= recheckAttempts)
            return;
        if (auto next = weakCheck.lock())
            self->m_burstTask = self->m_scheduler.after(recheckInterval, [next, attempt] { (*next)(attempt + 1); });
    };
    m_burstTask = m_scheduler.after(std::chrono::milliseconds(0), [check] { (*check)(0); });
}

QStringList InputPermissionTracker::guidance() const
{
    return m_permission.guidance();
}

void InputPermissionTracker::openSettings()
{
    m_permission.openSettings();
}

void InputPermissionTracker::request()
{
    openSettings();
    refresh();
    startRefreshBurst();
}

void InputPermissionTracker::installActivationObservers()
{
    m_workspace.setActivationHandler([self = QPointer(this)](const std::optional<QString> &id) {
        if (self)
            self->handleApplicationActivated(id);
    });
    // Without a GUI application (tests, tools) there is no application state to watch.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                handleApplicationBecameActive();
        });
    }
}

void InputPermissionTracker::handleApplicationBecameActive()
{
    refresh();
    startRefreshBurst();
}

void InputPermissionTracker::handleApplicationActivated(const std::optional<QString> &applicationId)
{
    if (applicationId && (*applicationId == ownApplicationId || settingsApplications.contains(*applicationId)))
        handleApplicationBecameActive();
}

} // namespace brisklet
