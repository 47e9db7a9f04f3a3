// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// Brisklet: the composition root. `brisklet --show` and `brisklet --settings` hand
// their command to a Brisklet already running for this user, display and data
// directory, and exit.
#include "app/appdelegate.h"
#include "app/coreservices.h"
#include "app/singleinstance.h"

#include <QApplication>
#include <QSettings>

#include <memory>

using namespace brisklet;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb"); // the clipboard, pointer and input back ends are X11's

    QString command;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--show") == 0)
            command = QStringLiteral("briskletShowPanel");
        else if (qstrcmp(argv[i], "--settings") == 0 && command.isEmpty())
            command = QStringLiteral("briskletShowSettings");
    }
    {
        // Handing a command to the Brisklet already running needs no display: without
        // one, a second `brisklet --show` is done in a few milliseconds.
        QCoreApplication messenger(argc, argv);
        if (SingleInstance().sendToRunning(command.isEmpty() ? QStringLiteral("briskletPing") : command))
            return 0;
    }

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Brisklet"));
    QApplication::setApplicationName(QStringLiteral("Brisklet"));
    QApplication::setApplicationVersion(QStringLiteral(BRISKLET_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("com.quorvane.brisklet"));
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance;
    std::unique_ptr<QSettings> settings = openSettings();
    AppDelegate delegate(*settings);
    // Only a Brisklet with its history answers later starts: one that could not open
    // it (a broken or unreadable file) must not keep a working one from starting once
    // the user has mended it.
    if (delegate.launch())
        instance.listen([&delegate](const QString &received) { delegate.handleCommand(received); });
    if (!command.isEmpty())
        delegate.handleCommand(command);
    return app.exec();
}
