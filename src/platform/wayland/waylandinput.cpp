// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "waylandinput.h"

#include "fake-input-client.h"
#include "virtual-keyboard-unstable-v1-client.h"

#include "platform/desktopnotifier.h"
#include "portalremotedesktop.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QUrl>

#include <cstring>

#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <wayland-client.h>

namespace brisklet::wayland {

namespace {

// Logs under "brisklet.wayland" and shows only warnings and above unless the logging rules enable
// more.
Q_LOGGING_CATEGORY(lcInput, "brisklet.wayland", QtWarningMsg)

// evdev codes (linux/input-event-codes.h).
constexpr std::uint32_t keyLeftCtrl = 29;
constexpr std::uint32_t keyLeftShift = 42;
constexpr std::uint32_t keyLeftAlt = 56;
constexpr std::uint32_t keyLeftMeta = 125;

// One row per supported modifier: the Qt flag it answers to, the evdev key pressed for it, its bit
// in the xkb real-modifier mask sent with the modifiers request, and the keysym and xkb modifier
// name written into the keymap.
struct Modifier {
    Qt::KeyboardModifier qt;
    std::uint32_t code;
    std::uint32_t mask; // the xkb real modifier
    const char *keysym;
    const char *xkbModifier;
};
// Order matters: pasteKeys presses the modifiers in this order and send releases them in reverse,
// and pasteKeymap names them <K1> to <K4> in this order, so the chord's key is always <K5>.
constexpr Modifier modifiers[] = {
    {Qt::ControlModifier, keyLeftCtrl, 1u << 2, "Control_L", "Control"},
    {Qt::ShiftModifier, keyLeftShift, 1u << 0, "Shift_L", "Shift"},
    {Qt::AltModifier, keyLeftAlt, 1u << 3, "Alt_L", "Mod1"},
    {Qt::MetaModifier, keyLeftMeta, 1u << 6, "Super_L", "Mod4"},
};

// The evdev code and xkb keysym name of the keys a paste keystroke may end with.
struct KeyPlace {
    std::uint32_t code;
    QByteArray keysym;
};
// Gives nullopt for any key outside letters, digits, Insert, Return, Tab and Space, and callers
// then send nothing.
std::optional<KeyPlace> placeOf(Qt::Key key)
{
    // The letters where a US keyboard has them, row by row.
    static const char *const rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    // The evdev codes of the first key in each row (q, a, z); a letter's code is its row start
    // plus its offset in that row, e.g. 'v' is index 3 of "zxcvbnm", so 44 + 3 = 47.
    static const std::uint32_t rowStarts[] = {16, 30, 44};
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        // Qt's letter keys are contiguous, so this yields the lower-case letter, which is also the
        // xkb keysym name.
        const char letter = char('a' + (key - Qt::Key_A));
        for (int row = 0; row < 3; ++row) {
            if (const char *at = std::strchr(rows[row], letter))
                return KeyPlace{rowStarts[row] + std::uint32_t(at - rows[row]), QByteArray(1, letter)};
        }
    }
    // Digits 1 to 9 sit on evdev codes 2 to 10, e.g. Key_5 gives 2 + 4 = 6; 0 follows 9 at 11.
    if (key >= Qt::Key_1 && key <= Qt::Key_9)
        return KeyPlace{std::uint32_t(2 + (key - Qt::Key_1)), QByteArray(1, char('1' + (key - Qt::Key_1)))};
    switch (key) {
    case Qt::Key_0: return KeyPlace{11, "0"};
    case Qt::Key_Insert: return KeyPlace{110, "Insert"};
    case Qt::Key_Return: return KeyPlace{28, "Return"};
    case Qt::Key_Tab: return KeyPlace{15, "Tab"};
    case Qt::Key_Space: return KeyPlace{57, "space"};
    default: return std::nullopt;
    }
}

// Monotonic time in milliseconds, cut to 32 bits as key timestamps require, so it wraps after
// about 49.7 days.
std::uint32_t milliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::uint32_t(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

bool hasGlobal(const QStringList &globals, const char *name)
{
    return globals.contains(QLatin1String(name));
}

} // namespace

// Prefers KWin's fake input, then the virtual keyboard protocol, then the portal when one is
// available (version above zero); with none of these no keystroke can be sent.
KeystrokePath chooseKeystrokePath(const QStringList &globals, uint portalVersion)
{
    if (hasGlobal(globals, "org_kde_kwin_fake_input"))
        return KeystrokePath::fakeInput;
    if (hasGlobal(globals, "zwp_virtual_keyboard_manager_v1"))
        return KeystrokePath::virtualKeyboard;
    return portalVersion > 0 ? KeystrokePath::remoteDesktop : KeystrokePath::none;
}

// Example: Ctrl+Shift+V gives modifiers {29, 42}, mask 4 | 1 = 5 and key 47.
std::optional<PasteKeys> pasteKeys(QKeyCombination chord)
{
    const std::optional<KeyPlace> place = placeOf(chord.key());
    if (!place)
        return std::nullopt;
    PasteKeys keys;
    keys.key = place->code;
    for (const Modifier &modifier : modifiers) {
        if (chord.keyboardModifiers().testFlag(modifier.qt)) {
            keys.modifiers << modifier.code;
            keys.modifierMask |= modifier.mask;
        }
    }
    return keys;
}

// Builds an xkb keymap holding only the four modifier keys and the chord's key, so the virtual
// keyboard's codes mean exactly these keys whatever the user's layout is; without a place for the
// key only the modifiers are mapped.
QByteArray pasteKeymap(QKeyCombination chord)
{
    const std::optional<KeyPlace> place = placeOf(chord.key());
    QByteArray codes, symbols, map;
    int index = 0;
    const auto add = [&](std::uint32_t code, const QByteArray &keysym) {
        // Names start at <K1> because the index is incremented before use; xkb keycodes are evdev
        // codes plus 8, so Left Ctrl (29) becomes 37.
        const QByteArray name = "<K" + QByteArray::number(++index) + '>';
        codes += "    " + name + " = " + QByteArray::number(code + 8) + ";\n";
        symbols += "    key " + name + " { [ " + keysym + " ] };\n";
        return name;
    };
    for (const Modifier &modifier : modifiers) {
        const QByteArray name = add(modifier.code, modifier.keysym);
        map += "    modifier_map " + QByteArray(modifier.xkbModifier) + " { " + name + " };\n";
    }
    if (place)
        add(place->code, place->keysym);
    // Key types and compatibility come from the system's "complete" xkb data; only keycodes and
    // symbols are written here.
    return "xkb_keymap {\n"
           "  xkb_keycodes \"brisklet\" {\n    minimum = 8;\n    maximum = 255;\n" +
           codes +
           "  };\n"
           "  xkb_types \"brisklet\" { include \"complete\" };\n"
           "  xkb_compatibility \"brisklet\" { include \"complete\" };\n"
           "  xkb_symbols \"brisklet\" {\n" +
           symbols + map +
           "  };\n"
           "};\n";
}

// Connects at once; if that fails m_display stays null and postPasteKeystroke tries again at the
// next paste.
WaylandInputSynthesizer::WaylandInputSynthesizer(std::unique_ptr<InputSynthesizer> fallback, DesktopNotifier &notifier,
                                                 std::unique_ptr<PortalRemoteDesktop> portal)
    : m_fallback(std::move(fallback))
    , m_notifier(notifier)
    , m_portal(std::move(portal))
{
    connect();
}

WaylandInputSynthesizer::~WaylandInputSynthesizer()
{
    disconnect();
}

// With no Wayland path, an available portal is reported as the path even though connect never
// chose it.
KeystrokePath WaylandInputSynthesizer::path() const
{
    // The portal needs no Wayland connection of ours.
    return m_path == KeystrokePath::none && m_portal ? KeystrokePath::remoteDesktop : m_path;
}

// Returns false only when the display cannot be reached or the first round trip fails; finding no
// usable protocol still returns true, with m_path left as none.
bool WaylandInputSynthesizer::connect()
{
    m_display = wl_display_connect(nullptr);
    if (!m_display)
        return false;
    struct Found {
        std::uint32_t seat = 0, virtualKeyboard = 0, fakeInput = 0, fakeInputVersion = 0;
        QStringList globals;
    } found;
    static const wl_registry_listener listener{
        [](void *data, wl_registry *, uint32_t name, const char *interface, uint32_t version) {
            auto *found = static_cast<Found *>(data);
            found->globals << QString::fromLatin1(interface);
            const QByteArray which(interface);
            // Only the first seat announced is kept.
            if (which == wl_seat_interface.name && !found->seat)
                found->seat = name;
            else if (which == zwp_virtual_keyboard_manager_v1_interface.name)
                found->virtualKeyboard = name;
            else if (which == org_kde_kwin_fake_input_interface.name) {
                found->fakeInput = name;
                found->fakeInputVersion = version;
            }
        },
        [](void *, wl_registry *, uint32_t) {},
    };
    auto *registry = wl_display_get_registry(m_display);
    // Kept as a plain proxy so disconnect can destroy it along with the others.
    m_registry = reinterpret_cast<wl_proxy *>(registry);
    wl_registry_add_listener(registry, &listener, &found);
    // The round trip makes the compositor announce every global, filling `found` before the path
    // is chosen.
    if (wl_display_roundtrip(m_display) < 0) {
        disconnect();
        return false;
    }
    m_path = chooseKeystrokePath(found.globals);
    // Keys through KWin's fake input need its version 4 (keyboard_key).
    if (m_path == KeystrokePath::fakeInput && found.fakeInputVersion < 4)
        m_path = found.virtualKeyboard ? KeystrokePath::virtualKeyboard : KeystrokePath::none;
    if (m_path == KeystrokePath::fakeInput) {
        m_manager =
            static_cast<wl_proxy *>(wl_registry_bind(registry, found.fakeInput, &org_kde_kwin_fake_input_interface, 4));
    } else if (m_path == KeystrokePath::virtualKeyboard && found.seat) {
        m_seat = static_cast<wl_proxy *>(wl_registry_bind(registry, found.seat, &wl_seat_interface, 1));
        m_manager = static_cast<wl_proxy *>(
            wl_registry_bind(registry, found.virtualKeyboard, &zwp_virtual_keyboard_manager_v1_interface, 1));
        m_keyboard = reinterpret_cast<wl_proxy *>(zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(
            reinterpret_cast<zwp_virtual_keyboard_manager_v1 *>(m_manager), reinterpret_cast<wl_seat *>(m_seat)));
    } else if (m_path == KeystrokePath::virtualKeyboard) {
        m_path = KeystrokePath::none;
    }
    return true;
}

// Safe to call twice: it returns early once m_display is null.
void WaylandInputSynthesizer::disconnect()
{
    if (!m_display)
        return;
    if (m_keyboard)
        zwp_virtual_keyboard_v1_destroy(reinterpret_cast<zwp_virtual_keyboard_v1 *>(m_keyboard));
    // Neither the virtual keyboard manager nor fake input has a destructor request.
    for (wl_proxy *proxy : {m_manager, m_seat, m_registry}) {
        if (proxy)
            wl_proxy_destroy(proxy);
    }
    // Flushing first makes the destroy requests reach the compositor before the connection closes.
    wl_display_flush(m_display);
    wl_display_disconnect(m_display);
    m_display = nullptr;
    m_registry = m_seat = m_manager = m_keyboard = nullptr;
    // Clearing these makes a new connection authenticate again and receive its keymap again before
    // any key.
    m_authenticated = false;
    m_keymapChord.reset();
}

// The chord is checked first, so a chord with no known key sends nothing and falls back to nothing
// either.
void WaylandInputSynthesizer::postPasteKeystroke(QKeyCombination chord)
{
    const std::optional<PasteKeys> keys = pasteKeys(chord);
    if (!keys) {
        qCWarning(lcInput).noquote() << "no key of this keyboard types the paste keystroke"
                                     << QKeySequence(chord).toString();
        return;
    }
    // A compositor that went away (or closed our connection over an error) is asked
    // again: it may have been restarted.
    if (m_display && wl_display_get_error(m_display) != 0)
        disconnect();
    if (!m_display)
        connect();
    // With no Wayland path the portal is tried, given tellUserToPaste as the fallback it may run.
    if ((m_path == KeystrokePath::none || !m_display) && m_portal) {
        m_portal->paste(chord, [this, chord] { tellUserToPaste(chord); });
        return;
    }
    if (m_path == KeystrokePath::none || !m_display) {
        tellUserToPaste(chord);
        return;
    }
    // A refused keystroke is only logged; the user is not told to paste by hand in this case.
    if (!send(chord, *keys))
        qCWarning(lcInput) << "the compositor did not take the paste keystroke";
}

// Runs the fallback synthesizer when there is one, and always shows the notification.
void WaylandInputSynthesizer::tellUserToPaste(QKeyCombination chord)
{
    if (m_fallback)
        m_fallback->postPasteKeystroke(chord);
    // The item is on the clipboard: the user finishes the paste.
    m_notifier.inform(
        QStringLiteral("Copied — press %1 to paste").arg(QKeySequence(chord).toString(QKeySequence::NativeText)),
        QString());
}

bool WaylandInputSynthesizer::send(QKeyCombination chord, const PasteKeys &keys)
{
    if (m_path == KeystrokePath::fakeInput) {
        auto *fake = reinterpret_cast<org_kde_kwin_fake_input *>(m_manager);
        // Authentication is sent once per connection; disconnect resets the flag.
        if (!m_authenticated) {
            org_kde_kwin_fake_input_authenticate(fake, "Brisklet", "Paste the item you chose in Brisklet");
            m_authenticated = true;
        }
        // Modifiers go down in table order, then the key goes down and up, then the modifiers come
        // up in reverse.
        for (const std::uint32_t code : keys.modifiers)
            org_kde_kwin_fake_input_keyboard_key(fake, code, WL_KEYBOARD_KEY_STATE_PRESSED);
        org_kde_kwin_fake_input_keyboard_key(fake, keys.key, WL_KEYBOARD_KEY_STATE_PRESSED);
        org_kde_kwin_fake_input_keyboard_key(fake, keys.key, WL_KEYBOARD_KEY_STATE_RELEASED);
        for (auto it = keys.modifiers.crbegin(); it != keys.modifiers.crend(); ++it)
            org_kde_kwin_fake_input_keyboard_key(fake, *it, WL_KEYBOARD_KEY_STATE_RELEASED);
    } else {
        auto *keyboard = reinterpret_cast<zwp_virtual_keyboard_v1 *>(m_keyboard);
        // An empty m_keymapChord, as after disconnect, also differs from any chord, so each new
        // connection gets a keymap first.
        if (m_keymapChord != chord) {
            const QByteArray keymap = pasteKeymap(chord);
            const int fd = memfd_create("brisklet-keymap", MFD_CLOEXEC);
            if (fd < 0)
                return false;
            // The compositor maps the text with its terminating NUL.
            const bool written = ::write(fd, keymap.constData(), size_t(keymap.size()) + 1) == keymap.size() + 1;
            if (written)
                zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                               std::uint32_t(keymap.size() + 1));
            ::close(fd);
            if (!written)
                return false;
            // Recorded only after the keymap was sent, so a failed attempt is retried at the next
            // paste.
            m_keymapChord = chord;
        }
        // wlroots takes the modifier state from the modifiers request, not from the
        // modifier keys, so both are sent: the keys for clients that watch them.
        std::uint32_t time = milliseconds();
        for (const std::uint32_t code : keys.modifiers)
            zwp_virtual_keyboard_v1_key(keyboard, time, code, WL_KEYBOARD_KEY_STATE_PRESSED);
        zwp_virtual_keyboard_v1_modifiers(keyboard, keys.modifierMask, 0, 0, 0);
        zwp_virtual_keyboard_v1_key(keyboard, time, keys.key, WL_KEYBOARD_KEY_STATE_PRESSED);
        // The release is stamped one millisecond after the press, and the modifier releases share
        // that later time.
        zwp_virtual_keyboard_v1_key(keyboard, ++time, keys.key, WL_KEYBOARD_KEY_STATE_RELEASED);
        zwp_virtual_keyboard_v1_modifiers(keyboard, 0, 0, 0, 0);
        for (auto it = keys.modifiers.crbegin(); it != keys.modifiers.crend(); ++it)
            zwp_virtual_keyboard_v1_key(keyboard, time, *it, WL_KEYBOARD_KEY_STATE_RELEASED);
    }
    // The round trip flushes the keys and shows whether the compositor refused them.
    return wl_display_roundtrip(m_display) >= 0;
}

// `portal` may be null; only its refusal state is read.
WaylandInputPermission::WaylandInputPermission(KeystrokePath path, QString compositor,
                                               const PortalRemoteDesktop *portal)
    : m_path(path)
    , m_compositor(std::move(compositor))
    , m_portal(portal)
{
}

// A null portal, or one that has not been refused, counts as granted; KeystrokePath::none is never
// granted.
bool WaylandInputPermission::isGranted() const
{
    // The portal asks the user at the first paste; a refusal shows the card.
    if (m_path == KeystrokePath::remoteDesktop)
        return !(m_portal && m_portal->wasRefused());
    return m_path == KeystrokePath::virtualKeyboard || m_path == KeystrokePath::fakeInput;
}

// Three phrases for the permission card, picked by compositor name: exactly "KWin", a name
// starting with "GNOME", or any other.
QStringList WaylandInputPermission::guidance() const
{
    if (m_compositor == QLatin1String("KWin"))
        return {QStringLiteral("KDE Plasma allows it to"), QStringLiteral("programs its desktop file names"),
                QStringLiteral("Open Settings shows how")};
    if (m_compositor.startsWith(QLatin1String("GNOME")))
        return {QStringLiteral("GNOME asks once for"), QStringLiteral("Remote Desktop access"),
                QStringLiteral("Open Settings shows how")};
    return {QStringLiteral("This compositor offers"), QStringLiteral("no virtual keyboard"),
            QStringLiteral("Open Settings shows how")};
}

// Any failure (no cache location, unreadable resource, directory or file not writable) returns
// without a word.
void WaylandInputPermission::openSettings()
{
    // The page ships inside the program; it is written out for the browser to show.
    QFile page(QStringLiteral(":/brisklet/help/synthetic-input.html"));
    const QString directory = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (directory.isEmpty() || !page.open(QIODevice::ReadOnly) || !QDir().mkpath(directory))
        return;
    QFile copy(directory + QStringLiteral("/synthetic-input.html"));
    // Truncating replaces any copy left by an earlier call.
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate) || copy.write(page.readAll()) < 0)
        return;
    // Closing flushes the page to disk before the browser is asked to open it.
    copy.close();
    QDesktopServices::openUrl(QUrl::fromLocalFile(copy.fileName()));
}

} // namespace brisklet::wayland
