// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "app/doctor.h"

#include "platform/wayland/datacontrol.h"
#include "platform/wayland/portalglobalshortcut.h"
#include "platform/wayland/portalremotedesktop.h"
#include "platform/wayland/waylandinput.h"
#include "platform/wayland/waylandsession.h"
#include "platform/x11/x11globalshortcut.h"
#include "platform/x11/x11input.h"

#include <QKeySequence>

namespace brisklet {

SessionFacts gatherSessionFacts()
{
    SessionFacts facts;
    facts.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (!facts.waylandDisplay.isEmpty()) {
        facts.globals = wayland::compositorGlobals(&facts.waylandProblem);
        facts.shortcutPortal = wayland::PortalGlobalShortcut::isAvailable();
        facts.remoteDesktopPortal = wayland::PortalRemoteDesktop::version();
    }
    facts.xDisplay = qEnvironmentVariable("DISPLAY");
    if (!facts.xDisplay.isEmpty()) {
        x11::X11InputPermission permission;
        facts.xTest = permission.isGranted();
        x11::X11GlobalShortcut shortcut;
        // A combination nobody binds: whether this display lets Brisklet grab keys.
        const auto grab = shortcut.setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+Shift+F12")), [] {});
        facts.xReachable = grab != GlobalShortcut::Grab::Unavailable;
        if (facts.xReachable)
            facts.shortcutGrabbed = grab == GlobalShortcut::Grab::Set;
        shortcut.setShortcut(QKeySequence(), [] {});
    }
    return facts;
}

QString doctorReport(const SessionFacts &facts)
{
    QStringList lines;
    QStringList missing;
    const bool wayland = !facts.waylandDisplay.isEmpty();
    const bool waylandAnswered = wayland && facts.globals.has_value();
    const QString compositor = waylandAnswered ? wayland::compositorName(*facts.globals) : QString();
    const bool gnome = compositor.startsWith(QLatin1String("GNOME"));
    const wayland::DataControlProtocol *dataControl =
        waylandAnswered ? wayland::chooseDataControl(*facts.globals) : nullptr;

    // Display server.
    if (wayland) {
        QString line = QStringLiteral("Display server: Wayland (WAYLAND_DISPLAY=%1)").arg(facts.waylandDisplay);
        if (facts.xReachable)
            line += QStringLiteral(", with Xwayland on %1").arg(facts.xDisplay);
        else
            line += QStringLiteral(", no Xwayland");
        lines << line;
    } else if (facts.xReachable) {
        lines << QStringLiteral("Display server: X11 (DISPLAY=%1)").arg(facts.xDisplay);
    } else {
        lines << QStringLiteral("Display server: none found");
        missing << QStringLiteral("No display: start Brisklet from inside your desktop session.");
    }

    // Compositor.
    if (waylandAnswered)
        lines << QStringLiteral("Compositor: %1 (told by the protocols it offers)").arg(compositor);
    else if (wayland)
        lines << QStringLiteral("Compositor: not reachable (%1)").arg(facts.waylandProblem);

    // Clipboard.
    if (dataControl) {
        lines << QStringLiteral("Clipboard: Wayland data control (%1): every copy is seen at once, in any "
                                "application; the compositor does not say which application copied")
                     .arg(QLatin1String(dataControl->managerName));
    } else if (facts.xReachable) {
        QString why = wayland ? QStringLiteral("%1 offers no data-control protocol, so the clipboard is read "
                                               "through Xwayland")
                                    .arg(waylandAnswered ? compositor : QStringLiteral("the compositor"))
                              : QStringLiteral("an X11 session");
        lines << QStringLiteral("Clipboard: X11 (%1)").arg(why);
        if (gnome)
            missing << QStringLiteral("GNOME on Wayland offers no clipboard access to applications; Brisklet reads it "
                                      "through Xwayland, which GNOME keeps in step with every copy. Nothing to do.");
        else if (wayland)
            missing << QStringLiteral("This compositor offers no clipboard access: copies made in Wayland windows are "
                                      "seen only while an X11 window has focus. Use a compositor that offers "
                                      "ext-data-control or wlr-data-control (KDE Plasma, sway, Hyprland).");
    } else if (!wayland) {
        lines << QStringLiteral("Clipboard: none (no display)");
    } else {
        lines << QStringLiteral("Clipboard: none (no data-control protocol and no X display)");
        missing << QStringLiteral("Brisklet cannot read the clipboard here: enable Xwayland in your compositor, or "
                                  "use one that offers ext-data-control or wlr-data-control.");
    }

    // Paste.
    const wayland::KeystrokePath keystrokes =
        waylandAnswered ? wayland::chooseKeystrokePath(*facts.globals, facts.remoteDesktopPortal)
                        : wayland::KeystrokePath::none;
    const bool kwin = compositor == QLatin1String("KWin");
    const bool wlroots = compositor.startsWith(QLatin1String("a wlroots"));
    if (wayland) {
        const QString x11Windows = facts.xTest ? QStringLiteral("into X11 (Xwayland) windows through XTEST")
                                               : QStringLiteral("not into X11 windows either (no XTEST)");
        if (keystrokes == wayland::KeystrokePath::virtualKeyboard) {
            lines << QStringLiteral("Paste: into every window, Wayland and X11, through the compositor's virtual "
                                    "keyboard (zwp_virtual_keyboard_v1)");
        } else if (keystrokes == wayland::KeystrokePath::fakeInput) {
            lines << QStringLiteral("Paste: into every window, Wayland and X11, through KWin's fake input "
                                    "(org_kde_kwin_fake_input)");
        } else if (keystrokes == wayland::KeystrokePath::remoteDesktop) {
            lines << QStringLiteral("Paste: into every window, Wayland and X11, through the desktop's Remote Desktop "
                                    "portal (asked once at the first paste; if you refuse, the item goes on the "
                                    "clipboard and Brisklet says \"Copied — press Ctrl+V to paste\")");
        } else {
            lines << QStringLiteral("Paste: not into Wayland windows (the item goes on the clipboard and Brisklet "
                                    "says \"Copied — press Ctrl+V to paste\"); %1")
                         .arg(x11Windows);
            if (kwin)
                missing << QStringLiteral("KWin lets a program press keys only when its desktop file says "
                                          "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input. Brisklet's package "
                                          "installs one; for a Brisklet started from elsewhere, add that line to "
                                          "~/.local/share/applications/com.quorvane.brisklet.desktop with Exec= "
                                          "naming its full path, run kbuildsycoca5 and log in again.");
            else if (gnome)
                missing << QStringLiteral("GNOME lets applications press keys only through its Remote Desktop portal, "
                                          "and this session has none: install xdg-desktop-portal-gnome, or press "
                                          "Ctrl+V yourself when Brisklet says \"Copied\".");
            else
                missing << QStringLiteral("This compositor offers no virtual keyboard (zwp_virtual_keyboard_v1) to "
                                          "applications: press Ctrl+V yourself when Brisklet says \"Copied\".");
        }
        lines << QStringLiteral("Click replay: not possible on Wayland (no application may click into another's "
                                "window); the window you were in gets the keystroke where its cursor is");
    } else if (facts.xReachable) {
        lines << (facts.xTest ? QStringLiteral("Paste: synthetic keystrokes through XTEST")
                              : QStringLiteral("Paste: not available (the X server offers no XTEST)"));
        if (!facts.xTest)
            missing << QStringLiteral("The X server offers no XTEST: start it with the XTEST extension, or paste "
                                      "with Ctrl+V yourself.");
    }

    // Global shortcut.
    if (facts.shortcutGrabbed.value_or(false) && !wayland) {
        lines << QStringLiteral("Global shortcut: can be registered (an X11 key grab)");
    } else if (wayland && facts.shortcutPortal) {
        lines << QStringLiteral("Global shortcut: through the desktop's GlobalShortcuts portal (the desktop may ask "
                                "you to confirm the key you record, and lists it in its own shortcut settings)");
    } else if (wayland) {
        lines << (facts.shortcutGrabbed.value_or(false)
                      ? QStringLiteral("Global shortcut: an X11 key grab works only while an X11 window has focus")
                      : QStringLiteral("Global shortcut: cannot be registered"));
        if (wlroots)
            missing << QStringLiteral("For a shortcut that works everywhere, bind a key to `brisklet --show` in your "
                                      "compositor's configuration, e.g. in ~/.config/sway/config: "
                                      "bindsym Ctrl+Alt+b exec brisklet --show");
        else if (kwin)
            missing << QStringLiteral("For a shortcut that works everywhere, add `brisklet --show` as a command in "
                                      "System Settings > Keyboard > Shortcuts.");
        else if (gnome)
            missing << QStringLiteral("For a shortcut that works everywhere, add a custom shortcut running "
                                      "`brisklet --show` in Settings > Keyboard > View and Customize Shortcuts.");
        else
            missing << QStringLiteral("For a shortcut that works everywhere, bind a key to the command "
                                      "`brisklet --show` in your compositor's configuration.");
    } else {
        lines << QStringLiteral("Global shortcut: cannot be registered");
        missing << QStringLiteral("Bind a key to the command `brisklet --show` in your desktop's keyboard settings.");
    }

    QString report = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    if (missing.isEmpty()) {
        report += QStringLiteral("Nothing is missing.\n");
    } else {
        report += QStringLiteral("What is missing, and what you can do:\n");
        for (const QString &item : std::as_const(missing))
            report += QStringLiteral("  - ") + item + QLatin1Char('\n');
    }
    return report;
}

} // namespace brisklet
