// Listing, search, per-item updates, deletion and the orphaned-file sweep.
#include "clipboardstore.h"

#include "sqlite.h"
#include "storerows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

namespace brisklet {

namespace {

#define BRISKLET_LIST_ORDER                                                                        \
    "ORDER BY is_pinned DESC,\n"                                                                  \
    "         CASE WHEN is_pinned = 1 THEN COALESCE(pinned_at, created_at) ELSE created_at END DESC,\n" \
    "         created_at DESC\n"

#define BRISKLET_MATCHES_PATTERN                                                                   \
    "(text_content LIKE ?1 COLLATE NOCASE OR image_text LIKE ?1 COLLATE NOCASE "                   \
    "OR source_app LIKE ?1 COLLATE NOCASE)\n"

// The live rows whose searched columns hold the literal text (the trigram index), in
// list order. Only the sort keys are read here; the rows themselves are fetched one
// by one afterwards, until the page is full.
// The second column counts the index's candidates (up to the cap ?2), so a search
// can tell that the literal is too common for this path without a second lookup;
// cleared rows come along (and are skipped by the caller) so that the count is seen
// even when every candidate was cleared.
constexpr const char *rankCandidatesSQL =
    "WITH hits(hit) AS MATERIALIZED (\n"
    "  SELECT rowid FROM clipboard_search WHERE clipboard_search MATCH ?1 LIMIT ?2\n"
    ")\n"
    "SELECT clipboard_items.rowid, (SELECT count(*) FROM hits), is_deleted\n"
    "FROM hits CROSS JOIN clipboard_items ON clipboard_items.rowid = hits.hit\n" BRISKLET_LIST_ORDER;

// A ranked candidate, checked with the exact LIKE so that the trigram index's wider
// (Unicode) case folding changes nothing.
constexpr const char *candidateSQL =
    "SELECT * FROM clipboard_items WHERE rowid = ?2 AND " BRISKLET_MATCHES_PATTERN;

// Literal text shorter than this has no trigram to look up.
constexpr qsizetype minimumIndexedLength = 3;

// The plain search read along the list-order index: it stops at the limit.
constexpr const char *searchOrderedSQL =
    "SELECT *\nFROM clipboard_items INDEXED BY idx_clipboard_list_order\nWHERE is_deleted = 0\n"
    "  AND " BRISKLET_MATCHES_PATTERN BRISKLET_LIST_ORDER "LIMIT ?2";

// The plain search as one pass over the table and a sort.
constexpr const char *searchScanSQL =
    "SELECT *\nFROM clipboard_items NOT INDEXED\nWHERE is_deleted = 0\n"
    "  AND " BRISKLET_MATCHES_PATTERN BRISKLET_LIST_ORDER "LIMIT ?2";

constexpr const char *recentItemsSQL =
    "SELECT *\nFROM clipboard_items\nWHERE is_deleted = 0\n"
    "ORDER BY is_pinned DESC,\n"
    "         CASE WHEN is_pinned = 1 THEN COALESCE(pinned_at, created_at) ELSE created_at END DESC,\n"
    "         created_at DESC\nLIMIT ?";

constexpr const char *searchItemsSQL =
    "SELECT *\nFROM clipboard_items\nWHERE is_deleted = 0\n  AND (\n"
    "    text_content LIKE ? COLLATE NOCASE\n"
    "    OR image_text LIKE ? COLLATE NOCASE\n"
    "    OR source_app LIKE ? COLLATE NOCASE\n  )\n"
    "ORDER BY is_pinned DESC,\n"
    "         CASE WHEN is_pinned = 1 THEN COALESCE(pinned_at, created_at) ELSE created_at END DESC,\n"
    "         created_at DESC\nLIMIT ?";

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

} // namespace

Result<QList<ClipboardItem>> ClipboardStore::listItems(const char *sql,
                                                       const std::function<void(sql::Statement &)> &bind)
{
    auto select = m_db->cached(sql);
    if (!select)
        return select.error();
    sql::Statement &statement = **select;
    bind(statement);

    QList<ClipboardItem> items;
    for (;;) {
        auto row = statement.step();
        if (!row)
            return row.error();
        if (!*row)
            return items;
        auto item = makeItem(readRecord(statement));
        if (!item)
            return item.error(); // one unreadable row fails the whole list
        items.append(std::move(item).value());
    }
}

Result<std::optional<QList<ClipboardItem>>>
ClipboardStore::searchCandidates(const QString &phrase, const QString &pattern, int limit)
{
    const int cap = m_searchTuning.indexedCandidateLimit;
    std::vector<qint64> ranked;
    {
        auto rank = m_db->cached(rankCandidatesSQL);
        if (!rank)
            return rank.error();
        (*rank)->bind(1, phrase).bind(2, cap);
        for (;;) {
            auto row = (*rank)->step();
            if (!row)
                return row.error();
            if (!*row)
                break;
            if ((*rank)->int64(1) >= cap)
                return std::optional<QList<ClipboardItem>>{}; // too common for this path
            if ((*rank)->int64(2) == 0)
                ranked.push_back((*rank)->int64(0));
        }
    }
    QList<ClipboardItem> items;
    for (const qint64 rowid : ranked) {
        if (limit >= 0 && items.size() >= limit) // a negative limit, as in SQL, is none
            break;
        auto fetched = listItems(candidateSQL, [&](sql::Statement &s) { s.bind(1, pattern).bind(2, rowid); });
        if (!fetched)
            return fetched.error();
        items += *fetched;
    }
    return std::optional(std::move(items));
}

Result<QList<ClipboardItem>> ClipboardStore::recentItems(int limit)
{
    return listItems(recentItemsSQL, [&](sql::Statement &s) { s.bind(1, limit); });
}

Result<QList<ClipboardItem>> ClipboardStore::referenceSearchItems(const QString &query, int limit)
{
    const QString trimmed = trimmedWhitespaceAndNewlines(query);
    if (trimmed.isEmpty())
        return recentItems(limit);
    // '%' and '_' typed by the user keep their LIKE meaning on purpose.
    const QString pattern = QLatin1Char('%') + trimmed + QLatin1Char('%');
    return listItems(searchItemsSQL, [&](sql::Statement &s) {
        s.bind(1, pattern).bind(2, pattern).bind(3, pattern).bind(4, limit);
    });
}

Result<QList<ClipboardItem>> ClipboardStore::searchItems(const QString &query, int limit)
{
    const QString trimmed = trimmedWhitespaceAndNewlines(query);
    if (trimmed.isEmpty())
        return recentItems(limit);
    const QString pattern = QLatin1Char('%') + trimmed + QLatin1Char('%');

    const auto bindPattern = [&](sql::Statement &s) { s.bind(1, pattern).bind(2, limit); };

    // A common word fills the page within the first rows of the list: a short read in
    // list order answers it before the index is consulted.
    m_db->setInstructionBudget(m_searchTuning.headInstructions);
    auto head = listItems(searchOrderedSQL, bindPattern);
    m_db->setInstructionBudget(0);
    if (head || !sql::Connection::isInterruption(head.error()))
        return head;

    const QString literal = longestLiteral(trimmed);
    if (literal.toUcs4().size() >= minimumIndexedLength) {
        // The trigram index takes the literal as one quoted phrase: a substring match.
        const QString phrase = QLatin1Char('"') +
                               QString(literal).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                               QLatin1Char('"');
        auto found = searchCandidates(phrase, pattern, limit);
        if (!found || found->has_value())
            return found ? std::move(**found) : Result<QList<ClipboardItem>>(found.error());
    }

    m_db->setInstructionBudget(m_searchTuning.orderedScanInstructions);
    auto ordered = listItems(searchOrderedSQL, bindPattern);
    m_db->setInstructionBudget(0);
    if (ordered || !sql::Connection::isInterruption(ordered.error()))
        return ordered;
    return listItems(searchScanSQL, bindPattern);
}

Result<void> ClipboardStore::setItemPinned(const QString &id, bool pinned, const QDateTime &date)
{
    auto transaction = sql::Transaction::begin(*m_db);
    if (!transaction)
        return transaction.error();
    auto record = recordWithID(id);
    if (!record)
        return record.error();
    if (!pinned)
        record->pinnedAt.reset();
    else if (!record->pinnedAt)
        record->pinnedAt = wholeSecondsSince1970(date);
    record->isPinned = pinned;
    BRISKLET_TRY(updateRecord(*record));
    return transaction->commit();
}

Result<void> ClipboardStore::markItemUsed(const QString &id, const QDateTime &date)
{
    auto transaction = sql::Transaction::begin(*m_db);
    if (!transaction)
        return transaction.error();
    auto record = recordWithID(id);
    if (!record)
        return record.error();
    record->lastUsedAt = wholeSecondsSince1970(date);
    BRISKLET_TRY(updateRecord(*record));
    return transaction->commit();
}

Result<void> ClipboardStore::updateItemImageText(const QString &id,
                                                 const std::optional<QString> &text,
                                                 ClipboardImageTextStatus status,
                                                 const QDateTime &date, std::optional<int> revision)
{
    auto transaction = sql::Transaction::begin(*m_db);
    if (!transaction)
        return transaction.error();
    auto record = recordWithID(id);
    if (!record)
        return record.error();
    record->imageText = text;
    record->imageTextStatus = rawValue(status);
    record->imageTextUpdatedAt = wholeSecondsSince1970(date);
    record->imageTextRecognitionRevision = revision;
    BRISKLET_TRY(updateRecord(*record));
    return transaction->commit();
}

Result<void> ClipboardStore::clearItems(bool keepingPinned)
{
    auto transaction = sql::Transaction::begin(*m_db);
    if (!transaction)
        return transaction.error();

    QList<ClipboardItemRecord> records;
    {
        // Only rows that name files need more than the closing UPDATE: reading the
        // others (and rewriting them unchanged) would change nothing.
        auto select = m_db->prepare(
            keepingPinned ? "SELECT * FROM clipboard_items WHERE is_deleted = 0 AND is_pinned = 0"
                            " AND (image_path IS NOT NULL OR thumbnail_path IS NOT NULL)"
                          : "SELECT * FROM clipboard_items WHERE is_deleted = 0"
                            " AND (image_path IS NOT NULL OR thumbnail_path IS NOT NULL)");
        if (!select)
            return select.error();
        for (;;) {
            auto row = select->step();
            if (!row)
                return row.error();
            if (!*row)
                break;
            records.append(readRecord(*select));
        }
    }
    for (ClipboardItemRecord &record : records) {
        BRISKLET_TRY(removeAssetFiles(record.imagePath, record.thumbnailPath));
        record.pinnedAt.reset();
        record.isPinned = false;
        record.isDeleted = true;
        record.imagePath.reset();
        record.thumbnailPath.reset();
        BRISKLET_TRY(updateRecord(record));
    }
    BRISKLET_TRY(m_db->execute(
        keepingPinned
            ? "UPDATE clipboard_items SET is_deleted = 1, is_pinned = 0, pinned_at = NULL WHERE is_pinned = 0"
            : "UPDATE clipboard_items SET is_deleted = 1, is_pinned = 0, pinned_at = NULL"));
    return transaction->commit();
}

Result<void> ClipboardStore::deleteUnpinnedItems(qint64 cutoff)
{
    auto transaction = sql::Transaction::begin(*m_db);
    if (!transaction)
        return transaction.error();
    {
        // Rows without files have nothing to remove before the DELETE.
        auto select = m_db->prepare(
            "SELECT *\nFROM clipboard_items\nWHERE is_pinned = 0\n  AND created_at < ?"
            "\n  AND (image_path IS NOT NULL OR thumbnail_path IS NOT NULL)");
        if (!select)
            return select.error();
        select->bind(1, cutoff);
        for (;;) {
            auto row = select->step();
            if (!row)
                return row.error();
            if (!*row)
                break;
            const ClipboardItemRecord record = readRecord(*select);
            BRISKLET_TRY(removeAssetFiles(record.imagePath, record.thumbnailPath));
        }
    }
    auto remove = m_db->prepare("DELETE FROM clipboard_items\nWHERE is_pinned = 0\n  AND created_at < ?");
    if (!remove)
        return remove.error();
    remove->bind(1, cutoff);
    BRISKLET_TRY(remove->run());
    return transaction->commit();
}

Result<QSet<QString>> ClipboardStore::referencedPaths(const char *sql)
{
    auto select = m_db->prepare(sql);
    if (!select)
        return select.error();
    QSet<QString> paths;
    for (;;) {
        auto row = select->step();
        if (!row)
            return row.error();
        if (!*row)
            return paths;
        paths.insert(select->text(0));
    }
}

Result<void> ClipboardStore::removeOrphanedAssetFiles()
{
    auto images = referencedPaths("SELECT image_path\nFROM clipboard_items\n"
                                  "WHERE image_path IS NOT NULL\n  AND image_path != ''\n"
                                  "  AND is_deleted = 0");
    if (!images)
        return images.error();
    auto thumbnails = referencedPaths("SELECT thumbnail_path\nFROM clipboard_items\n"
                                      "WHERE thumbnail_path IS NOT NULL\n  AND thumbnail_path != ''\n"
                                      "  AND is_deleted = 0");
    if (!thumbnails)
        return thumbnails.error();
    BRISKLET_TRY(sweepAssetDirectory(QStringLiteral("Images"), *images));
    return sweepAssetDirectory(QStringLiteral("Thumbnails"), *thumbnails);
}

Result<void> ClipboardStore::sweepAssetDirectory(const QString &name, const QSet<QString> &referenced)
{
    const QString root = m_directory + QLatin1Char('/') + name;
    const QFileInfo rootInfo(root);
    // A folder that is itself a link could lead the sweep anywhere: leave it alone.
    if (!rootInfo.exists() || rootInfo.isSymLink() || !rootInfo.isDir())
        return {};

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
            if (!referenced.contains(relative)) {
                if (!QFile::remove(entry.filePath()))
                    return StoreError::fileSystem(
                        QStringLiteral("Could not remove \"%1\".").arg(entry.filePath()));
            } else if ((entry.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                               QFile::ReadOther | QFile::WriteOther | QFile::ExeOther))) {
                // Image files kept from an older build are tightened to owner-only.
                ::chmod(QFile::encodeName(entry.filePath()).constData(), 0600);
            }
        }
    }
    return {};
}

} // namespace brisklet
