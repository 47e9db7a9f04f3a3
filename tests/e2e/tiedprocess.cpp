// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "tiedprocess.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <sys/prctl.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#define BRISKLET_SANITIZER_DEATH_CALLBACK 1
#endif

namespace brisklet::test {

namespace {

// The process groups of the tied processes still running. A signal handler reads it,
// so it is a fixed array of lock-free slots (0: free), never a container that allocates.
// A session runs a few dozen processes at once; hundreds leave it over a test.
constexpr int maximumGroups = 1024;
std::atomic<pid_t> groups[maximumGroups];
static_assert(std::atomic<pid_t>::is_always_lock_free);

// The signals that end a test process without a fault. (Faults are left to their
// handlers: AddressSanitizer's among them, which ends the process through the death
// callback below.)
constexpr int endingSignals[] = {SIGABRT, SIGTERM, SIGINT, SIGHUP, SIGQUIT};
struct sigaction previousActions[std::size(endingSignals)];
std::once_flag handlersInstalled;

// Only what a signal handler may call: kill.
void killTiedGroups()
{
    for (std::atomic<pid_t> &slot : groups) {
        if (const pid_t group = slot.exchange(0); group > 0)
            ::kill(-group, SIGKILL);
    }
}

void onEndingSignal(int signal)
{
    const int saved = errno;
    killTiedGroups();
    // What handled the signal before (QTest's report, or the default) handles it once
    // this returns: the signal is blocked until then.
    for (size_t i = 0; i < std::size(endingSignals); ++i) {
        if (endingSignals[i] == signal)
            ::sigaction(signal, &previousActions[i], nullptr);
    }
    ::raise(signal);
    errno = saved;
}

void installHandlers()
{
    for (size_t i = 0; i < std::size(endingSignals); ++i) {
        ::sigaction(endingSignals[i], nullptr, &previousActions[i]);
        // A signal the test process ignores (SIGHUP under nohup) ends nothing.
        if (!(previousActions[i].sa_flags & SA_SIGINFO) && previousActions[i].sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = onEndingSignal;
        sigemptyset(&action.sa_mask);
        ::sigaction(endingSignals[i], &action, nullptr);
    }
    std::atexit(killTiedGroups);
#ifdef BRISKLET_SANITIZER_DEATH_CALLBACK
    __sanitizer_set_death_callback(killTiedGroups);
#endif
}

void remember(pid_t group)
{
    for (std::atomic<pid_t> &slot : groups) {
        pid_t free = 0;
        if (slot.compare_exchange_strong(free, group))
            return;
    }
    qWarning("more than %d tied processes at once: process group %d is not killed if the test aborts", maximumGroups,
             int(group));
}

void forget(pid_t group)
{
    for (std::atomic<pid_t> &slot : groups) {
        pid_t expected = group;
        if (slot.compare_exchange_strong(expected, 0))
            return;
    }
}

} // namespace

void startTied(QProcess &process, const QString &program, const QStringList &arguments)
{
    std::call_once(handlersInstalled, installHandlers);
    const pid_t parent = ::getpid();
    // Runs in the child between fork and exec: async-signal-safe calls only.
    process.setChildProcessModifier([parent] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127); // the test died before the death signal was set
    });
    process.start(program, arguments);
    const pid_t pid = pid_t(process.processId());
    if (pid <= 0)
        return;
    remember(pid);
    // Forgotten once the leader is reaped, before its number can come round again.
    QObject::connect(&process, &QProcess::stateChanged, &process, [pid](QProcess::ProcessState state) {
        if (state == QProcess::NotRunning)
            forget(pid);
    });
}

void endTied(QProcess &process, int graceMs)
{
    if (process.state() == QProcess::NotRunning)
        return;
    const pid_t pid = pid_t(process.processId());
    // The leader is not reaped yet, so the group's number is still ours.
    ::kill(-pid, SIGTERM);
    if (!process.waitForFinished(graceMs)) {
        ::kill(-pid, SIGKILL);
        process.waitForFinished(graceMs);
    }
    // What the leader left in its group. The number stays reserved while any member
    // lives, and a free number comes round again only after the whole pid space.
    ::kill(-pid, SIGKILL);
}

} // namespace brisklet::test
