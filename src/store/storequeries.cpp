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

// Every row whose searched columns hold the literal text (the trigram index), checked
// with the exact LIKE so that the index's wider case folding changes nothing.
constexpr const char *searchIndexedSQL =
    "WITH hits(hit) AS MATERIALIZED (\n"
    "  SELECT rowid FROM clipboard_search WHERE clipboard_search MATCH ?2\n"
    ")\n"
    "SELECT clipboard_items.* FROM hits CROSS JOIN clipboard_items ON clipboard_items.rowid = hits.hit\n"
    "WHERE is_deleted = 0 AND " BRISKLET_MATCHES_PATTERN BRISKLET_LIST_ORDER "LIMIT ?3";

// Literal text shorter than this has no trigram to look up.
constexpr qsizetype minimumIndexedLength = 3;

constexpr const char *countCandidatesSQL =
    "SELECT count(*) FROM (SELECT rowid FROM clipboard_search WHERE clipboard_search MATCH ? LIMIT ?)";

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

// Unicode white space and line breaks, as trimmed from both ends of a search query.
bool isWhiteSpaceOrNewline(QChar c)
{
    return c.isSpace() || c == QChar(0x85) || c == QChar(0x2028) || c == QChar(0x2029);
}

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

QString trimmedQuery(const QString &query)
{
    qsizetype begin = 0;
    qsizetype end = query.size();
    while (begin < end && isWhiteSpaceOrNewline(query[begin]))
        ++begin;
    while (end > begin && isWhiteSpaceOrNewline(query[end - 1]))
        --end;
    return query.mid(begin, end - begin);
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

Result<qint64> ClipboardStore::countCandidates(const QString &phrase)
{
    auto count = m_db->cached(countCandidatesSQL);
    if (!count)
        return count.error();
    (*count)->bind(1, phrase).bind(2, m_searchTuning.indexedCandidateLimit);
    auto row = (*count)->step();
    if (!row)
        return row.error();
    return (*count)->int64(0);
}

Result<QList<ClipboardItem>> ClipboardStore::recentItems(int limit)
{
    return listItems(recentItemsSQL, [&](sql::Statement &s) { s.bind(1, limit); });
}

Result<QList<ClipboardItem>> ClipboardStore::referenceSearchItems(const QString &query, int limit)
{
    const QString trimmed = trimmedQuery(query);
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
    const QString trimmed = trimmedQuery(query);
    if (trimmed.isEmpty())
        return recentItems(limit);
    const QString pattern = QLatin1Char('%') + trimmed + QLatin1Char('%');

    const auto bindPattern = [&](sql::Statement &s) { s.bind(1, pattern).bind(2, limit); };

    const QString literal = longestLiteral(trimmed);
    if (literal.toUcs4().size() >= minimumIndexedLength) {
        // The trigram index takes the literal as one quoted phrase: a substring match.
        const QString phrase = QLatin1Char('"') +
                               QString(literal).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                               QLatin1Char('"');
        auto candidates = countCandidates(phrase);
        if (!candidates)
            return candidates.error();
        if (*candidates < m_searchTuning.indexedCandidateLimit) {
            return listItems(searchIndexedSQL, [&](sql::Statement &s) {
                s.bind(1, pattern).bind(2, phrase).bind(3, limit);
            });
        }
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
        auto select = m_db->prepare(
            keepingPinned ? "SELECT * FROM clipboard_items WHERE is_deleted = 0 AND is_pinned = 0"
                          : "SELECT * FROM clipboard_items WHERE is_deleted = 0");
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
        auto select = m_db->prepare(
            "SELECT *\nFROM clipboard_items\nWHERE is_pinned = 0\n  AND created_at < ?");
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
