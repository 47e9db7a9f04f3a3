// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/scheduler.h"
#include "store/clipboardstore.h"

#include <QImage>
#include <QObject>
#include <QThreadPool>

#include <chrono>
#include <deque>
#include <future>
#include <optional>

namespace brisklet {

class Pasteboard;
class PanelSettings;
class Workspace;

// Capture of every clipboard change into the history: the change-count poll, the
// snapshot of the new content as an item (file references, then an image, then text),
// and its insertion into the store. Changes our own writes produced are skipped.
class ClipboardCapture final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds pollInterval{600};
    // While another program holds the database's lock, captures wait in memory and are
    // written at this interval, for at most storeAttempts tries (a minute).
    static constexpr std::chrono::milliseconds storeRetryInterval{500};
    static constexpr int storeAttempts = 120;

    struct Services {
        ClipboardStore &store;
        Pasteboard &pasteboard;
        Workspace &workspace;
        Scheduler &scheduler;
        Clock &clock;
        const PanelSettings &settings;
    };
    explicit ClipboardCapture(const Services &services, QObject *parent = nullptr);
    ~ClipboardCapture() override;

    // Captures what is on the clipboard now, then polls every 0.6 s and at every
    // change the clipboard reports.
    void start();
    // Captures the content when the change count moved and the change is not ours.
    void poll();
    // Reads the clipboard into the store; emits captured() when it holds the content. A
    // copy that cannot be written because the database is locked is written later. A
    // long text is prepared (hashed, written to its file) on a worker thread; copies
    // made meanwhile are stored after it, in the order they were made.
    void captureNow();
    // Captures read but not written yet (a long text being prepared, or the database
    // was locked).
    qsizetype waitingCount() const { return qsizetype(m_waiting.size()); }

    qint64 changeCount() const { return m_changeCount; }
    std::optional<qint64> ignoredChangeCount() const { return m_ignoredChangeCount; }
    // The change count one of our own writes produced: the poll skips that change.
    void markOwnWrite(qint64 changeCount) { m_ignoredChangeCount = changeCount; }

signals:
    // Every poll, whether or not the clipboard changed.
    void polled();
    // A capture stored (or found again) this item.
    void captured(const brisklet::ClipboardItem &item);
    // A copy (or part of it: an image's files) could not be kept; `reason` names the
    // cause for the user. Also logged.
    void storeFailed(const QString &reason);

private:
    void schedulePoll();
    // What the clipboard holds now: an item ready to insert, or a long text still to be
    // prepared (`text`, for the item `item` begins). Nullopt when there is nothing to
    // keep (nothing readable, blank text, a secret, an image that cannot be stored).
    struct Snapshot {
        std::optional<NewClipboardItem> item;
        std::optional<QString> longText;
    };
    std::optional<Snapshot> readSnapshot();
    // The application id a new item is recorded under.
    std::optional<QString> sourceApplication() const;
    // Builds a text's item: NUL characters dropped, trimmed, classified and hashed, a
    // long one written to its file. Touches only its arguments and the store's file
    // writing, so it runs on any thread.
    // `failure` receives why a text that should be kept could not be.
    static std::optional<NewClipboardItem> makeTextItem(QString text, NewClipboardItem item,
                                                        const QString &hashComponent, const ClipboardStore &store,
                                                        qint64 maximumBytes, QString *failure);
    // Logs why a copy could not be kept and emits storeFailed.
    void fail(const QString &reason);
    std::optional<NewClipboardItem> makeFileItem(const QList<QUrl> &urls, NewClipboardItem item);
    std::optional<NewClipboardItem> makeImageItem(const QImage &image, NewClipboardItem item);
    // The value de-duplication hashes; a fresh id when de-duplication is off, so
    // every copy is its own item.
    QString lastHashComponent(const QString &dedupedValue) const;

    ClipboardStore &m_store;
    Pasteboard &m_pasteboard;
    Workspace &m_workspace;
    Scheduler &m_scheduler;
    Clock &m_clock;
    const PanelSettings &m_settings;
    qint64 m_changeCount;
    std::optional<qint64> m_ignoredChangeCount;
    ScheduledTask m_pollTask;
    struct Prepared {
        std::optional<NewClipboardItem> item;
        QString failure;
    };
    struct Waiting {
        std::optional<NewClipboardItem> item;
        // A long text's item, until its worker is done.
        std::shared_future<Prepared> preparing{};
        int attempts = 0;
        qint64 changeCount = 0; // the clipboard change it was read from
    };
    void keepAlive(const Waiting &stored, const ClipboardItem &item);
    void storeWaiting();
    void discardFiles(const NewClipboardItem &item);
    std::deque<Waiting> m_waiting; // in the order they were copied
    ScheduledTask m_retryTask;
    QThreadPool m_workers; // long texts, one at a time
};

} // namespace brisklet
