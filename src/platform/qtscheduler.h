// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/scheduler.h"

#include <QObject>

namespace brisklet {

// Scheduler on the Qt event loop of the thread that owns it.
class QtScheduler final : public Scheduler {
public:
    ScheduledTask after(std::chrono::milliseconds delay, std::function<void()> callback) override;

private:
    QObject m_context; // timers die with the scheduler
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
};

} // namespace brisklet
