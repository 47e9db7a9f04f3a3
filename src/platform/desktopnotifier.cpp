// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "platform/desktopnotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QVariantMap>

Q_LOGGING_CATEGORY(lcNotify, "brisklet.notify", QtWarningMsg)

namespace brisklet {

DesktopNotifier::DesktopNotifier(Fallback fallback, QObject *parent) : QObject(parent), m_fallback(std::move(fallback))
{
}

void DesktopNotifier::warn(const QString &summary, const QString &body)
{
    notify(QStringLiteral("dialog-warning"), 1, summary, body);
}

void DesktopNotifier::inform(const QString &summary, const QString &body)
{
    notify(QStringLiteral("edit-paste"), 1, summary, body);
}

void DesktopNotifier::notify(const QString &icon, uchar urgency, const QString &summary, const QString &body)
{
    const auto fallBack = [this, summary, body](const QString &why) {
        qCInfo(lcNotify).noquote() << "no desktop notification:" << why;
        if (m_fallback)
            m_fallback(summary, body);
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        fallBack(QStringLiteral("no session bus"));
        return;
    }
    // The Desktop Notifications Specification's Notify: app name, replaces id, icon,
    // summary, body, actions, hints, timeout (-1: the server's default).
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("urgency"), QVariant::fromValue(urgency)},
                            {QStringLiteral("desktop-entry"), QStringLiteral("com.quorvane.brisklet")}};
    call << QStringLiteral("Brisklet") << uint(0) << icon << summary << body << QStringList() << hints << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, fallBack] {
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError())
            fallBack(reply.error().message());
        watcher->deleteLater();
    });
}

} // namespace brisklet
