// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// The panel program, loaded by brisklet when no Brisklet runs yet: the composition
// root of the application.
#include "app/appdelegate.h"
#include "app/doctor.h"
#include "app/settingsfile.h"
#include "app/singleinstance.h"

#include <QApplication>

#include <cstdio>

using namespace brisklet;

extern "C" __attribute__((visibility("default"))) int brisklet_run_panel(int &argc, char **argv, const QString &command)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb"); // the clipboard, pointer and input back ends are X11's

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Brisklet"));
    QApplication::setApplicationName(QStringLiteral("Brisklet"));
    QApplication::setApplicationVersion(QStringLiteral(BRISKLET_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("com.quorvane.brisklet"));
    QApplication::setWindowIcon(AppDelegate::applicationIcon());
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance;
    std::unique_ptr<QSettings> settings = openSettings();
    AppDelegate delegate(*settings);
    // Listening comes first: a Brisklet that started at the same moment and won the
    // socket takes the command, and this one exits. Every Brisklet answers later starts,
    // one without its history too (it tries the history again when asked to show it).
    const SingleInstance::Listening listening =
        instance.listen([&delegate](const QString &received) { delegate.handleCommand(received); });
    if (listening == SingleInstance::Listening::anotherIsRunning) {
        instance.sendToRunning(command.isEmpty() ? QStringLiteral("briskletPing") : command);
        return 0;
    }
    SingleInstance::removeLegacySockets();
    if (delegate.launch() && !command.isEmpty())
        delegate.handleCommand(command);
    return app.exec();
}

// `brisklet --doctor`: what this session offers Brisklet, and what to do about what it
// lacks.
extern "C" __attribute__((visibility("default"))) int brisklet_doctor(int &argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::fputs(qPrintable(doctorReport(gatherSessionFacts())), stdout);
    return 0;
}
