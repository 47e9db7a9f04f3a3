// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QThreadPool>

#include <functional>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *address);
extern "C" void __tsan_release(void *address);
#endif

namespace brisklet {

// Runs `task` on `pool`. Everything written before the call is seen by the task: the
// pool's queue lock orders it. That lock is inside Qt, where ThreadSanitizer (when
// Brisklet is built for it and Qt is not) cannot see it, so the hand-over is marked
// for it here; its reports are then about our own code.
inline void startPoolTask(QThreadPool &pool, std::function<void()> task)
{
#if defined(__SANITIZE_THREAD__)
    // One fixed address for every hand-over: the task reads nothing the caller wrote
    // before it has acquired.
    static char handOver;
    std::function<void()> marked = [task = std::move(task)] {
        __tsan_acquire(&handOver);
        task();
    };
    __tsan_release(&handOver);
    pool.start(std::move(marked));
#else
    pool.start(std::move(task));
#endif
}

} // namespace brisklet
