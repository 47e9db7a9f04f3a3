// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "model/pendingcapture.h"
#include "platform/scheduler.h"
#include "store/clipboardstore.h"

#include <QImage>
#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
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
    // At a quit, the copy being prepared has this long to finish; else it is written down
    // for the next start (within the quit's deadline).
    static constexpr std::chrono::milliseconds quitPreparationTime{700};
    // At a quit, a copy still arriving from its owner has this long to finish arriving,
    // or up to quitReadLimit while its parts keep coming (a large picture); what
    // arrives is written down for the next start. Everything the capture does at a quit
    // ends within quitWorkTime, well within the quit's deadline.
    static constexpr std::chrono::milliseconds quitReadTime{500};
    static constexpr std::chrono::milliseconds quitReadLimit{900};
    static constexpr std::chrono::milliseconds quitWorkTime{1250};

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
    // long text, an image and a file list are prepared (checked, encoded, hashed,
    // written to their files) on a worker thread; copies made meanwhile are stored
    // after it, in the order they were made. An image or file list whose preparation
    // has not begun when a newer copy comes is dropped: the newer one supersedes it.
    void captureNow();
    // Captures read but not written yet (a long text, an image or a file list being
    // prepared, or the database was locked).
    qsizetype waitingCount() const { return qsizetype(m_waiting.size()); }
    // Captures being prepared on a worker, or prepared and not yet taken up.
    qsizetype preparingCount() const;
    // Of those, the ones whose preparation has not begun.
    qsizetype queuedCount() const;
    // Stored images and file previews whose thumbnail is still being made (after their row).
    qsizetype finishingCount() const { return m_finishing; }
    // An image, or a file list with a preview, whose thumbnail is not made yet.
    static bool needsThumbnail(const ClipboardItem &item)
    {
        return (item.type == ClipboardItemType::image || item.type == ClipboardItemType::file) && item.imagePath &&
               !item.thumbnailPath && !item.isDeleted;
    }
    // Makes the missing thumbnail of a stored image or file preview (a quit came before
    // it was made).
    void makeMissingThumbnail(const ClipboardItem &item)
    {
        if (needsThumbnail(item))
            finishImage(item, {});
    }
    // A file list keeps its first references, up to this many; its text says how many
    // there were in all.
    static constexpr qsizetype maximumFileReferences = 1000;

    qint64 changeCount() const { return m_changeCount; }
    std::optional<qint64> ignoredChangeCount() const { return m_ignoredChangeCount; }
    // A quit has begun: a copy that arrives from now on is written down for the next
    // start as it came, and the one being prepared may finish until `deadline`.
    void beginQuit(std::chrono::steady_clock::time_point deadline) { m_quitDeadline = deadline; }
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
    // A stored item changed after its capture: an image was given its thumbnail, or
    // was cleared because its picture could not be decoded.
    void itemUpdated(const QString &itemID);

private:
    void schedulePoll();
    struct Prepared {
        std::optional<ClipboardItem> item;
        QString failure;
        // A converted image's pixels, for its thumbnail (a PNG kept as it came has none:
        // its file is decoded then).
        QImage pixels{};
    };
    // What the clipboard holds now: an item ready to insert, or the work that prepares
    // it on a worker (a long text, an image, a file list). Nullopt when there is nothing
    // to keep (nothing readable, blank text, a secret).
    struct Snapshot {
        std::optional<ClipboardItem> item{};
        std::shared_ptr<CopiedContent> content{};
    };
    // How a copy's content is prepared: the settings it depends on, read on the main thread.
    struct PrepareOptions {
        std::optional<QString> freshHash; // see freshHashComponent
        qint64 maximumBytes = 0;
    };
    // The content's item, its files written. Any thread.
    static Prepared prepareContent(CopiedContent content, const ClipboardStore &store, const PrepareOptions &options);
    std::optional<Snapshot> readSnapshot();
    // The application id a new item is recorded under.
    std::optional<QString> sourceApplication() const;
    // Builds a text's item: NUL characters dropped, trimmed, classified and hashed, a
    // long one written to its file. Touches only its arguments and the store's file
    // writing, so it runs on any thread.
    // `failure` receives why a text that should be kept could not be.
    static std::optional<ClipboardItem> makeTextItem(QString text, ClipboardItem item, const QString &hashComponent,
                                                     const ClipboardStore &store, qint64 maximumBytes,
                                                     QString *failure);
    // Logs why a copy could not be kept and emits storeFailed.
    void fail(const QString &reason);
    // Build a file list's and an image's item, writing the image files; like
    // makeTextItem they run on any thread. `freshHash` is the hash component that
    // replaces the deduplicated value when de-duplication is off.
    static Prepared makeFileItem(QList<QUrl> urls, qsizetype count, const std::optional<CopiedImage> &preview,
                                 ClipboardItem item, const ClipboardStore &store,
                                 const std::optional<QString> &freshHash);
    static Prepared makeImageItem(const CopiedImage &image, ClipboardItem item, const ClipboardStore &store,
                                  const std::optional<QString> &freshHash);
    // What became of an image's thumbnail, made after its row on m_finishers.
    struct FinishedImage {
        enum class Outcome { written, unwritten, undecodable, gone };
        QString itemID;
        QString imagePath;
        QString thumbnailPath;
        QUrl thumbnailURL;
        bool isFilePreview = false; // a file list's: undecodable, only the preview goes
        Outcome outcome = Outcome::written;
        QString error{};
    };
    // Decodes the stored image (unless its pixels are given) and writes its thumbnail.
    // Any thread.
    static FinishedImage makeThumbnail(FinishedImage image, QImage pixels, const QUrl &imageFile);
    // Makes the thumbnail of the image `item` just stored, on m_finishers.
    void finishImage(const ClipboardItem &item, QImage pixels);
    // Names the thumbnails made in their rows (main thread).
    void applyFinishedImages();
    // The value de-duplication hashes; a fresh id when de-duplication is off, so
    // every copy is its own item.
    QString lastHashComponent(const QString &dedupedValue) const;
    // Nullopt when de-duplication is on; else a fresh id (see lastHashComponent).
    std::optional<QString> freshHashComponent() const;

    ClipboardStore &m_store;
    Pasteboard &m_pasteboard;
    Workspace &m_workspace;
    Scheduler &m_scheduler;
    Clock &m_clock;
    const PanelSettings &m_settings;
    qint64 m_changeCount;
    std::optional<qint64> m_ignoredChangeCount;
    std::optional<std::chrono::steady_clock::time_point> m_quitDeadline;
    ScheduledTask m_pollTask;
    // A preparation's state, shared with its worker: queued, begun, dropped for a newer
    // copy, or left to the next start by a quit.
    enum class PrepareState { queued, begun, superseded, abandoned };
    struct Waiting {
        std::optional<ClipboardItem> item;
        // A long text's item, until its worker is done.
        std::shared_future<Prepared> preparing{};
        std::shared_ptr<std::atomic<PrepareState>> state{};
        bool supersedable = false; // an image or a file list
        // What was copied, until it is stored: a quit writes it down from here. A long
        // text's worker takes the text when it begins (it is trimmed in place).
        std::shared_ptr<CopiedContent> content{};
        QString record{}; // its pending record on disk, if any
        QImage pixels{};  // see Prepared
        int attempts = 0;
        qint64 changeCount = 0; // the clipboard change it was read from
    };
    // Queues the content's preparation on the worker; `record`, a pending record
    // it was read from (the worker reads it when empty content is given).
    void prepareOnWorker(std::shared_ptr<CopiedContent> content, const QString &record = {});
    // Queues the copies a quit left unstored.
    void resumePendingCaptures();
    // Writes down the content of a copy not stored yet for the next start.
    void writePending(Waiting &waiting);
    void removePendingRecord(const Waiting &waiting);
    // Writes down a text the history had no room for, for the next start; false when
    // that cannot be done either (or it is no plain text).
    bool keepForTheNextStart(const ClipboardItem &item);
    void keepAlive(const Waiting &stored, const ClipboardItem &item);
    void storeWaiting();
    void discardFiles(const ClipboardItem &item);
    std::deque<Waiting> m_waiting; // in the order they were copied
    ScheduledTask m_retryTask;
    QThreadPool m_workers; // long texts, images and file lists, one at a time
    // Thumbnails of stored images, one at a time, apart from the copies' preparation
    // so that a copy made meanwhile is stored without waiting for them.
    QThreadPool m_finishers;
    qsizetype m_finishing = 0;
    std::mutex m_finishedLock;
    QList<FinishedImage> m_finished; // under m_finishedLock
};

} // namespace brisklet
