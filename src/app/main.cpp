// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// Brisklet: the composition root. `brisklet --show` and `brisklet --settings` hand
// their command to a Brisklet already running for this user, display and data
// directory, and exit; `brisklet --help`, `--version` and `--autostart on|off` answer
// and exit.
#include "app/appdelegate.h"
#include "app/coreservices.h"
#include "app/singleinstance.h"
#include "app/startatlogin.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSettings>

#include <cstdio>
#include <memory>
#include <optional>

using namespace brisklet;

namespace {

// What the command line asks for: a command for the panel, or a finished job.
struct Request {
    QString command;
    std::optional<int> exitCode;
};

Request parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Clipboard history at the top of your screen."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption show(QStringLiteral("show"),
                                  QStringLiteral("Open the panel (starting Brisklet if it is not running)."));
    const QCommandLineOption settings(QStringLiteral("settings"), QStringLiteral("Open the settings page."));
    const QCommandLineOption autostart(QStringLiteral("autostart"),
                                       QStringLiteral("Start Brisklet at login (on) or not (off), and exit."),
                                       QStringLiteral("on|off"));
    parser.addOptions({show, settings, autostart});
    const auto fail = [](const QString &message) {
        std::fprintf(stderr, "brisklet: %s\nTry 'brisklet --help' for the options.\n", qPrintable(message));
        return Request{{}, 2};
    };
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    if (parser.isSet(help))
        parser.showHelp(0); // exits
    if (parser.isSet(version))
        parser.showVersion(); // exits
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));
    if (parser.isSet(autostart)) {
        const QString value = parser.value(autostart);
        if (value != QLatin1String("on") && value != QLatin1String("off"))
            return fail(QStringLiteral("--autostart takes on or off, not '%1'.").arg(value));
        std::unique_ptr<QSettings> stored = openSettings();
        if (!StartAtLogin().choose(value == QLatin1String("on"), *stored)) {
            std::fprintf(stderr, "brisklet: %s could not be written.\n", qPrintable(StartAtLogin::entryPath()));
            return Request{{}, 1};
        }
        return Request{{}, 0};
    }
    if (parser.isSet(show))
        return Request{QStringLiteral("briskletShowPanel"), {}};
    if (parser.isSet(settings))
        return Request{QStringLiteral("briskletShowSettings"), {}};
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb"); // the clipboard, pointer and input back ends are X11's

    QString command;
    {
        // The command line, and handing a command to the Brisklet already running, need
        // no display: without one, a second `brisklet --show` is done in a few
        // milliseconds.
        QCoreApplication messenger(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("brisklet"));
        QCoreApplication::setApplicationVersion(QStringLiteral(BRISKLET_VERSION));
        const Request request = parseCommandLine(QCoreApplication::arguments());
        if (request.exitCode)
            return *request.exitCode;
        command = request.command;
        if (SingleInstance().sendToRunning(command.isEmpty() ? QStringLiteral("briskletPing") : command))
            return 0;
    }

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
    // Only a Brisklet with its history answers later starts: one that could not open
    // it (a broken or unreadable file) must not keep a working one from starting once
    // the user has mended it.
    if (delegate.launch())
        instance.listen([&delegate](const QString &received) { delegate.handleCommand(received); });
    if (!command.isEmpty())
        delegate.handleCommand(command);
    return app.exec();
}
