// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

namespace brisklet {

// A delayed callback, owned by the handle the scheduler returns: the callback is
// cancelled when the handle is destroyed or given another task, so an object that keeps
// its tasks as members can never be called back once it is gone. A callback that must
// run even without its handle (a sequence that finishes on its own) is detached.
// Cancelling an expired or empty task does nothing.
class [[nodiscard]] ScheduledTask {
public:
    ScheduledTask() = default;
    ~ScheduledTask() { cancel(); }
    ScheduledTask(ScheduledTask &&other) noexcept = default;
    ScheduledTask &operator=(ScheduledTask &&other) noexcept
    {
        if (this != &other) {
            cancel();
            m_cancelled = std::move(other.m_cancelled);
            m_fired = std::move(other.m_fired);
        }
        return *this;
    }
    ScheduledTask(const ScheduledTask &) = delete;
    ScheduledTask &operator=(const ScheduledTask &) = delete;

    void cancel()
    {
        if (m_cancelled)
            *m_cancelled = true;
    }
    bool isScheduled() const { return m_cancelled && !*m_cancelled && !*m_fired; }
    // Lets the callback run whatever becomes of this handle.
    void detach()
    {
        m_cancelled.reset();
        m_fired.reset();
    }

    // For schedulers: the callback runs only while this returns true, and once.
    struct Token {
        std::shared_ptr<bool> cancelled = std::make_shared<bool>(false);
        std::shared_ptr<bool> fired = std::make_shared<bool>(false);
        bool fire() const
        {
            if (*cancelled || *fired)
                return false;
            *fired = true;
            return true;
        }
    };
    explicit ScheduledTask(const Token &token) : m_cancelled(token.cancelled), m_fired(token.fired) {}

private:
    std::shared_ptr<bool> m_cancelled;
    std::shared_ptr<bool> m_fired;
};

// Runs callbacks later on the calling (main) thread. Every delay of the application
// goes through here, so tests advance time by hand.
class Scheduler {
public:
    Scheduler() = default;
    virtual ~Scheduler() = default;
    Scheduler(const Scheduler &) = delete;
    Scheduler &operator=(const Scheduler &) = delete;

    // Calls `callback` once after `delay`, unless the returned task is cancelled or
    // destroyed first.
    virtual ScheduledTask after(std::chrono::milliseconds delay, std::function<void()> callback) = 0;
};

// The wall clock.
class Clock {
public:
    Clock() = default;
    virtual ~Clock() = default;
    Clock(const Clock &) = delete;
    Clock &operator=(const Clock &) = delete;

    virtual QDateTime now() const = 0;
};

} // namespace brisklet
