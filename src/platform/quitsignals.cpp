// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "quitsignals.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <semaphore.h>
#include <thread>
#include <unistd.h>

namespace brisklet {

namespace {

constexpr int quitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The handler only writes a byte to this pipe (all a signal handler may safely do);
// the event loop reads it.
int wakeFds[2] = {-1, -1};

// The deadline's thread waits on this semaphore, which the handler posts (sem_post is
// safe in a signal handler).
sem_t deadlineStarted;
std::once_flag deadlineThreadMade;

void onQuitSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFds[1], &byte, 1);
    ::sem_post(&deadlineStarted);
    errno = saved;
}

// A quit that has not ended the process by the deadline (the main thread busy with a
// large copy, a worker that does not stop) ends it here. What the history confirmed is
// in the database already; files written for a row that never came are removed at the
// next start.
void endProcessAtDeadline()
{
    while (::sem_wait(&deadlineStarted) != 0) {
    }
    timespec left = {QuitOnSignals::quitDeadline.count() / 1000,
                     (QuitOnSignals::quitDeadline.count() % 1000) * 1000000};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    static const char message[] = "brisklet: the quit did not finish in time; the process ends now\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, sizeof message - 1);
    ::_exit(0);
}

void handleQuitSignalsWith(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : quitSignals)
        ::sigaction(signal, &action, nullptr);
}

} // namespace

QuitOnSignals::QuitOnSignals(QObject *parent) : QObject(parent)
{
    if (::pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("brisklet: quit signals are left to their default: no pipe");
        return;
    }
    std::call_once(deadlineThreadMade, [] {
        ::sem_init(&deadlineStarted, 0, 0);
        std::thread(endProcessAtDeadline).detach();
    });
    m_notifier = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitOnSignals::quit);
    handleQuitSignalsWith(onQuitSignal);
}

QuitOnSignals::~QuitOnSignals()
{
    if (!m_notifier)
        return;
    handleQuitSignalsWith(SIG_DFL);
    delete m_notifier;
    ::close(wakeFds[0]);
    ::close(wakeFds[1]);
    wakeFds[0] = wakeFds[1] = -1;
}

void QuitOnSignals::quit()
{
    char bytes[16];
    while (::read(wakeFds[0], bytes, sizeof bytes) > 0) {
    }
    handleQuitSignalsWith(SIG_DFL); // should the quit hang, the next signal ends it
    QCoreApplication::quit();
}

} // namespace brisklet
