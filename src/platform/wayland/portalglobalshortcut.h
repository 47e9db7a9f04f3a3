// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/globalshortcut.h"

#include <QDBusMessage>
#include <QObject>
#include <QVariantMap>

#include <functional>

namespace brisklet::wayland {

// The shortcut through the desktop's GlobalShortcuts portal
// (org.freedesktop.portal.GlobalShortcuts), which KDE Plasma 5.27 offers: the desktop
// holds the key, whatever window has focus. Brisklet binds one shortcut, "openBrisklet",
// with the recorded combination as its preferred trigger; the desktop may ask the user
// to confirm it, or let them change it in its own settings.
class PortalGlobalShortcut final : public QObject, public GlobalShortcut {
    Q_OBJECT

public:
    // Whether the session bus has a portal with the GlobalShortcuts interface (asked
    // once, at most 2 s).
    static bool isAvailable();
    // The combination as the portal's preferred trigger: "CTRL+ALT+b"; empty when the
    // sequence is empty.
    static QString trigger(const QKeySequence &sequence);

    PortalGlobalShortcut();
    ~PortalGlobalShortcut() override;

    // Set at once: the portal answers later, and a refusal is logged.
    Grab setShortcut(const QKeySequence &sequence, std::function<void()> activated) override;

public slots:
    // The portal's Deactivated signal (public: QtDBus delivers to public slots only).
    void handleDeactivated(const QDBusMessage &message);

private:
    // Calls `method` on the portal and hands the answer (0: granted) and its results to
    // `done`, once the portal's Request object responds.
    void request(const QString &method, QList<QVariant> arguments, std::function<void(uint, QVariantMap)> done);
    void closeSession();

    QString m_session; // the portal's session object, once created
    QString m_trigger;
    std::function<void()> m_activated;
    unsigned m_generation = 0; // a newer combination makes older answers moot
    unsigned m_tokens = 0;
};

} // namespace brisklet::wayland
