// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QObject>

#include <chrono>

class QSocketNotifier;

namespace brisklet {

// Turns SIGTERM (the session ending, a service manager stopping Brisklet), SIGINT and
// SIGHUP into an orderly quit of the event loop: the history is closed after its last
// write and the instance socket is removed. A second signal ends the process at once.
// Whatever the main thread is doing, the process ends within quitDeadline of the
// signal. One per process, on the main thread.
class QuitOnSignals final : public QObject {
public:
    static constexpr std::chrono::milliseconds quitDeadline{1500};

    explicit QuitOnSignals(QObject *parent = nullptr);
    ~QuitOnSignals() override;
    QuitOnSignals(const QuitOnSignals &) = delete;
    QuitOnSignals &operator=(const QuitOnSignals &) = delete;

private:
    void quit();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace brisklet
