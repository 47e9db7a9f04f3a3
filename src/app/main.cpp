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
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Brisklet"));
    QApplication::setApplicationName(QStringLiteral("Brisklet"));
    QApplication::setApplicationVersion(QStringLiteral(BRISKLET_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("com.quorvane.brisklet"));
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList arguments = app.arguments();
    QString command;
    if (arguments.contains(QStringLiteral("--show")))
        command = QStringLiteral("briskletShowPanel");
    else if (arguments.contains(QStringLiteral("--settings")))
        command = QStringLiteral("briskletShowSettings");

    SingleInstance instance;
    if (instance.sendToRunning(command.isEmpty() ? QStringLiteral("briskletPing") : command))
        return 0;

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
