// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "x11input.h"

#include "desktopscale.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUrl>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace brisklet::x11 {

namespace {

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

void X11InputSynthesizer::postPasteKeystroke()
{
    ::Display *display = m_display->handle;
    if (!hasXTest(display))
        return;
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode v = XKeysymToKeycode(display, XK_v);
    if (!control || !v)
        return;
    XTestFakeKeyEvent(display, control, True, CurrentTime);
    XTestFakeKeyEvent(display, v, True, CurrentTime);
    XTestFakeKeyEvent(display, v, False, CurrentTime);
    XTestFakeKeyEvent(display, control, False, CurrentTime);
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
