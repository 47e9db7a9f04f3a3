// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "x11globalshortcut.h"

#include "keysyms.h"
#include "xcbsupport.h"

#include <QSocketNotifier>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace brisklet::x11 {

namespace {

// Lock (Caps Lock) and Mod2 (Num Lock) must not stop the shortcut.
constexpr unsigned int lockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

int ignoreErrors(::Display *, XErrorEvent *)
{
    return 0;
}

} // namespace

struct X11GlobalShortcut::Connection {
    ::Display *display = XOpenDisplay(nullptr);
    ~Connection()
    {
        if (display)
            XCloseDisplay(display);
    }
};

X11GlobalShortcut::X11GlobalShortcut() : m_connection(std::make_unique<Connection>())
{
    if (!m_connection->display)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(m_connection->display), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { readEvents(); });
    m_drain = std::make_unique<QueuedDrain>([this] {
        if (XQLength(m_connection->display) > 0)
            readEvents();
    });
}

X11GlobalShortcut::~X11GlobalShortcut()
{
    ungrab();
}

void X11GlobalShortcut::ungrab()
{
    ::Display *display = m_connection->display;
    if (!display || !m_keycode)
        return;
    for (const unsigned int variant : lockVariants)
        XUngrabKey(display, int(m_keycode), m_modifiers | variant, DefaultRootWindow(display));
    XFlush(display);
    m_keycode = 0;
}

GlobalShortcut::Grab X11GlobalShortcut::setShortcut(const QKeySequence &sequence, std::function<void()> activated)
{
    ungrab();
    m_activated = std::move(activated);
    ::Display *display = m_connection->display;
    if (sequence.isEmpty())
        return Grab::Set;
    if (!display)
        return Grab::Unavailable;
    const QKeyCombination combination = sequence[0];
    const KeySym keysym = keysymFor(combination.key());
    const KeyCode keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
    if (!keycode)
        return Grab::UnknownKey;
    unsigned int modifiers = 0;
    const Qt::KeyboardModifiers qt = combination.keyboardModifiers();
    if (qt & Qt::ControlModifier)
        modifiers |= ControlMask;
    if (qt & Qt::ShiftModifier)
        modifiers |= ShiftMask;
    if (qt & Qt::AltModifier)
        modifiers |= Mod1Mask;
    if (qt & Qt::MetaModifier)
        modifiers |= Mod4Mask;

    // A combination another program holds makes XGrabKey fail with BadAccess.
    XSync(display, False);
    if (m_drain)
        m_drain->schedule(); // the sync may have queued key events
    static bool failed;
    failed = false;
    auto *previous = XSetErrorHandler([](::Display *d, XErrorEvent *e) {
        failed = true;
        return ignoreErrors(d, e);
    });
    for (const unsigned int variant : lockVariants)
        XGrabKey(display, keycode, modifiers | variant, DefaultRootWindow(display), True, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    if (m_drain)
        m_drain->schedule(); // the sync may have queued key events
    XSetErrorHandler(previous);
    m_keycode = keycode;
    m_modifiers = modifiers;
    if (failed) {
        ungrab();
        return Grab::Taken;
    }
    return Grab::Set;
}

void X11GlobalShortcut::readEvents()
{
    ::Display *display = m_connection->display;
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        // The modifiers may already be up when the key comes up: match the key alone.
        if (event.type == KeyRelease && event.xkey.keycode == m_keycode && m_activated)
            m_activated();
    }
}

} // namespace brisklet::x11
