// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "timinglog.h"

#include "model/modellogging.h"

#include <QAbstractEventDispatcher>
#include <QDateTime>
#include <QElapsedTimer>
#include <QQuickWindow>

namespace brisklet {

void installTimingLog(QQuickWindow &window)
{
    if (!lcTiming().isDebugEnabled())
        return;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window,
                     [] { qCDebug(lcTiming).noquote() << "frame" << QDateTime::currentMSecsSinceEpoch(); });
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return;
    auto *busy = new QElapsedTimer;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, [busy] {
        if (!busy->isValid())
            busy->start();
    });
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, [busy] {
        if (!busy->isValid())
            return;
        const qint64 elapsed = busy->nsecsElapsed();
        busy->invalidate();
        if (elapsed >= 4000000)
            qCDebug(lcTiming).noquote() << "busy" << elapsed / 1000 << QDateTime::currentMSecsSinceEpoch();
    });
    QObject::connect(dispatcher, &QObject::destroyed, [busy] { delete busy; });
}

} // namespace brisklet
