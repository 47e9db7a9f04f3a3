// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace brisklet::wayland {

// The interfaces the compositor of WAYLAND_DISPLAY announces (a short connection of
// its own); nullopt when there is no Wayland session or its display cannot be reached,
// and `why` then says which.
std::optional<QStringList> compositorGlobals(QString *why = nullptr);

// The compositor, as far as the interfaces it announces tell it ("KWin", "a wlroots
// compositor (sway, Hyprland, ...)", "GNOME Shell (mutter)"), or "an unknown compositor".
QString compositorName(const QStringList &globals);

// Which clipboard back end this session takes, and why, in words for the log and
// `brisklet --doctor`.
struct ClipboardPath {
    bool wayland = false; // data-control; otherwise X11 (an X session, or Xwayland)
    QString protocol;     // the data-control manager used
    QString reason;
    std::optional<QStringList> globals; // of a reachable Wayland compositor
};
ClipboardPath chooseClipboardPath();

} // namespace brisklet::wayland
