// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "waylandsession.h"

#include "datacontrol.h"

#include <wayland-client.h>

namespace brisklet::wayland {

std::optional<QStringList> compositorGlobals(QString *why)
{
    // The name is only checked here and quoted in the reasons; wl_display_connect(nullptr) reads
    // WAYLAND_DISPLAY itself.
    const QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty()) {
        if (why)
            *why = QStringLiteral("WAYLAND_DISPLAY is not set");
        return std::nullopt;
    }
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        if (why)
            *why = QStringLiteral("the Wayland display %1 cannot be reached").arg(QString::fromLocal8Bit(name));
        return std::nullopt;
    }
    QStringList globals;
    // One static table serves every call: each call's own list reaches the callback through the
    // data pointer, and removals are ignored since only the announcements of this one roundtrip
    // are collected.
    static const wl_registry_listener listener{
        [](void *data, wl_registry *, uint32_t, const char *interface, uint32_t) {
            static_cast<QStringList *>(data)->append(QString::fromLatin1(interface));
        },
        [](void *, wl_registry *, uint32_t) {},
    };
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &globals);
    // A single roundtrip is enough: the registry's announcements arrive before its reply; a
    // negative result means the connection failed. The registry and display are released before
    // the check, so both outcomes free them.
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (!answered) {
        if (why)
            *why = QStringLiteral("the Wayland display %1 did not answer").arg(QString::fromLocal8Bit(name));
        return std::nullopt;
    }
    return globals;
}

QString compositorName(const QStringList &globals)
{
    // Matches by prefix, so "zwlr_data_control_manager_v1" counts for "zwlr_".
    const auto has = [&](const char *prefix) {
        return std::any_of(globals.begin(), globals.end(),
                           [&](const QString &global) { return global.startsWith(QLatin1String(prefix)); });
    };
    // KWin (Plasma) shows its own interfaces; every compositor may offer KDE's server
    // decorations and the wlroots protocols.
    if (has("org_kde_plasma_") || has("org_kde_kwin_fake_input") || has("kde_output_device"))
        return QStringLiteral("KWin");
    // Checked after KWin, so a compositor announcing both gtk_shell1 and an org_kde_plasma_
    // interface is named KWin.
    if (has("gtk_shell1") || has("gtk_primary_selection_device_manager"))
        return QStringLiteral("GNOME Shell (mutter)");
    if (has("weston_"))
        return QStringLiteral("Weston");
    if (has("zwlr_"))
        return QStringLiteral("a wlroots compositor (sway, Hyprland, ...)");
    return QStringLiteral("an unknown compositor");
}

ClipboardPath chooseClipboardPath()
{
    ClipboardPath path;
    QString why;
    // No reachable compositor gives the X11 path, e.g. reason "X11: WAYLAND_DISPLAY is not set",
    // with globals left empty.
    path.globals = compositorGlobals(&why);
    if (!path.globals) {
        path.reason = QStringLiteral("X11: %1").arg(why);
        return path;
    }
    const QString compositor = compositorName(*path.globals);
    // A non-null protocol means the compositor announces a data-control manager; its name is what
    // the log and the doctor report show.
    if (const DataControlProtocol *protocol = chooseDataControl(*path.globals)) {
        path.wayland = true;
        path.protocol = QLatin1String(protocol->managerName);
        path.reason = QStringLiteral("Wayland data control: %1 offers %2").arg(compositor, path.protocol);
        return path;
    }
    // The globals stay filled here, so callers still see a reachable compositor while the
    // clipboard goes through X11.
    path.reason = QStringLiteral("X11 through Xwayland: %1 offers no data-control protocol").arg(compositor);
    return path;
}

} // namespace brisklet::wayland
