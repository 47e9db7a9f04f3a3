// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// Listing, search, per-item updates, deletion and the orphaned-file sweep.
#include "clipboardstore.h"

#include "filemodes.h"

#include "recordcolumns.h"
#include "sqlite.h"
#include "storesql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <sys/stat.h>

// The store's log category: warnings by default; rows are named by id, never by content.
Q_LOGGING_CATEGORY(lcStore, "brisklet.store", QtWarningMsg)

namespace brisklet {

namespace {

// Literal text shorter than this has no trigram to look up.
constexpr qsizetype minimumIndexedLength = 3;

// The longest run of the query without LIKE wildcards: every match contains it.
QString longestLiteral(const QString &query)
{
    QString longest;
    for (const QString &part : query.split(QRegularExpression(QStringLiteral("[%_]")))) {
        if (part.toUcs4().size() > longest.toUcs4().size())
            longest = part;
    }
    return longest;
}

// The index query for rows holding every trigram of `literal`, each quoted so that no
// character means anything to the query syntax. A long literal asks for a dozen
// trigrams spread over it: the rows that hold those are few, and LIKE checks them all.
QString trigramQuery(const QString &literal)
{
    constexpr qsizetype mostTerms = 12;
    const QList<uint> points = literal.toUcs4();
    const qsizetype count = points.size() - 2;
    QStringList terms;
    for (qsizetype i = 0; i < std::min(count, mostTerms); ++i) {
        const qsizetype at = count <= mostTerms ? i : i * (count - 1) / (mostTerms - 1);
        QString term = QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData() + at), 3);
        term = QLatin1Char('"') + term.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        if (!terms.contains(term))
            terms << term;
    }
    return terms.join(QStringLiteral(" AND "));
}

} // namespace

Result<QList<ClipboardItem>> HistoryReader::listItems(const char *sql,
                                                      const std::function<void(sql::Statement &)> &bind)
{
    auto select = m_db.cached(sql);
    if (!select)
        return select.error();
    sql::Statement &statement = **select;
    bind(statement);

    QList<ClipboardItem> items;
    BRISKLET_TRY(sql::forEachRow(statement, [&]() -> Result<void> {
        ClipboardItem item;
        if (auto unreadable = readItem(statement, item)) {
            // One row this build cannot read (a newer Brisklet's type, broken JSON)
            // must not hide the rest of the history.
            qCWarning(lcStore).noquote() << "an unreadable history row is left out:" << item.id << "-"
                                         << unreadable->description();
            return {};
        }
        items.append(std::move(item));
        return {};
    }));
    return items;
}

Result<std::optional<QList<ClipboardItem>>> HistoryReader::searchCandidates(const QString &trigrams,
                                                                            const QString &pattern, int limit)
{
    const int cap = m_tuning.indexedCandidateLimit;
    struct Candidate {
        bool pinned;
        qint64 key;
        qint64 createdAt;
        qint64 rowid;
    };
    std::vector<Candidate> candidates;
    {
        auto select = m_db.cached(storesql::candidateKeys);
        if (!select)
            return select.error();
        sql::Statement &s = **select;
        s.bind(1, trigrams).bind(2, cap);
        qint64 seen = 0;
        for (;;) {
            auto row = s.step();
            if (!row)
                return row.error();
            if (!*row)
                break;
            if (++seen >= cap)
                return std::optional<QList<ClipboardItem>>{}; // too common for this path
            if (s.optionalInt64(1) == 0)                      // live; NULL for a row that is gone
                candidates.push_back({s.int64(2) != 0, s.int64(3), s.int64(4), s.int64(0)});
        }
    }
    // The list order: pinned first, then by the list key, then by creation, newest first.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        return std::tie(a.pinned, a.key, a.createdAt, a.rowid) > std::tie(b.pinned, b.key, b.createdAt, b.rowid);
    });
    std::vector<qint64> ranked;
    ranked.reserve(candidates.size());
    for (const Candidate &candidate : candidates)
        ranked.push_back(candidate.rowid);

    QList<ClipboardItem> items;
    for (const qint64 rowid : ranked) {
        if (limit >= 0 && items.size() >= limit) // a negative limit, as in SQL, is none
            break;
        auto fetched = listItems(storesql::candidate, [&](sql::Statement &s) { s.bind(1, pattern).bind(2, rowid); });
        if (!fetched)
            return fetched.error();
        items += *fetched;
    }
    return std::optional(std::move(items));
}

Result<QList<ClipboardItem>> HistoryReader::itemsAwaitingRecognition(int limit)
{
    return listItems(storesql::awaitingRecognition, [&](sql::Statement &s) { s.bind(1, limit); });
}

Result<QList<ClipboardItem>> HistoryReader::recentItems(int limit)
{
    return listItems(storesql::recentItems, [&](sql::Statement &s) { s.bind(1, limit); });
}

Result<QList<ClipboardItem>> HistoryReader::referenceSearchItems(const QString &query, int limit)
{
    // Every row read and sorted in full, never through an index: the plain form the
    // indexed list and search are checked against.
    const QString trimmed = trimmedWhitespaceAndNewlines(query);
    if (trimmed.isEmpty())
        return listItems(storesql::recentScan, [&](sql::Statement &s) { s.bind(1, limit); });
    // '%' and '_' typed by the user keep their LIKE meaning on purpose.
    const QString pattern = QLatin1Char('%') + trimmed + QLatin1Char('%');
    return listItems(storesql::searchScan, [&](sql::Statement &s) { s.bind(1, pattern).bind(2, limit); });
}

Result<QList<ClipboardItem>> HistoryReader::searchItems(const QString &query, int limit)
{
    const QString trimmed = trimmedWhitespaceAndNewlines(query);
    if (trimmed.isEmpty())
        return recentItems(limit);
    // One read transaction for the whole search: its statements (a ranking and a fetch
    // per candidate) then take the file lock and check the file for changes once.
    auto reading = sql::Transaction::beginRead(m_db);
    if (!reading)
        return reading.error();
    return searchWithin(trimmed, limit);
}

Result<QList<ClipboardItem>> HistoryReader::searchWithin(const QString &trimmed, int limit)
{
    const QString pattern = QLatin1Char('%') + trimmed + QLatin1Char('%');

    const auto bindPattern = [&](sql::Statement &s) { s.bind(1, pattern).bind(2, limit); };

    // No trigram serves it: the newest rows in list order, and no more of them.
    const QString literal = longestLiteral(trimmed);
    if (literal.toUcs4().size() < minimumIndexedLength) {
        return listItems(storesql::searchRecent, [&](sql::Statement &s) {
            s.bind(1, pattern).bind(2, limit).bind(3, m_tuning.shortQueryRows);
        });
    }

    // A common word fills the page within the first rows of the list: a short read in
    // list order answers it before the index is consulted.

    m_db.setInstructionBudget(m_tuning.headInstructions);
    auto head = listItems(storesql::searchOrdered, bindPattern);
    m_db.setInstructionBudget(0);
    if (head || !sql::Connection::isInterruption(head.error()) || isCancelled())
        return head;

    auto found = searchCandidates(trigramQuery(literal), pattern, limit);
    if (!found || found->has_value())
        return found ? std::move(**found) : Result<QList<ClipboardItem>>(found.error());

    m_db.setInstructionBudget(m_tuning.orderedScanInstructions);
    auto ordered = listItems(storesql::searchOrdered, bindPattern);
    m_db.setInstructionBudget(0);
    if (ordered || !sql::Connection::isInterruption(ordered.error()) || isCancelled())
        return ordered;
    return listItems(storesql::searchScan, bindPattern);
}

Result<std::unique_ptr<HistoryReader>> HistoryReader::open(const QString &databasePath, SearchTuning tuning)
{
    auto connection = sql::Connection::open(databasePath, true);
    if (!connection)
        return connection.error();
    // As the store's own connection: a search ranking a few thousand candidates reads
    // them from memory.
    BRISKLET_TRY((*connection)->execute("PRAGMA cache_size = -32768"));
    return std::unique_ptr<HistoryReader>(new HistoryReader(std::move(connection).value(), tuning));
}

HistoryReader::HistoryReader(sql::Connection &connection) : m_db(connection) {}

HistoryReader::HistoryReader(std::unique_ptr<sql::Connection> connection, SearchTuning tuning)
    : m_own(std::move(connection))
    , m_db(*m_own)
    , m_tuning(tuning)
{
}

HistoryReader::~HistoryReader() = default;

void HistoryReader::setCancellation(std::function<bool()> cancelled)
{
    m_db.setCancellation(std::move(cancelled));
}

bool HistoryReader::isCancelled() const
{
    return m_db.isCancelled();
}

void HistoryReader::releaseCachedPages()
{
    (void)m_db.execute("PRAGMA shrink_memory");
}

Result<std::unique_ptr<HistoryReader>> ClipboardStore::openReader() const
{
    return HistoryReader::open(m_databasePath, m_searchTuning);
}

Result<void> ClipboardStore::setItemPinned(const QString &id, bool pinned, const QDateTime &date)
{
    return updateItem(id, [&](ClipboardItem &item) {
        if (!pinned)
            item.pinnedAt.reset();
        else if (!item.pinnedAt)
            item.pinnedAt = wholeSecondsSince1970(date);
        item.isPinned = pinned;
    });
}

Result<void> ClipboardStore::markItemUsed(const QString &id, const QDateTime &date)
{
    return updateItem(id, [&](ClipboardItem &item) { item.lastUsedAt = wholeSecondsSince1970(date); });
}

Result<void> ClipboardStore::updateItemImageText(const QString &id, const std::optional<QString> &text,
                                                 ClipboardImageTextStatus status, const QDateTime &date,
                                                 std::optional<int> revision)
{
    return updateItem(id, [&](ClipboardItem &item) {
        item.imageText = text;
        item.imageTextStatus = status;
        item.imageTextUpdatedAt = wholeSecondsSince1970(date);
        item.imageTextRecognitionRevision = revision;
    });
}

Result<bool> ClipboardStore::attachThumbnail(const QString &id, const QString &imagePath, const QString &thumbnailPath)
{
    bool attached = false;
    auto updated = updateItem(id, [&](ClipboardItem &item) {
        if (item.isDeleted || item.imagePath != imagePath || (item.thumbnailPath && !item.thumbnailPath->isEmpty()))
            return;
        item.thumbnailPath = thumbnailPath;
        attached = true;
    });
    if (!updated) {
        if (updated.error().is(ClipboardStoreError::Case::itemNotFound))
            return false;
        return updated.error();
    }
    return attached;
}

Result<bool> ClipboardStore::detachImage(const QString &id, const QString &imagePath)
{
    bool detached = false;
    auto updated = updateItem(id, [&](ClipboardItem &item) {
        if (item.isDeleted || item.imagePath != imagePath)
            return;
        item.imagePath.reset();
        item.thumbnailPath.reset();
        item.width.reset();
        item.height.reset();
        item.imageText.reset();
        item.imageTextStatus = ClipboardImageTextStatus::notRequested;
        item.imageTextUpdatedAt.reset();
        item.imageTextRecognitionRevision.reset();
        detached = true;
    });
    if (!updated) {
        if (updated.error().is(ClipboardStoreError::Case::itemNotFound))
            return false;
        return updated.error();
    }
    return detached;
}

Result<void> ClipboardStore::clearItems(bool keepingPinned)
{
    auto transaction = sql::Transaction::begin(*m_db);
    if (!transaction)
        return transaction.error();

    const auto leaving = count(keepingPinned ? storesql::countLiveUnpinned : storesql::countLive);
    if (!leaving)
        return leaving.error();
    // A clear always makes the index again: FTS5 (before SQLite 3.42's secure-delete)
    // keeps the entries of a row taken out one by one in its older segments, the
    // trigrams of a cleared password among them, until a merge reaches them.
    BRISKLET_TRY(changeSearchedRows(*leaving, true, [&] { return clearRows(keepingPinned); }));
    BRISKLET_TRY(transaction->commit());
    truncateLog();
    return {};
}

Result<void> ClipboardStore::clearRows(bool keepingPinned)
{
    // Only rows that name files need more than the closing UPDATE: reading the
    // others (and clearing them one by one) would change nothing.
    QList<ClipboardItem> rows;
    BRISKLET_TRY(sql::forEachRow(
        *m_db, keepingPinned ? storesql::clearUnpinnedFiles : storesql::clearAllFiles, [](sql::Statement &) {},
        [&](const sql::Statement &row) -> Result<void> {
            ClipboardItem item;
            (void)readItem(row, item); // the paths and the id are what a clear needs
            rows.append(std::move(item));
            return {};
        }));
    for (const ClipboardItem &item : rows)
        BRISKLET_TRY(forgetRow(item));
    if (keepingPinned)
        return m_db->execute(storesql::clearUnpinned);
    BRISKLET_TRY(m_db->execute(storesql::clearAll));
    return m_db->execute(storesql::clearAllPinnedLeftovers);
}

Result<void> ClipboardStore::forgetRow(const ClipboardItem &item)
{
    BRISKLET_TRY(removeAssetFiles(item));
    auto forget = m_db->prepare(storesql::forgetRow);
    if (!forget)
        return forget.error();
    forget->bind(1, item.id);
    return forget->run();
}

Result<void> ClipboardStore::clearItem(const QString &id)
{
    auto transaction = sql::Transaction::begin(*m_db);
    if (!transaction)
        return transaction.error();
    auto row = rowWithID(id);
    if (!row)
        return row.error();
    if (row->item.isDeleted)
        return {};
    // The index is made again for one row as for many: taken out alone, the row's
    // trigrams would stay readable in the index's older segments.
    BRISKLET_TRY(changeSearchedRows(1, true, [&] { return forgetRow(row->item); }));
    BRISKLET_TRY(transaction->commit());
    truncateLog();
    return {};
}

Result<void> ClipboardStore::deleteUnpinnedItems(qint64 cutoff)
{
    auto transaction = sql::Transaction::begin(*m_db);
    if (!transaction)
        return transaction.error();
    // Rows without files have nothing to remove before the DELETE.
    BRISKLET_TRY(sql::forEachRow(
        *m_db, storesql::agedFiles, [&](sql::Statement &s) { s.bind(1, cutoff); },
        [&](const sql::Statement &row) {
            ClipboardItem item;
            (void)readItem(row, item); // its paths are what is needed
            return removeAssetFiles(item);
        }));
    const auto leaving = count(storesql::countAged, cutoff);
    if (!leaving)
        return leaving.error();
    BRISKLET_TRY(changeSearchedRows(*leaving, false, [&]() -> Result<void> {
        auto remove = m_db->prepare(storesql::deleteAged);
        if (!remove)
            return remove.error();
        remove->bind(1, cutoff);
        return remove->run();
    }));
    BRISKLET_TRY(transaction->commit());
    truncateLog();
    return {};
}

void ClipboardStore::truncateLog()
{
    // The log still holds the pages as they were before the clear. A reader in the
    // middle of a read keeps the log from being cut now: the next checkpoint then
    // cuts it (journal_size_limit).
    if (auto done = m_db->execute("PRAGMA wal_checkpoint(TRUNCATE)"); !done)
        qCWarning(lcStore) << "the write-ahead log could not be cut back:" << done.error().description();
}

void ClipboardStore::releaseCachedPages()
{
    (void)m_db->execute("PRAGMA shrink_memory");
}

Result<qint64> ClipboardStore::count(const char *sql, std::optional<qint64> cutoff)
{
    auto select = m_db->prepare(sql);
    if (!select)
        return select.error();
    if (cutoff)
        select->bind(1, *cutoff);
    auto row = select->step();
    if (!row)
        return row.error();
    return *row ? select->int64(0) : 0;
}

Result<void> ClipboardStore::changeSearchedRows(qint64 leaving, bool refilling,
                                                const std::function<Result<void>()> &change)
{
    // Beyond the limit the change bypasses the index, and a refill makes it again from
    // the rows that stay, in steps, after the change has returned.
    if (leaving == 0 || (!refilling && leaving <= m_searchTuning.rowByRowLimit))
        return change();
    m_db->setTriggersEnabled(false);
    const Result<void> changed = change();
    m_db->setTriggersEnabled(true);
    if (!changed)
        return changed; // the transaction rolls back: the index stays as it was
    return startRefill();
}

Result<void> ClipboardStore::startRefill()
{
    BRISKLET_TRY(m_db->execute(storesql::startRefill));
    // Set before the commit: should the transaction roll back, the next step finds no
    // refill in the file and clears it.
    m_refillPending = true;
    return {};
}

Result<bool> ClipboardStore::refillInFile()
{
    auto select = m_db->cached(storesql::refillPending);
    if (!select)
        return select.error();
    auto row = (*select)->step();
    if (!row)
        return row.error();
    return *row && (*select)->int64(0) > 0;
}

Result<bool> ClipboardStore::refillSearchIndex(int rows)
{
    auto transaction = sql::Transaction::begin(*m_db);
    if (!transaction)
        return transaction.error();
    auto pending = refillInFile();
    if (!pending)
        return pending;
    m_refillPending = *pending;
    if (!m_refillPending)
        return false;

    std::optional<qint64> bound;
    {
        auto select = m_db->prepare(storesql::refillBound);
        if (!select)
            return select.error();
        select->bind(1, std::max(rows, 1));
        auto row = select->step();
        if (!row)
            return row.error();
        if (*row)
            bound = select->int64(0);
    }
    if (bound) {
        auto copy = m_db->prepare(storesql::refillStep);
        if (!copy)
            return copy.error();
        copy->bind(1, *bound);
        BRISKLET_TRY(copy->run());
        auto advance = m_db->prepare(storesql::advanceRefill);
        if (!advance)
            return advance.error();
        advance->bind(1, *bound);
        BRISKLET_TRY(advance->run());
    } else {
        BRISKLET_TRY(m_db->execute(storesql::refillRest));
        BRISKLET_TRY(m_db->execute(storesql::finishRefill));
    }
    BRISKLET_TRY(transaction->commit());
    m_refillPending = bound.has_value();
    return m_refillPending;
}

Result<QSet<QString>> ClipboardStore::referencedPaths(const char *sql)
{
    QSet<QString> paths;
    BRISKLET_TRY(sql::forEachRow(
        *m_db, sql, [](sql::Statement &) {},
        [&](const sql::Statement &row) -> Result<void> {
            paths.insert(row.text(0));
            return {};
        }));
    return paths;
}

Result<void> ClipboardStore::removeOrphanedAssetFiles()
{
    auto images = referencedPaths(storesql::referencedImagePaths);
    if (!images)
        return images.error();
    auto thumbnails = referencedPaths(storesql::referencedThumbnailPaths);
    if (!thumbnails)
        return thumbnails.error();
    auto texts = referencedPaths(storesql::referencedTextPaths);
    if (!texts)
        return texts.error();
    BRISKLET_TRY(sweepAssetDirectory(QStringLiteral("Images"), *images));
    BRISKLET_TRY(sweepAssetDirectory(QStringLiteral("Thumbnails"), *thumbnails));
    return sweepAssetDirectory(QStringLiteral("Texts"), *texts);
}

Result<void> ClipboardStore::sweepAssetDirectory(const QString &name, const QSet<QString> &referenced)
{
    const QString root = m_directory + QLatin1Char('/') + name;
    const QFileInfo rootInfo(root);
    // A folder that is itself a link could lead the sweep anywhere: leave it alone.
    if (!rootInfo.exists() || rootInfo.isSymLink() || !rootInfo.isDir())
        return {};

    const QDateTime sweepStarted = QDateTime::currentDateTimeUtc();
    // Depth-first walk that skips hidden entries and never follows a symbolic link.
    QStringList pending{root};
    while (!pending.isEmpty()) {
        const QDir dir(pending.takeLast());
        const QFileInfoList entries =
            dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &entry : entries) {
            if (entry.isSymLink())
                continue;
            if (entry.isDir()) {
                pending.append(entry.filePath());
                continue;
            }
            if (!entry.isFile())
                continue;
            const QString relative = name + QLatin1Char('/') + entry.fileName();
            // A file written in the last minute may belong to a capture that has not
            // inserted its row yet (or did so after this sweep read the paths).
            const bool recent = entry.lastModified().toUTC() > sweepStarted.addSecs(-60);
            if (!referenced.contains(relative) && !recent) {
                if (!QFile::remove(entry.filePath()))
                    return StoreError::fileSystem(QStringLiteral("Could not remove \"%1\".").arg(entry.filePath()));
            } else {
                // Image files kept from an older build are tightened to owner-only.
                restrictToOwner(entry.filePath(), 0600);
            }
        }
    }
    return {};
}

} // namespace brisklet
