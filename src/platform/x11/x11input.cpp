// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "x11input.h"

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

struct X11InputSynthesizer::Display {
    ::Display *handle = XOpenDisplay(nullptr);
    ~Display()
    {
        if (handle)
            XCloseDisplay(handle);
    }
};

X11InputSynthesizer::X11InputSynthesizer() : m_display(std::make_unique<Display>()) {}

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

void X11InputSynthesizer::clickAt(QPointF position)
{
    ::Display *display = m_display->handle;
    if (!hasXTest(display))
        return;
    XTestFakeMotionEvent(display, -1, int(position.x()), int(position.y()), CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
}

X11InputPermission::X11InputPermission()
{
    ::Display *display = XOpenDisplay(nullptr);
    m_granted = hasXTest(display);
    if (display)
        XCloseDisplay(display);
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
