// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "x11input.h"

#include "keysyms.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QUrl>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace brisklet::x11 {

namespace {

Q_LOGGING_CATEGORY(lcInput, "brisklet.x11", QtWarningMsg)

bool hasXTest(::Display *display)
{
    int event = 0, error = 0, major = 0, minor = 0;
    return display && XTestQueryExtension(display, &event, &error, &major, &minor);
}

} // namespace

struct XlibDisplay {
    ::Display *handle = XOpenDisplay(nullptr);
    ~XlibDisplay()
    {
        if (handle)
            XCloseDisplay(handle);
    }
};

X11InputSynthesizer::X11InputSynthesizer() : m_display(std::make_unique<XlibDisplay>()) {}

X11InputSynthesizer::~X11InputSynthesizer() = default;

void X11InputSynthesizer::postPasteKeystroke(QKeyCombination chord)
{
    ::Display *display = m_display->handle;
    if (!hasXTest(display))
        return;
    const KeyCode key = XKeysymToKeycode(display, keysymFor(chord.key()));
    if (!key) {
        qCWarning(lcInput).noquote() << "no key of this keyboard types the paste keystroke"
                                     << QKeySequence(chord).toString();
        return;
    }
    QList<KeyCode> modifiers;
    for (const auto &[modifier, keysym] :
         {std::pair{Qt::ControlModifier, XK_Control_L}, std::pair{Qt::ShiftModifier, XK_Shift_L},
          std::pair{Qt::AltModifier, XK_Alt_L}, std::pair{Qt::MetaModifier, XK_Super_L}}) {
        if (chord.keyboardModifiers().testFlag(modifier)) {
            if (const KeyCode code = XKeysymToKeycode(display, keysym))
                modifiers << code;
        }
    }
    for (const KeyCode modifier : std::as_const(modifiers))
        XTestFakeKeyEvent(display, modifier, True, CurrentTime);
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    for (auto it = modifiers.crbegin(); it != modifiers.crend(); ++it)
        XTestFakeKeyEvent(display, *it, False, CurrentTime);
    XFlush(display);
}

X11InputPermission::X11InputPermission() : m_display(std::make_unique<XlibDisplay>()) {}

X11InputPermission::~X11InputPermission() = default;

bool X11InputPermission::isGranted() const
{
    // Asked anew every time: a display that was not there at start (Brisklet started
    // before the session's X server was ready) is connected to when it is.
    if (!m_display->handle)
        m_display->handle = XOpenDisplay(nullptr);
    return hasXTest(m_display->handle);
}

QStringList X11InputPermission::guidance() const
{
    return {QStringLiteral("An X11 (Xorg) session"), QStringLiteral("with the XTEST extension on"),
            QStringLiteral("Open Settings shows how")};
}

void X11InputPermission::openSettings()
{
    // The page ships inside the program; it is written out for the browser to show.
    QFile page(QStringLiteral(":/brisklet/help/synthetic-input.html"));
    const QString directory = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (directory.isEmpty() || !page.open(QIODevice::ReadOnly) || !QDir().mkpath(directory))
        return;
    QFile copy(directory + QStringLiteral("/synthetic-input.html"));
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate) || copy.write(page.readAll()) < 0)
        return;
    copy.close();
    QDesktopServices::openUrl(QUrl::fromLocalFile(copy.fileName()));
}

} // namespace brisklet::x11
