// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "qtscheduler.h"

#include <QTimer>

namespace brisklet {

ScheduledTask QtScheduler::after(std::chrono::milliseconds delay, std::function<void()> callback)
{
    ScheduledTask::Token token;
    QTimer::singleShot(delay, Qt::PreciseTimer, &m_context, [token, callback = std::move(callback)] {
        if (token.fire())
            callback();
    });
    return ScheduledTask(token);
}

} // namespace brisklet
