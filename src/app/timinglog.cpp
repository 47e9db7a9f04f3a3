// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "timinglog.h"

#include "model/modellogging.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <QTimer>

#include <ctime>

namespace brisklet {

void installTimingLog(QQuickWindow &window)
{
    if (!lcTiming().isDebugEnabled())
        return;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window,
                     [] { qCDebug(lcTiming).noquote() << "frame" << QDateTime::currentMSecsSinceEpoch(); });
    // A 2 ms heartbeat: a beat that comes late by 4 ms or more found the main thread
    // busy for that long (only while timing is logged: it wakes the program 500 times
    // a second). Beside the wall time, the CPU time the main thread spent meanwhile: on
    // a loaded machine a stretch can be long with little work of ours in it.
    auto *heartbeat = new QTimer(&window);
    heartbeat->setTimerType(Qt::PreciseTimer);
    heartbeat->setInterval(2);
    auto *since = new QElapsedTimer;
    since->start();
    const auto threadCpuNs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    };
    QObject::connect(heartbeat, &QTimer::timeout, heartbeat, [since, threadCpuNs, cpuBefore = threadCpuNs()]() mutable {
        const qint64 late = since->nsecsElapsed() - 2000000;
        since->restart();
        const qint64 cpu = threadCpuNs();
        if (late >= 4000000)
            qCDebug(lcTiming).noquote() << "busy" << late / 1000 << QDateTime::currentMSecsSinceEpoch()
                                        << (cpu - cpuBefore) / 1000;
        cpuBefore = cpu;
    });
    QObject::connect(heartbeat, &QObject::destroyed, [since] { delete since; });
    heartbeat->start();
}

} // namespace brisklet
