// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/scheduler.h"

#include <algorithm>
#include <vector>

namespace brisklet::test {

// Time that moves only when a test calls advance(); due callbacks fire in order of
// due time, then of scheduling.
class ManualScheduler final : public Scheduler {
public:
    ScheduledTask after(std::chrono::milliseconds delay, std::function<void()> callback) override
    {
        ScheduledTask::Token token;
        m_pending.push_back({m_now + delay.count(), m_sequence++, token, std::move(callback)});
        return ScheduledTask(token);
    }

    void advance(std::chrono::milliseconds by)
    {
        const qint64 target = m_now + by.count();
        for (;;) {
            auto next = std::min_element(m_pending.begin(), m_pending.end(), [](const auto &a, const auto &b) {
                return std::tie(a.due, a.sequence) < std::tie(b.due, b.sequence);
            });
            if (next == m_pending.end() || next->due > target)
                break;
            Pending task = std::move(*next);
            m_pending.erase(next);
            m_now = task.due;
            if (task.token.fire())
                task.callback();
        }
        m_now = target;
    }

    // Callbacks still waiting and not cancelled.
    int pendingCount() const
    {
        return int(
            std::count_if(m_pending.begin(), m_pending.end(), [](const Pending &p) { return !*p.token.cancelled; }));
    }
    qint64 elapsedMs() const { return m_now; }

private:
    struct Pending {
        qint64 due;
        quint64 sequence;
        ScheduledTask::Token token;
        std::function<void()> callback;
    };
    std::vector<Pending> m_pending;
    qint64 m_now = 0;
    quint64 m_sequence = 0;
};

class FakeClock final : public Clock {
public:
    QDateTime now() const override { return current; }
    QDateTime current = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
};

} // namespace brisklet::test
