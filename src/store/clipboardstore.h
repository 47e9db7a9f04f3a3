// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "clipboarditem.h"
#include "historyreader.h"
#include "result.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace brisklet {

namespace sql {
class Connection;
class Statement;
} // namespace sql

// Where one stored image and its thumbnail live: paths relative to the database's
// directory, as kept in the rows, and the absolute files.
struct ClipboardImageAssetLocations {
    QString imagePath;
    QUrl imageURL;
    QString thumbnailPath;
    QUrl thumbnailURL;
};

// Whole seconds since 1970-01-01 UTC, the fraction dropped (never rounded).
qint64 wholeSecondsSince1970(const QDateTime &date);

// The one owner of the clipboard history on disk: the database "brisklet.sqlite" and
// the image files in "Images" and "Thumbnails" beside it.
//
// The store is confined to the thread that created it (the main thread). Every
// operation runs to completion before it returns, so operations never overlap, and
// every write is one transaction that rolls back in full when any step fails.
class ClipboardStore final {
public:
    using Clock = std::function<QDateTime()>;

    // $BRISKLET_DATA_DIR/brisklet.sqlite when that variable is set, else
    // $XDG_DATA_HOME/Brisklet/brisklet.sqlite (~/.local/share by default); fails
    // with applicationSupportDirectoryUnavailable when neither can be resolved.
    static Result<QUrl> defaultDatabaseURL();

    // Creates the directory (0700), takes its lock (one process at a time owns a data
    // directory; a second one fails here), opens or creates the database (0600), brings
    // the schema up to date and deletes orphaned image files. `clock` stamps migrations.
    static Result<std::unique_ptr<ClipboardStore>> open(std::optional<QUrl> databaseURL = {}, Clock clock = {});
    ~ClipboardStore();
    ClipboardStore(const ClipboardStore &) = delete;
    ClipboardStore &operator=(const ClipboardStore &) = delete;

    QUrl databaseURL() const { return QUrl::fromLocalFile(m_databasePath); }
    // True when a newer Brisklet wrote this history (its ledger names migrations this
    // build does not know): it is then opened read-only, nothing is migrated, swept
    // or written, and every write fails.
    bool isReadOnly() const { return !m_newerSchema.isEmpty(); }
    // The unknown migrations, for telling the user why.
    const QStringList &newerMigrations() const { return m_newerSchema; }
    // Copies the write-ahead log into the file and cuts it to nothing (a failed write
    // on a full disk leaves the log as long as it grew).
    void truncateLog();
    // Where a write-ahead log that did not belong to this history was moved at the open
    // (the history was opened without it); empty when there was none.
    const QString &setAsideLog() const { return m_setAsideLog; }

    // Adds the item, or returns the item that already holds the same content: a live
    // duplicate is returned unchanged (and the new capture's files are removed); a
    // cleared one is revived under its old id.
    Result<ClipboardItem> insertItem(const ClipboardItem &item);

    // The history's list and search, through the store's own connection (see
    // HistoryReader); openReader() gives another thread a reader of its own.
    Result<QList<ClipboardItem>> recentItems(int limit) { return m_reader->recentItems(limit); }
    Result<QList<ClipboardItem>> itemsAwaitingRecognition(int limit)
    {
        return m_reader->itemsAwaitingRecognition(limit);
    }
    Result<QList<ClipboardItem>> searchItems(const QString &query, int limit)
    {
        return m_reader->searchItems(query, limit);
    }
    Result<QList<ClipboardItem>> referenceSearchItems(const QString &query, int limit)
    {
        return m_reader->referenceSearchItems(query, limit);
    }
    HistoryReader &reader() { return *m_reader; }
    // A reader with a read-only connection of its own, with this store's search tuning.
    Result<std::unique_ptr<HistoryReader>> openReader() const;
    Result<void> setItemPinned(const QString &id, bool pinned, const QDateTime &date);
    Result<void> markItemUsed(const QString &id, const QDateTime &date);
    Result<void> updateItemImageText(const QString &id, const std::optional<QString> &text,
                                     ClipboardImageTextStatus status, const QDateTime &date,
                                     std::optional<int> revision);
    // Names the thumbnail file of the image item `id` once it is written, which is after
    // its row: true when the row was given it; false (and nothing written) when the
    // row is gone, cleared, or no longer holds that image or already has a thumbnail.
    Result<bool> attachThumbnail(const QString &id, const QString &imagePath, const QString &thumbnailPath);
    // The item `id` stops naming its image `imagePath` (a file list's preview that turned
    // out undecodable): the row keeps everything else. True when it named that image;
    // false when the row is gone, cleared or names another. The file is the caller's.
    Result<bool> detachImage(const QString &id, const QString &imagePath);
    // A clear, and a clean-up of more than a few thousand rows, leave the search index
    // as it is and start a refill (below): they return in a fraction of a second, and
    // once the refill is done nothing of the rows taken out is left in the index.
    Result<void> clearItems(bool keepingPinned);
    // Clears one item as clearItems() clears its rows, pinned or not: its files go, its
    // texts leave the row, and the search index is made again without them. Fails with
    // itemNotFound for an id the history does not hold; an item cleared already is left
    // as it is.
    Result<void> clearItem(const QString &id);
    Result<void> deleteUnpinnedItems(qint64 cutoff);
    // True while the search index is being made again after a bulk change. Searches
    // stay exact meanwhile: the old index still names every row that matches, and each
    // row it names is checked.
    bool searchRefillPending() const { return m_refillPending; }
    // Copies up to `rows` more rows into the index being made and, once it holds them
    // all, puts it in the old one's place (whose pages are then overwritten). One
    // transaction; returns whether rows remain.
    Result<bool> refillSearchIndex(int rows);
    // A step's worth of rows: some 20 ms of work on 100k realistic texts.
    static constexpr int refillStepRows = 500;
    // Frees the pages the connection keeps cached (searches fill the cache; at rest it
    // need not be held).
    void releaseCachedPages();
    Result<void> removeOrphanedAssetFiles();

    // Creates "Images" and "Thumbnails" beside the database when missing and names the
    // files "Images/<baseName>.png" and "Thumbnails/<baseName>.jpg".
    Result<ClipboardImageAssetLocations> makeImageAssetLocations(const QString &baseName) const;

    // A text longer than this (UTF-16 code units) is kept in a file beside the database
    // and its row holds only its start: lists, tiles and the search index read the row,
    // and only a paste, a drag or a preview reads the file. The search therefore sees
    // the first 64 Ki characters of such a text.
    static constexpr qsizetype inlineTextLength = 64 * 1024;
    // The part of `text` a row holds: all of it up to inlineTextLength, never ending
    // inside a surrogate pair.
    static QString inlineTextStart(const QString &text);
    // Writes `text` as UTF-8 to the new owner-only file "Texts/<baseName>.txt" and
    // returns that relative path. It touches no database, so a capture calls it from a
    // worker thread.
    Result<QString> writeTextFile(const QString &baseName, const QString &text) const;
    // The whole text of an item: its file's content when it has one, else textContent.
    // Any thread.
    Result<std::optional<QString>> fullText(const ClipboardItem &item) const;

    using SearchTuning = brisklet::SearchTuning;
    void setSearchTuning(SearchTuning tuning)
    {
        m_searchTuning = tuning;
        m_reader->setSearchTuning(tuning);
    }

    // Resolves a stored relative asset path against the database's directory. Only
    // paths inside "Images" or "Thumbnails" resolve: an absolute path, a ".." step, or
    // a file that resolves (through symbolic links) outside its folder gives nullopt.
    std::optional<QUrl> assetFileURL(const std::optional<QString> &relativePath) const;
    // Removes the file at the URL when one exists; a missing file is no error.
    Result<void> removeFileIfExists(const std::optional<QUrl> &url);

private:
    ClipboardStore(QString databasePath, std::unique_ptr<sql::Connection> connection, Clock clock, int lockFd);

    Result<void> migrate();
    Result<void> restartInterruptedRefill();
    // Whether the file holds a refill under way.
    Result<bool> refillInFile();
    Result<void> startRefill();
    // A row as far as it can be read, and the first column that could not be (see readItem()).
    struct StoredRow {
        ClipboardItem item;
        std::optional<StoreError> unreadable;
    };
    // Fails with itemNotFound when there is no row `id`.
    Result<StoredRow> rowWithID(const QString &id);
    Result<std::optional<StoredRow>> latestRowWithContentHash(const QString &hash);
    Result<void> insertRow(const ClipboardItem &item);
    Result<void> updateRow(const ClipboardItem &item);
    // Reads the row `id`, lets `change` edit it and writes it back, in one transaction.
    // Fails with itemNotFound for an id the history does not hold, and on a row it
    // cannot read whole (which it leaves as it is).
    Result<void> updateItem(const QString &id, const std::function<void(ClipboardItem &)> &change);
    // Removes the files a row names (image, thumbnail, long text).
    Result<void> removeAssetFiles(const ClipboardItem &item);
    Result<QSet<QString>> referencedPaths(const char *sql);
    Result<void> clearRows(bool keepingPinned);
    // Hides a row and forgets its content and files, as a clear does.
    Result<void> forgetRow(const ClipboardItem &item);
    Result<qint64> count(const char *sql, std::optional<qint64> cutoff = {});
    // Runs a change that takes `leaving` of the rows out of the search index: row by
    // row through the triggers when few leave, or else (or when `refilling`) with the
    // triggers off, starting a refill.
    Result<void> changeSearchedRows(qint64 leaving, bool refilling, const std::function<Result<void>()> &change);
    Result<void> sweepAssetDirectory(const QString &name, const QSet<QString> &referenced);

    QString m_databasePath;
    QString m_directory;
    std::unique_ptr<sql::Connection> m_db;
    std::unique_ptr<HistoryReader> m_reader; // over m_db
    Clock m_clock;
    int m_lockFd = -1; // "brisklet.lock", locked for the store's life
    QStringList m_newerSchema;
    QString m_setAsideLog;
    SearchTuning m_searchTuning;
    bool m_refillPending = false;
};

} // namespace brisklet
