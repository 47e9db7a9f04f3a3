// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "listloader.h"

#include "store/clipboarditem.h"

#include <QMetaObject>

namespace brisklet {

ListLoader::ListLoader(std::unique_ptr<HistoryReader> reader, Delivery deliver, QObject *parent)
    : QObject(parent)
    , m_ownReader(std::move(reader))
    , m_reader(*m_ownReader)
    , m_deliver(std::move(deliver))
    , m_threaded(true)
{
    m_thread = std::thread([this] { work(); });
}

ListLoader::ListLoader(HistoryReader &reader, Delivery deliver, QObject *parent)
    : QObject(parent)
    , m_reader(reader)
    , m_deliver(std::move(deliver))
    , m_threaded(false)
{
}

ListLoader::~ListLoader()
{
    if (!m_threaded)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true; // interrupts a query under way too
    }
    m_wake.notify_one();
    m_thread.join();
    // Results posted and not yet applied go with this object.
}

void ListLoader::load(const Query &query)
{
    const quint64 generation = ++m_requested;
    if (!m_threaded) {
        auto result = run(query);
        if (m_queryFinished)
            m_queryFinished(query);
        deliver(generation, std::move(result));
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_wanted = generation;
        m_job = Job{generation, query};
    }
    m_wake.notify_one();
}

void ListLoader::releaseCachedPages()
{
    if (!m_threaded) {
        m_reader.releaseCachedPages();
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_releasePages = true;
    }
    m_wake.notify_one();
}

Result<QList<ClipboardItem>> ListLoader::run(const Query &query)
{
    return trimmedWhitespaceAndNewlines(query.searchText).isEmpty()
               ? m_reader.recentItems(query.limit)
               : m_reader.searchItems(query.searchText, query.limit);
}

void ListLoader::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || m_job || m_releasePages; });
        if (m_stopping)
            return;
        if (m_job) {
            const Job job = *std::exchange(m_job, std::nullopt);
            lock.unlock();
            execute(job);
            lock.lock();
            continue;
        }
        m_releasePages = false;
        lock.unlock();
        m_reader.releaseCachedPages();
        lock.lock();
    }
}

void ListLoader::execute(const Job &job)
{
    const quint64 generation = job.generation;
    m_reader.setCancellation([this, generation] { return m_stopping || m_wanted != generation; });
    auto result = run(job.query);
    const bool superseded = m_reader.isCancelled();
    m_reader.setCancellation({});
    if (superseded)
        return; // a newer request is queued, or the loader is going away
    if (m_queryFinished)
        m_queryFinished(job.query);
    // The main thread applies it only if nothing newer was asked for meanwhile. The
    // result is handed over whole: this thread keeps no share of it, so it is freed
    // where it is used.
    auto shared = std::make_shared<Result<QList<ClipboardItem>>>(std::move(result));
    QMetaObject::invokeMethod(
        this, [this, generation, shared = std::move(shared)] { deliver(generation, std::move(*shared)); },
        Qt::QueuedConnection);
}

void ListLoader::deliver(quint64 generation, Result<QList<ClipboardItem>> result)
{
    if (generation != m_requested)
        return; // superseded while it was on its way
    m_answered = generation;
    m_deliver(std::move(result));
}

} // namespace brisklet
