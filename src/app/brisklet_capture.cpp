// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// brisklet-capture: the history store and the capture on the real clipboard,
// without the panel. Prints one line per capture: type, id, the milliseconds the main
// thread spent on it (never the content) and the monotonic clock's time it was stored
// at (milliseconds, to set beside another process's); and "read <n>" once the capture has
// read a change, with the number of copies read but not yet stored ("change" comes
// just before the capture reads it).
//   --heartbeat[=N]   also prints "alive <ms>" every N ms (100 by default), to watch
//                     the event loop: the monotonic clock's time, as in the "captured"
//                     lines (the time Qt's log pattern %{time boot} gives a warning).
#include "app/coreservices.h"
#include "model/clipboardpanelmodel.h"
#include "platform/pasteboard.h"
#include "platform/quitsignals.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSettings>
#include <QTimer>

#include <cstdio>
#include <ctime>

using namespace brisklet;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb"); // the X11 clipboard needs the xcb platform
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Brisklet"));
    QGuiApplication::setApplicationName(QStringLiteral("Brisklet"));
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // SIGTERM quits as the application does: in order, or by the deadline.
    QuitOnSignals quitOnSignals;

    // Connected before the model, so it runs before the capture a new snapshot starts.
    QElapsedTimer captureTime;
    ClipboardPanelModel *model = nullptr;
    const auto timeCaptures = [&](Pasteboard &pasteboard) {
        QObject::connect(&pasteboard, &Pasteboard::contentChanged, &app, [&] {
            captureTime.start();
            std::printf("change\n");
            // Queued: runs once the capture (connected after this) has read the change.
            QTimer::singleShot(0, &app, [&] {
                if (model)
                    std::printf("read %lld\n", static_cast<long long>(model->capturesWaiting()));
            });
        });
    };
    std::unique_ptr<QSettings> settings = openSettings();
    QString error;
    std::unique_ptr<CoreServices> core = CoreServices::create(*settings, &error, timeCaptures);
    if (!core) {
        std::fprintf(stderr, "brisklet-capture: %s\n", qPrintable(error));
        return 1;
    }
    if (!core->isWatchingClipboard()) {
        std::fprintf(stderr, "brisklet-capture: cannot watch the clipboard\n");
        return 1;
    }
    model = &core->model();
    QObject::connect(&core->model(), &ClipboardPanelModel::itemCaptured, &app, [&](const ClipboardItem &item) {
        const double ms = captureTime.isValid() ? double(captureTime.nsecsElapsed()) / 1e6 : 0.0;
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("captured %s %s %.2f %.3f\n", qPrintable(rawValue(item.type)), qPrintable(item.id), ms,
                    double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6);
    });
    std::printf("ready\n");

    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    for (const QString &argument : app.arguments()) {
        if (argument != QLatin1String("--heartbeat") && !argument.startsWith(QLatin1String("--heartbeat=")))
            continue;
        const int interval = argument.contains(QLatin1Char('=')) ? argument.section(QLatin1Char('='), 1).toInt() : 100;
        QObject::connect(&heartbeat, &QTimer::timeout, &app, [] {
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("alive %lld\n", static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
        });
        heartbeat.start(std::max(interval, 1));
    }
    return app.exec();
}
