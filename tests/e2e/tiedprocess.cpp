// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "tiedprocess.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#define BRISKLET_SANITIZER_DEATH_CALLBACK 1
#endif

namespace brisklet::test {

namespace {

// The tied processes still running. A signal handler reads it, so it is a fixed array
// of lock-free slots (0: free), never a container that allocates. A session runs a few
// dozen processes at once; hundreds come and go over a test.
constexpr int maximumProcesses = 1024;
std::atomic<pid_t> processes[maximumProcesses];
static_assert(std::atomic<pid_t>::is_always_lock_free);

// The signals that end a test process without a fault. (Faults are left to their
// handlers: AddressSanitizer's among them, which ends the process through the death
// callback below.)
constexpr int endingSignals[] = {SIGABRT, SIGTERM, SIGINT, SIGHUP, SIGQUIT};
struct sigaction previousActions[std::size(endingSignals)];
std::once_flag handlersInstalled;

// What follows runs in signal handlers: system calls on buffers of its own, no
// allocation, no stdio.

// "/proc/<pid>/task[/<tid>/children]" into `path` (64 bytes).
void procPath(char *path, pid_t pid, const char *tid, const char *tail)
{
    const auto append = [&path](const char *text) {
        while (*text)
            *path++ = *text++;
    };
    const auto appendNumber = [&append](long number) {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = char('0' + number % 10);
            number /= 10;
        } while (number > 0 && n < 23);
        char text[24];
        for (int i = 0; i < n; ++i)
            text[i] = digits[n - 1 - i];
        text[n] = '\0';
        append(text);
    };
    append("/proc/");
    appendNumber(pid);
    append("/task");
    if (tid) {
        append("/");
        append(tid);
        append(tail);
    }
    *path = '\0';
}

// Kills `pid` and what it started: each process is stopped first, so that it starts
// nothing more, then its children (every thread's) are killed the same way, then it.
// A stopped parent has not reaped its children, so their numbers are still theirs.
void killTree(pid_t pid, int depth)
{
    if (::kill(pid, SIGSTOP) != 0)
        return;
    char path[64];
    procPath(path, pid, nullptr, nullptr);
    const int tasks = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tasks >= 0 && depth < 8) {
        alignas(8) char entries[1024];
        long size;
        while ((size = ::syscall(SYS_getdents64, tasks, entries, sizeof entries)) > 0) {
            for (long at = 0; at < size;) {
                // struct linux_dirent64: inode (8), offset (8), record length (2), type (1), name
                unsigned short length;
                __builtin_memcpy(&length, entries + at + 16, sizeof length);
                const char *tid = entries + at + 19;
                at += length;
                if (tid[0] < '0' || tid[0] > '9')
                    continue;
                procPath(path, pid, tid, "/children");
                const int children = ::open(path, O_RDONLY | O_CLOEXEC);
                if (children < 0)
                    continue;
                char list[512];
                const ssize_t read = ::read(children, list, sizeof list - 1);
                ::close(children);
                pid_t child = 0;
                for (ssize_t i = 0; i < read; ++i) {
                    if (list[i] >= '0' && list[i] <= '9') {
                        child = child * 10 + (list[i] - '0');
                    } else if (child > 0) {
                        killTree(child, depth + 1);
                        child = 0;
                    }
                }
                if (child > 0)
                    killTree(child, depth + 1);
            }
        }
    }
    if (tasks >= 0)
        ::close(tasks);
    ::kill(pid, SIGKILL);
}

void killTiedProcesses()
{
    for (std::atomic<pid_t> &slot : processes) {
        if (const pid_t pid = slot.exchange(0); pid > 0)
            killTree(pid, 0);
    }
}

void onEndingSignal(int signal)
{
    const int saved = errno;
    killTiedProcesses();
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
    std::atexit(killTiedProcesses);
#ifdef BRISKLET_SANITIZER_DEATH_CALLBACK
    __sanitizer_set_death_callback(killTiedProcesses);
#endif
}

void remember(pid_t pid)
{
    for (std::atomic<pid_t> &slot : processes) {
        pid_t free = 0;
        if (slot.compare_exchange_strong(free, pid))
            return;
    }
    qWarning("more than %d tied processes at once: process %d is not killed if the test aborts", maximumProcesses,
             int(pid));
}

void forget(pid_t pid)
{
    for (std::atomic<pid_t> &slot : processes) {
        pid_t expected = pid;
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
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127); // the test died before the death signal was set
    });
    process.start(program, arguments);
    const pid_t pid = pid_t(process.processId());
    if (pid <= 0)
        return;
    remember(pid);
    // Forgotten once it is reaped, before its number can come round again.
    QObject::connect(&process, &QProcess::stateChanged, &process, [pid](QProcess::ProcessState state) {
        if (state == QProcess::NotRunning)
            forget(pid);
    });
}

void endTied(QProcess &process, int graceMs)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (process.waitForFinished(graceMs))
        return; // it ended what it started, as a program asked to quit does
    // Not reaped yet, so the number is still its own, and its children's theirs.
    forget(pid_t(process.processId()));
    killTree(pid_t(process.processId()), 0);
    process.waitForFinished(graceMs);
}

} // namespace brisklet::test
