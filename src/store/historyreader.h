// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "clipboarditem.h"
#include "result.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace brisklet {

namespace sql {
class Connection;
class Statement;
} // namespace sql

// How a search picks its path; the defaults suit histories of any size, and tests
// narrow them to drive every path on a small database.
struct SearchTuning {
    // The first, short read in list order (a few hundred rows) that serves words
    // common enough to fill the page at once.
    int headInstructions = 5000;
    // Up to this many trigram-index candidates are fetched and sorted; a literal
    // with more is common enough that reading the list in order fills the page sooner.
    int indexedCandidateLimit = 5000;
    // The ordered read gives up after about this much work (some tens of thousands
    // of rows), for a wildcard pattern whose literal is common but whose matches are not.
    int orderedScanInstructions = 2000000;
    // A clean-up that takes more rows than this out of the index bypasses it and
    // starts a refill. Taking a row out costs 60 to 90 microseconds (its text is
    // split into trigrams again): this many leave within a quarter of a second.
    int rowByRowLimit = 3000;
    // A query with no three characters in a row to look up in the trigram index
    // (one or two characters, or wildcards around them) looks through this many of
    // the newest items in list order and no further: every keystroke of a search
    // starts with one, and it must not read the whole history.
    int shortQueryRows = 5000;
};

// Reads the history: the list and the search. One reader belongs to one thread at a
// time. The store reads through one over its own connection; a reader opened with
// open() has a read-only connection of its own, so it can run on another thread while
// the store writes (the database is in write-ahead-log mode, where a reader sees the
// last commit and never waits for a writer).
class HistoryReader {
public:
    static Result<std::unique_ptr<HistoryReader>> open(const QString &databasePath, SearchTuning tuning);
    explicit HistoryReader(sql::Connection &connection);
    ~HistoryReader();
    HistoryReader(const HistoryReader &) = delete;
    HistoryReader &operator=(const HistoryReader &) = delete;

    Result<QList<ClipboardItem>> recentItems(int limit);
    // Live images left `pending` by a recognition that never finished, newest first.
    Result<QList<ClipboardItem>> itemsAwaitingRecognition(int limit);
    // Live items whose text, recognised image text or source application contains the
    // trimmed query (LIKE semantics: '%' and '_' are wildcards, ASCII case folds), in
    // list order. Reads the head of the list, then the trigram index, then everything;
    // a short query reads only the newest shortQueryRows items.
    Result<QList<ClipboardItem>> searchItems(const QString &query, int limit);
    // The same result from one scan of every row sorted in full: the plain form the
    // indexed search is verified and measured against.
    Result<QList<ClipboardItem>> referenceSearchItems(const QString &query, int limit);

    void setSearchTuning(SearchTuning tuning) { m_tuning = tuning; }
    const SearchTuning &searchTuning() const { return m_tuning; }
    // While `cancelled` returns true, whatever the reader runs stops within a thousand
    // virtual-machine steps and fails as interrupted (isCancelled() then tells it from
    // a search path's own budget running out). Asked on the reader's thread.
    void setCancellation(std::function<bool()> cancelled);
    bool isCancelled() const;
    // Frees the pages the connection keeps cached.
    void releaseCachedPages();

private:
    HistoryReader(std::unique_ptr<sql::Connection> connection, SearchTuning tuning);
    Result<QList<ClipboardItem>> listItems(const char *sql, const std::function<void(sql::Statement &)> &bind);
    // The search through the trigram index (`trigrams`: the index query); nullopt when
    // it has too many candidates for it.
    Result<std::optional<QList<ClipboardItem>>> searchCandidates(const QString &trigrams, const QString &pattern,
                                                                 int limit);
    // searchItems() for a trimmed, non-blank query, inside a read transaction.
    Result<QList<ClipboardItem>> searchWithin(const QString &trimmed, int limit);

    std::unique_ptr<sql::Connection> m_own;
    sql::Connection &m_db;
    SearchTuning m_tuning;
};

} // namespace brisklet
