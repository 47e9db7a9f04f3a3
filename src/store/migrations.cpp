// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "migrations.h"

#include "clipboardstore.h"
#include "sqlite.h"
#include "storesql.h"

#include <QSet>
#include <QStringList>
#include <QUuid>

namespace brisklet {

namespace {

// ALTER TABLE ADD COLUMN fails on a column that already exists, so the table's columns are read
// first. A column that is already there makes the step succeed without changing anything.
Result<void> addColumnIfMissing(sql::Connection &db, const char *column, const char *definition)
{
    auto info = db.prepare("PRAGMA table_info(clipboard_items)");
    if (!info)
        return info.error();
    const int nameColumn = info->columnIndex("name");
    for (;;) {
        auto row = info->step();
        if (!row)
            return row.error();
        // A false step means the rows are exhausted without a match, so the column is added below.
        if (!*row)
            break;
        // The comparison is exact, against the name as this file spells it.
        if (info->text(nameColumn) == QLatin1String(column))
            return {};
    }
    // Column names and definitions are this file's own constants, never outside input.
    const QByteArray alter = QByteArray("ALTER TABLE clipboard_items ADD COLUMN ") + column + ' ' + definition;
    // For example, ("pinned_at", "INTEGER") runs "ALTER TABLE clipboard_items ADD COLUMN pinned_at
    // INTEGER".
    return db.execute(alter.constData());
}

// This is the version 1 schema and its first indexes. IF NOT EXISTS lets it run over a database
// that already has them.
constexpr const char *createClipboardItems = R"(CREATE TABLE IF NOT EXISTS clipboard_items (
    id TEXT PRIMARY KEY,
    created_at INTEGER NOT NULL,
    last_used_at INTEGER,
    type TEXT NOT NULL,
    source_app TEXT,
    text_content TEXT,
    content_hash TEXT NOT NULL,
    is_pinned INTEGER DEFAULT 0,
    is_deleted INTEGER DEFAULT 0,
    width INTEGER,
    height INTEGER,
    size_bytes INTEGER,
    file_urls TEXT
);

CREATE INDEX IF NOT EXISTS idx_clipboard_created_at
ON clipboard_items(created_at DESC);

CREATE INDEX IF NOT EXISTS idx_clipboard_pinned
ON clipboard_items(is_pinned DESC, created_at DESC);

CREATE INDEX IF NOT EXISTS idx_clipboard_hash
ON clipboard_items(content_hash);

CREATE INDEX IF NOT EXISTS idx_clipboard_type
ON clipboard_items(type);

CREATE INDEX IF NOT EXISTS idx_clipboard_deleted_created
ON clipboard_items(is_deleted, created_at DESC);)";

// The listing order as an index (storesql.h), the image path lookups of the start-up
// sweep and the clears, and a trigram index over the three searched
// columns that triggers keep in step inside every writing transaction.
// The list index as version 5 made it; version 6 replaces it.
constexpr const char *listOrderIndexV5 = R"(CREATE INDEX IF NOT EXISTS idx_clipboard_list_order
ON clipboard_items(
    is_pinned DESC,
    (CASE WHEN is_pinned = 1 THEN COALESCE(pinned_at, created_at) ELSE created_at END) DESC,
    created_at DESC
) WHERE is_deleted = 0;)";

// This is version 5's search index: an FTS5 table whose content lives in clipboard_items and is
// keyed by rowid, with a case-insensitive trigram tokenizer. For such an index the delete and
// update triggers must hand back the old column values. The update trigger fires only when one of
// the three searched columns changes (IS NOT also treats NULL against text as a change). The
// closing 'rebuild' fills the new index from the rows already stored.
constexpr const char *indexPathsAndSearch = R"(CREATE INDEX IF NOT EXISTS idx_clipboard_image_path
ON clipboard_items(image_path, is_deleted) WHERE image_path IS NOT NULL;

CREATE INDEX IF NOT EXISTS idx_clipboard_thumbnail_path
ON clipboard_items(thumbnail_path, is_deleted) WHERE thumbnail_path IS NOT NULL;

CREATE VIRTUAL TABLE IF NOT EXISTS clipboard_search USING fts5(
    text_content, image_text, source_app,
    content = 'clipboard_items', content_rowid = 'rowid',
    tokenize = 'trigram case_sensitive 0'
);

CREATE TRIGGER IF NOT EXISTS clipboard_search_insert AFTER INSERT ON clipboard_items BEGIN
    INSERT INTO clipboard_search (rowid, text_content, image_text, source_app)
    VALUES (new.rowid, new.text_content, new.image_text, new.source_app);
END;

CREATE TRIGGER IF NOT EXISTS clipboard_search_delete AFTER DELETE ON clipboard_items BEGIN
    INSERT INTO clipboard_search (clipboard_search, rowid, text_content, image_text, source_app)
    VALUES ('delete', old.rowid, old.text_content, old.image_text, old.source_app);
END;

CREATE TRIGGER IF NOT EXISTS clipboard_search_update AFTER UPDATE ON clipboard_items
WHEN old.text_content IS NOT new.text_content
  OR old.image_text IS NOT new.image_text
  OR old.source_app IS NOT new.source_app
BEGIN
    INSERT INTO clipboard_search (clipboard_search, rowid, text_content, image_text, source_app)
    VALUES ('delete', old.rowid, old.text_content, old.image_text, old.source_app);
    INSERT INTO clipboard_search (rowid, text_content, image_text, source_app)
    VALUES (new.rowid, new.text_content, new.image_text, new.source_app);
END;

INSERT INTO clipboard_search (clipboard_search) VALUES ('rebuild');)";

// Version 8 replaced the index with the smaller one storesql.h describes.
constexpr const char *dropSearchIndex = R"(DROP TRIGGER IF EXISTS clipboard_search_insert;
DROP TRIGGER IF EXISTS clipboard_search_delete;
DROP TRIGGER IF EXISTS clipboard_search_update;
DROP TABLE IF EXISTS clipboard_search;)";

} // namespace

// The list's order is the order of application, and each identifier is the key its ledger row is
// stored under. The clock is read only by the v4 step, when it runs.
std::vector<Migration> clipboardMigrations(std::function<QDateTime()> clock)
{
    return {
        {"v1_create_clipboard_items", [](sql::Connection &db) { return db.execute(createClipboardItems); }},
        {"v2_add_image_asset_paths",
         [](sql::Connection &db) -> Result<void> {
             BRISKLET_TRY(addColumnIfMissing(db, "image_path", "TEXT"));
             return addColumnIfMissing(db, "thumbnail_path", "TEXT");
         }},
        {"v3_add_pin_ordering",
         [](sql::Connection &db) -> Result<void> {
             BRISKLET_TRY(addColumnIfMissing(db, "pinned_at", "INTEGER"));
             return db.execute("CREATE INDEX IF NOT EXISTS idx_clipboard_pinned_order\n"
                               "ON clipboard_items(is_pinned DESC, pinned_at DESC, created_at DESC);");
         }},
        {"v4_add_image_text_search",
         [clock = std::move(clock)](sql::Connection &db) -> Result<void> {
             BRISKLET_TRY(addColumnIfMissing(db, "image_text", "TEXT"));
             BRISKLET_TRY(addColumnIfMissing(db, "image_text_status", "TEXT NOT NULL DEFAULT 'not_requested'"));
             BRISKLET_TRY(addColumnIfMissing(db, "image_text_updated_at", "INTEGER"));
             BRISKLET_TRY(addColumnIfMissing(db, "image_text_recognition_revision", "INTEGER"));
             BRISKLET_TRY(db.execute("CREATE TABLE IF NOT EXISTS schema_migrations (\n"
                                     "    version INTEGER PRIMARY KEY,\n"
                                     "    applied_at INTEGER NOT NULL\n"
                                     ");"));
             // One timestamp, taken once, is shared by all three rows.
             const qint64 appliedAt = wholeSecondsSince1970(clock());
             // INSERT OR IGNORE keeps any row a version already has, along with its earlier
             // applied_at.
             for (const int version : {1, 2, 3}) {
                 auto insert = db.prepare("INSERT OR IGNORE INTO schema_migrations (version, applied_at)\n"
                                          "VALUES (?, ?)");
                 if (!insert)
                     return insert.error();
                 insert->bind(1, version).bind(2, appliedAt);
                 BRISKLET_TRY(insert->run());
             }
             return {};
         }},
        {"v5_index_listing_and_search",
         [](sql::Connection &db) -> Result<void> {
             // The listing index comes first, then the path indexes and the search index with its
             // triggers.
             BRISKLET_TRY(db.execute(listOrderIndexV5));
             return db.execute(indexPathsAndSearch);
         }},
        // Newest first within a second: the list index read backwards (storesql.h).
        {"v6_list_newest_first_within_a_second",
         [](sql::Connection &db) -> Result<void> {
             // Dropping first matters because CREATE INDEX IF NOT EXISTS under the same name would
             // keep the version 5 definition.
             BRISKLET_TRY(db.execute("DROP INDEX IF EXISTS idx_clipboard_list_order"));
             return db.execute(storesql::listOrderIndex);
         }},
        // Texts too long for a row live in files beside the database (clipboarditem.h).
        {"v7_keep_long_texts_in_files",
         [](sql::Connection &db) -> Result<void> {
             BRISKLET_TRY(addColumnIfMissing(db, "text_path", "TEXT"));
             return db.execute(storesql::textPathIndex);
         }},
        {"v8_smaller_search_index",
         [](sql::Connection &db) -> Result<void> {
             // The triggers go along with the table. Otherwise they would keep writing into an
             // index that no longer exists.
             BRISKLET_TRY(db.execute(dropSearchIndex));
             BRISKLET_TRY(db.execute(storesql::searchIndex));
             // A freshly created content-backed index starts empty. 'rebuild' fills it from every
             // existing row.
             return db.execute("INSERT INTO clipboard_search (clipboard_search) VALUES ('rebuild')");
         }},
        // Indexes no statement reads any more (the list index and the path indexes
        // answer every query): each still cost space and a write on every change.
        {"v9_drop_unread_indexes",
         [](sql::Connection &db) {
             // One call runs all four statements. IF EXISTS keeps it from failing where an index
             // was never created.
             return db.execute("DROP INDEX IF EXISTS idx_clipboard_created_at;\n"
                               "DROP INDEX IF EXISTS idx_clipboard_type;\n"
                               "DROP INDEX IF EXISTS idx_clipboard_deleted_created;\n"
                               "DROP INDEX IF EXISTS idx_clipboard_pinned_order;");
         }},
        // Smaller indexes for the same lookups (storesql.h): about 7 MB less for 100k texts.
        {"v10_smaller_hash_and_pin_indexes",
         [](sql::Connection &db) -> Result<void> {
             // Each index is dropped and recreated from storesql.h, so the new definition replaces
             // the old one.
             BRISKLET_TRY(db.execute("DROP INDEX IF EXISTS idx_clipboard_hash"));
             BRISKLET_TRY(db.execute(storesql::hashIndex));
             BRISKLET_TRY(db.execute("DROP INDEX IF EXISTS idx_clipboard_pinned"));
             return db.execute(storesql::pinnedIndex);
         }},
        // Start-up finds interrupted recognitions without reading every image row.
        {"v11_index_pending_recognitions",
         [](sql::Connection &db) { return db.execute(storesql::pendingRecognitionIndex); }},
        // A random name for this history, which its write-ahead log carries too: a log
        // left beside it by another history is told apart at the next start.
        {"v12_history_identity",
         [](sql::Connection &db) -> Result<void> {
             // The identity table is created and its row inserted in the same migration
             // transaction, so a history never ends up with the table but no identity.
             BRISKLET_TRY(db.execute(storesql::createHistoryIdentity));
             auto insert = db.prepare(storesql::insertHistoryIdentity);
             if (!insert)
                 return insert.error();
             // The identity is a fresh random UUID in lower case, 36 characters with hyphens and
             // no braces.
             insert->bind(1, QUuid::createUuid().toString(QUuid::WithoutBraces).toLower());
             // Only a failed step matters here; whether the step produced a row is not used.
             auto done = insert->step();
             if (!done)
                 return done.error();
             return {};
         }},
    };
}

// This creates the ledger if it is absent, so it may write even on a fresh database. It then
// returns every ledger identifier that matches no entry in `migrations`, in the order the select
// yields them.
Result<QStringList> unknownMigrations(sql::Connection &db, const std::vector<Migration> &migrations)
{
    BRISKLET_TRY(db.execute("CREATE TABLE IF NOT EXISTS migration_ledger "
                            "(identifier TEXT NOT NULL PRIMARY KEY)"));
    auto select = db.prepare("SELECT identifier FROM migration_ledger");
    if (!select)
        return select.error();
    QStringList unknown;
    for (;;) {
        auto row = select->step();
        if (!row)
            return row.error();
        // A false step ends the ledger, and the identifiers collected so far are the result.
        if (!*row)
            return unknown;
        const QString identifier = select->text(0);
        // Each ledger identifier is compared with every migration's identifier. An empty list of
        // migrations makes every ledger row unknown.
        if (std::none_of(migrations.begin(), migrations.end(),
                         [&](const Migration &m) { return identifier == QLatin1String(m.identifier); }))
            unknown << identifier;
    }
}

// The ledger is read in full before any migration runs, so migrations applied during this run are
// not looked up again.
Result<void> runMigrations(sql::Connection &db, const std::vector<Migration> &migrations)
{
    BRISKLET_TRY(db.execute("CREATE TABLE IF NOT EXISTS migration_ledger "
                            "(identifier TEXT NOT NULL PRIMARY KEY)"));
    // The braces end the select statement's life before the first migration's transaction begins.
    QSet<QString> applied;
    {
        auto select = db.prepare("SELECT identifier FROM migration_ledger");
        if (!select)
            return select.error();
        for (;;) {
            auto row = select->step();
            if (!row)
                return row.error();
            if (!*row)
                break;
            applied.insert(select->text(0));
        }
    }

    // Migrations run in list order. One already in the ledger is skipped, even if its steps have
    // changed since it ran.
    for (const Migration &migration : migrations) {
        if (applied.contains(QLatin1String(migration.identifier)))
            continue;
        // Each pending migration gets its own transaction.
        auto transaction = sql::Transaction::begin(db);
        if (!transaction)
            return transaction.error();
        // Returning early here leaves the transaction uncommitted, and no ledger row is written
        // for this migration.
        BRISKLET_TRY(migration.steps(db));
        auto record = db.prepare("INSERT INTO migration_ledger (identifier) VALUES (?)");
        if (!record)
            return record.error();
        // The ledger row is written inside the same transaction as the migration's steps. A
        // migration is recorded if and only if its changes commit.
        record->bind(1, QString::fromLatin1(migration.identifier));
        BRISKLET_TRY(record->run());
        // A failed commit also ends the run. Migrations committed before it stay in the ledger.
        BRISKLET_TRY(transaction->commit());
    }
    // Reached when every migration is either recorded or has just committed.
    return {};
}

} // namespace brisklet
