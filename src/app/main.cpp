// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// brisklet: `brisklet --show` and `brisklet --settings` hand their command to a
// Brisklet already running for this user, display and data directory, and exit;
// `brisklet --help`, `--version` and `--autostart on|off` answer and exit. This program
// links only Qt's core and network libraries, so those answers come without loading the
// display, widget and scene libraries; when no Brisklet runs, it loads the panel
// (brisklet-panel.so, beside it or in Brisklet's library folder) and runs it in this
// process.
#include "app/settingsfile.h"
#include "app/singleinstance.h"
#include "app/startatlogin.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <dlfcn.h>
#include <malloc.h>
#include <memory>
#include <optional>

using namespace brisklet;

namespace {

// What the command line asks for: a command for the panel, or a finished job.
struct Request {
    QString command;
    bool doctor = false;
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
    const QCommandLineOption doctor(QStringLiteral("doctor"),
                                    QStringLiteral("Tell how Brisklet reaches the clipboard, paste and shortcuts in "
                                                   "this session, and what is missing, and exit."));
    parser.addOptions({show, settings, autostart, doctor});
    const auto fail = [](const QString &message) {
        std::fprintf(stderr, "brisklet: %s\nTry 'brisklet --help' for the options.\n", qPrintable(message));
        return Request{{}, false, 2};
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
            return Request{{}, false, 1};
        }
        return Request{{}, false, 0};
    }
    if (parser.isSet(doctor))
        return Request{{}, true, {}};
    if (parser.isSet(show))
        return Request{QStringLiteral("briskletShowPanel"), false, {}};
    if (parser.isSet(settings))
        return Request{QStringLiteral("briskletShowSettings"), false, {}};
    return {};
}

// The panel program's entries, as brisklet-panel.so exports them.
using RunPanel = int (*)(int &argc, char **argv, const QString &command);
using RunDoctor = int (*)(int &argc, char **argv);

QString panelModule()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/brisklet-panel.so");
    if (QFileInfo::exists(beside))
        return beside;
    return QStringLiteral(BRISKLET_HELPER_DIR "/brisklet-panel.so");
}

} // namespace

int main(int argc, char **argv)
{
    // A screenshot passes through buffers of about 32 MiB (the transfer, the decoded
    // picture, its encodings). glibc would serve such buffers from its heaps once the
    // first was freed (its mmap threshold follows the largest freed block up to 32 MiB)
    // and keep them there; a fixed threshold maps each one alone and unmaps it when freed.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);

    QString command;
    QString module;
    bool doctor = false;
    {
        QCoreApplication messenger(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("brisklet"));
        QCoreApplication::setApplicationVersion(QStringLiteral(BRISKLET_VERSION));
        const Request request = parseCommandLine(QCoreApplication::arguments());
        if (request.exitCode)
            return *request.exitCode;
        command = request.command;
        doctor = request.doctor;
        if (!doctor && SingleInstance().sendToRunning(command.isEmpty() ? QStringLiteral("briskletPing") : command))
            return 0;
        module = panelModule();
    }

    void *panel = dlopen(QFile::encodeName(module).constData(), RTLD_LAZY | RTLD_LOCAL);
    if (doctor) {
        const auto runDoctor = panel ? reinterpret_cast<RunDoctor>(dlsym(panel, "brisklet_doctor")) : nullptr;
        if (!runDoctor) {
            std::fprintf(stderr, "brisklet: the panel could not be loaded: %s\n", dlerror());
            return 1;
        }
        return runDoctor(argc, argv);
    }
    const auto run = panel ? reinterpret_cast<RunPanel>(dlsym(panel, "brisklet_run_panel")) : nullptr;
    if (!run) {
        std::fprintf(stderr, "brisklet: the panel could not be loaded: %s\n", dlerror());
        return 1;
    }
    return run(argc, argv, command);
}
