// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/input.h"

#include <QByteArray>
#include <QKeyCombination>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

struct wl_display;
struct wl_proxy;

namespace brisklet {
class DesktopNotifier;
}

namespace brisklet::wayland {
class PortalRemoteDesktop;
}

namespace brisklet::wayland {

// How a paste keystroke reaches the focused window of a Wayland session.
enum class KeystrokePath {
    virtualKeyboard, // zwp_virtual_keyboard_manager_v1 (sway, Hyprland and other wlroots compositors)
    fakeInput,       // org_kde_kwin_fake_input (KWin, for programs its desktop file authorises)
    remoteDesktop,   // the RemoteDesktop portal (GNOME: the user allows it once)
    none,
};

// The path among the compositor's globals: KWin's own first (it may offer the virtual
// keyboard as well, for its input methods only), then the virtual keyboard; none
// otherwise (mutter offers keystrokes only to a remote-desktop session): then the
// RemoteDesktop portal when the session bus has one (`portalVersion` > 0).
KeystrokePath chooseKeystrokePath(const QStringList &globals, uint portalVersion = 0);

// The keys a chord is typed with, as evdev codes (a US keyboard's positions): the
// modifiers in the order they go down, then the key. nullopt when the key has no place here.
struct PasteKeys {
    QList<std::uint32_t> modifiers;
    std::uint32_t key = 0;
    std::uint32_t modifierMask = 0; // the xkb real modifiers (Shift 1, Control 4, Mod1 8, Mod4 64)
};
std::optional<PasteKeys> pasteKeys(QKeyCombination chord);

// A keymap in xkb's text format with exactly the keys of `keys`: the four modifiers
// and the chord's key, each at its evdev code + 8, so the compositor and the focused
// client read the codes the way they were sent whatever the user's own layout is.
QByteArray pasteKeymap(QKeyCombination chord);

// Paste keystrokes through the compositor, on a Wayland connection of its own; the
// keystroke is on its way to the focused window when postPasteKeystroke returns.
// Where the compositor offers neither, `portal` (the RemoteDesktop portal) types it
// when there is one. When the session offers no keystroke path, or the user refuses the
// portal, the paste still has its text on the clipboard: the user is told to press the keys ("Copied — press Ctrl+V to
// paste", through `notifier`), and `fallback` (XTEST into Xwayland, which reaches X11 windows) is posted to as well.
class WaylandInputSynthesizer final : public InputSynthesizer {
public:
    WaylandInputSynthesizer(std::unique_ptr<InputSynthesizer> fallback, DesktopNotifier &notifier,
                            std::unique_ptr<PortalRemoteDesktop> portal = nullptr);
    ~WaylandInputSynthesizer() override;
    void postPasteKeystroke(QKeyCombination chord) override;

    // The path found at the last connection; `none` before the first paste when the
    // compositor could not be reached.
    KeystrokePath path() const;
    // The portal the keystroke goes through when the compositor has no path; may be null.
    const PortalRemoteDesktop *portal() const { return m_portal.get(); }

private:
    bool connect();
    void disconnect();
    bool send(QKeyCombination chord, const PasteKeys &keys);
    void tellUserToPaste(QKeyCombination chord);

    std::unique_ptr<InputSynthesizer> m_fallback;
    DesktopNotifier &m_notifier;
    std::unique_ptr<PortalRemoteDesktop> m_portal;
    KeystrokePath m_path = KeystrokePath::none;
    wl_display *m_display = nullptr;
    wl_proxy *m_registry = nullptr;
    wl_proxy *m_seat = nullptr;
    wl_proxy *m_manager = nullptr;                // the virtual keyboard manager, or KWin's fake input
    wl_proxy *m_keyboard = nullptr;               // the virtual keyboard
    bool m_authenticated = false;                 // KWin's fake input has been told who we are
    std::optional<QKeyCombination> m_keymapChord; // the chord whose keymap was uploaded
};

// Synthetic input on Wayland: granted when the compositor offers a keystroke path to
// this program. The settings page is Brisklet's help page, which says for each desktop
// what is missing and how to allow it.
class WaylandInputPermission final : public InputPermission {
public:
    // `portal`, when the path is the portal, tells whether the user refused it.
    WaylandInputPermission(KeystrokePath path, QString compositor, const PortalRemoteDesktop *portal = nullptr);
    bool isGranted() const override;
    void openSettings() override;
    QStringList guidance() const override;

private:
    KeystrokePath m_path;
    QString m_compositor;
    const PortalRemoteDesktop *m_portal;
};

} // namespace brisklet::wayland
