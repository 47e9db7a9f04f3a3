// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
//
// SIGTERM, SIGINT and SIGHUP end Brisklet: in order when its event loop runs, and by the
// deadline when its main thread is busy (a large copy being stored).
#include "platform/quitsignals.h"

#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace brisklet;

class TestQuitSignals : public QObject {
    Q_OBJECT

private slots:
    void signalEndsTheProcess_data();
    void signalEndsTheProcess();
};

namespace {

constexpr int orderlyExit = 7; // what the child returns when its event loop ended

// Forks a child that handles quit signals and then runs its event loop, or keeps its
// main thread busy for a minute; returns its pid once it is ready.
pid_t startChild(bool busy)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child != 0) {
        ::close(ready[1]);
        char byte = 0;
        const bool started = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        return started ? child : -1;
    }
    ::close(ready[0]);
    QuitOnSignals quitOnSignals;
    [[maybe_unused]] ssize_t written = ::write(ready[1], "r", 1);
    if (busy) {
        // A main thread that does not come back to its event loop.
        for (int i = 0; i < 600; ++i)
            ::usleep(100000);
        ::_exit(1);
    }
    QCoreApplication::exec();
    ::_exit(orderlyExit);
}

} // namespace

void TestQuitSignals::signalEndsTheProcess_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<int>("exitCode");
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const QByteArray name = ::sigabbrev_np(signal);
        QTest::newRow(name + ", idle") << signal << false << orderlyExit;
        QTest::newRow(name + ", main thread busy") << signal << true << 0;
    }
}

void TestQuitSignals::signalEndsTheProcess()
{
    QFETCH(int, signal);
    QFETCH(bool, busy);
    QFETCH(int, exitCode);
    const pid_t child = startChild(busy);
    QVERIFY(child > 0);
    const auto reap = qScopeGuard([child] {
        if (::waitpid(child, nullptr, WNOHANG) == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    });
    QCOMPARE(::kill(child, signal), 0);
    // The busy child would take a minute on its own; it must end long before.
    int status = 0;
    QVERIFY(QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 20000));
    QVERIFY2(WIFEXITED(status), "ended by the signal instead of quitting");
    QCOMPARE(WEXITSTATUS(status), exitCode);
}

QTEST_GUILESS_MAIN(TestQuitSignals)
#include "tst_quitsignals.moc"
