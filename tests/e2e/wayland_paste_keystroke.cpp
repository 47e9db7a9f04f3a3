// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// Test helper: Brisklet's Wayland input back end, as Brisklet builds it in a Wayland
// session, on its own. Prints "path: <path>" once connected, then posts one paste
// keystroke for every chord read from stdin ("Ctrl+V") and prints "sent" after each;
// a session without a keystroke path shows Brisklet's notice instead, as Brisklet does.
// With --xtest it posts through XTEST instead (the X11 back end), for comparison.
#include "platform/desktopnotifier.h"
#include "platform/wayland/portalremotedesktop.h"
#include "platform/wayland/waylandinput.h"
#include "platform/x11/x11input.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QSocketNotifier>

#include <cstdio>
#include <iostream>
#include <string>

using namespace brisklet;

int main(int argc, char **argv)
{
    // No window: the keystroke goes through the back end's own connection (XTEST too).
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    DesktopNotifier notifier([](const QString &summary, const QString &) {
        std::printf("notice: %s\n", qPrintable(summary));
        std::fflush(stdout);
    });
    std::unique_ptr<InputSynthesizer> input;
    if (app.arguments().contains(QStringLiteral("--xtest"))) {
        input = std::make_unique<x11::X11InputSynthesizer>();
        std::printf("path: XTEST\n");
    } else {
        auto wayland = std::make_unique<wayland::WaylandInputSynthesizer>(nullptr, notifier);
        const char *name = "none";
        switch (wayland->path()) {
        case wayland::KeystrokePath::virtualKeyboard: name = "virtual keyboard"; break;
        case wayland::KeystrokePath::fakeInput: name = "fake input"; break;
        case wayland::KeystrokePath::remoteDesktop: name = "remote desktop"; break;
        case wayland::KeystrokePath::none: break;
        }
        std::printf("path: %s\n", name);
        input = std::move(wayland);
    }
    std::fflush(stdout);
    QSocketNotifier lines(0, QSocketNotifier::Read);
    QObject::connect(&lines, &QSocketNotifier::activated, &app, [&] {
        std::string line;
        do {
            if (!std::getline(std::cin, line)) {
                app.quit();
                return;
            }
            input->postPasteKeystroke(QKeySequence(QString::fromStdString(line))[0]);
            std::printf("sent\n");
            std::fflush(stdout);
        } while (std::cin.rdbuf()->in_avail() > 0);
    });
    return app.exec();
}
