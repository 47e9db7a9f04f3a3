// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "store/clipboarditem.h"
#include "store/historyreader.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace brisklet {

// Where the panel's list is read: on a thread of its own (the application), or at once
// on the calling thread (tests that check the list right after each change).
enum class ListLoading { onItsOwnThread, onTheCallingThread };

// Reads the panel's list, the latest items or a search, for the main thread. On its
// own thread it keeps a read connection of its own: the main thread only asks and,
// later, applies what comes back, so typing never waits for a query. A request
// supersedes every earlier one: a query under way for an older request is interrupted
// (its connection's progress handler sees the newer request), and only the result of
// the latest request is handed over.
class ListLoader final : public QObject {
    Q_OBJECT

public:
    struct Query {
        QString searchText; // empty (or blank): the latest items
        int limit = 0;
    };
    using Delivery = std::function<void(Result<QList<ClipboardItem>>)>;

    // Reads on a thread of its own through `reader`.
    ListLoader(std::unique_ptr<HistoryReader> reader, Delivery deliver, QObject *parent = nullptr);
    // Reads on the calling thread through `reader`, delivering before load() returns.
    ListLoader(HistoryReader &reader, Delivery deliver, QObject *parent = nullptr);
    ~ListLoader() override;

    // Asks for the list; main thread.
    void load(const Query &query);
    // Whether a request has not been answered yet.
    bool isLoading() const { return m_answered != m_requested; }
    // Lets the reader give back its cached pages once the queries before it are done.
    void releaseCachedPages();

    // Called on the loading thread after a query has run and before its result is
    // handed over: tests hold a query there.
    void setQueryFinishedHook(std::function<void(const Query &)> hook) { m_queryFinished = std::move(hook); }

private:
    struct Job {
        quint64 generation = 0;
        Query query;
    };
    Result<QList<ClipboardItem>> run(const Query &query);
    void work();
    void execute(const Job &job);
    void deliver(quint64 generation, Result<QList<ClipboardItem>> result);

    std::unique_ptr<HistoryReader> m_ownReader;
    HistoryReader &m_reader;
    Delivery m_deliver;
    std::function<void(const Query &)> m_queryFinished;
    const bool m_threaded;

    // Main thread.
    quint64 m_requested = 0;
    quint64 m_answered = 0;

    // Shared with the loading thread.
    std::atomic<quint64> m_wanted{0};
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Job> m_job;
    bool m_releasePages = false;
    std::thread m_thread;
};

} // namespace brisklet
