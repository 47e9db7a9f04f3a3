// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

// The statements of the store's frequent and large operations, in one place so that the
// query-plan test checks exactly what the store runs.
//
// Each statement names the index it is served by (INDEXED BY) or has a shape with only
// one way to run. SQLite's planner otherwise decides from sqlite_stat1, and a history
// may have none (Brisklet never runs ANALYZE), statistics from when the table held a
// few rows, or fresh ones: with no statistics it listed the history from the wrong
// index and sorted every live row at each refresh.

// The list order: pinned first, the most recently pinned (or created) first among
// them, the newest first among the rest. The key expression is written once, here,
// because idx_clipboard_list serves the ORDER BY only when both read the same.
#define BRISKLET_LIST_ORDER_KEY "(CASE WHEN is_pinned = 1 THEN COALESCE(pinned_at, created_at) ELSE created_at END)"
// Copies made within one second come newest first: the last key is the rowid.
#define BRISKLET_LIST_ORDER                                                                                            \
    "ORDER BY is_pinned DESC,\n         " BRISKLET_LIST_ORDER_KEY " DESC,\n         created_at DESC,\n"                \
    "         rowid DESC\n"

// The three searched columns against the LIKE pattern bound as ?1.
#define BRISKLET_MATCHES_PATTERN                                                                                       \
    "(text_content LIKE ?1 COLLATE NOCASE OR image_text LIKE ?1 COLLATE NOCASE "                                       \
    "OR source_app LIKE ?1 COLLATE NOCASE)\n"

namespace brisklet::storesql {

// The rows in list order, live ones only (partial on is_deleted = 0). Its columns are
// ascending and the list reads it backwards: an index entry ends with the rowid in
// ascending order, so only a backward read gives the newest of one second first.
inline constexpr const char *listOrderIndex = "CREATE INDEX IF NOT EXISTS idx_clipboard_list\n"
                                              "ON clipboard_items(is_pinned, " BRISKLET_LIST_ORDER_KEY ", created_at)\n"
                                              "WHERE is_deleted = 0;";

// The rows whose text lives in a file, for the sweep and the clears.
inline constexpr const char *textPathIndex = "CREATE INDEX IF NOT EXISTS idx_clipboard_text_path\n"
                                             "ON clipboard_items(text_path, is_deleted) WHERE text_path IS NOT NULL;";

// The visible history: read along the list-order index, stopping at the limit (?1).
inline constexpr const char *recentItems =
    "SELECT *\nFROM clipboard_items INDEXED BY idx_clipboard_list\nWHERE is_deleted = 0\n" BRISKLET_LIST_ORDER
    "LIMIT ?1";

// A search read along the list order: it stops at the limit (?2).
inline constexpr const char *searchOrdered =
    "SELECT *\nFROM clipboard_items INDEXED BY idx_clipboard_list\nWHERE is_deleted = 0\n"
    "  AND " BRISKLET_MATCHES_PATTERN BRISKLET_LIST_ORDER "LIMIT ?2";

// A search among the newest ?3 rows in list order, at most ?2 matches: for a query no
// trigram serves. The inner read cannot be merged into the outer one (it has a LIMIT
// and the outer one a WHERE), so it runs as a co-routine that hands its rows over in
// list order and stops when the outer LIMIT is reached.
inline constexpr const char *searchRecent =
    "SELECT *\nFROM (SELECT *\n      FROM clipboard_items INDEXED BY idx_clipboard_list\n      WHERE is_deleted = 0\n"
    "      " BRISKLET_LIST_ORDER "      LIMIT ?3)\n"
    "WHERE " BRISKLET_MATCHES_PATTERN "LIMIT ?2";

// A search as one pass over the table and a sort: for patterns whose matches are too
// rare for the ordered read and too common for the trigram index.
inline constexpr const char *searchScan = "SELECT *\nFROM clipboard_items NOT INDEXED\nWHERE is_deleted = 0\n"
                                          "  AND " BRISKLET_MATCHES_PATTERN BRISKLET_LIST_ORDER "LIMIT ?2";

// The recent list the same way: the plain form the indexed list is checked against.
inline constexpr const char *recentScan =
    "SELECT *\nFROM clipboard_items NOT INDEXED\nWHERE is_deleted = 0\n" BRISKLET_LIST_ORDER "LIMIT ?1";

// The rows whose searched columns hold the literal text (the trigram index, query ?1,
// at most ?2 candidates), with their list-order keys: the caller sorts them (a few
// thousand small records sort faster in memory than in SQLite's sorter) and fetches
// the rows one by one until the page is full. Cleared rows come along (the caller skips
// them), and so do rows no longer in the table (NULL keys: entries a refill has yet to
// drop), so the number of rows returned is the number of candidates and a literal too
// common for this path is seen without a second lookup. NOT INDEXED leaves the rowid
// lookup as the only way in (statistics of a small table once had the planner scan an
// index for every candidate).
inline constexpr const char *candidateKeys =
    "SELECT found.rowid, is_deleted, is_pinned, " BRISKLET_LIST_ORDER_KEY ", created_at\n"
    "FROM (SELECT rowid FROM clipboard_search WHERE clipboard_search MATCH ?1 LIMIT ?2) AS found\n"
    "LEFT JOIN clipboard_items NOT INDEXED ON clipboard_items.rowid = found.rowid";

// One ranked candidate (rowid ?2), checked with the exact LIKE so the trigram index's
// wider (Unicode) case folding changes nothing.
inline constexpr const char *candidate = "SELECT * FROM clipboard_items WHERE rowid = ?2 AND " BRISKLET_MATCHES_PATTERN;

inline constexpr const char *recordWithID = "SELECT *\nFROM clipboard_items\nWHERE id = ?\nLIMIT 1";

// The hash index holds the first 16 characters of each hash (64 bits of a SHA-256 in
// hex): a quarter of the whole hash's size, and two different contents share a key
// about once in 10^19 pairs. The full hash is then compared on the row.
inline constexpr const char *hashIndex = "CREATE INDEX idx_clipboard_hash\n"
                                         "ON clipboard_items(substr(content_hash, 1, 16));";

// The de-duplication lookup of every capture (hash ?1). One row per hash is the rule (a
// second copy of the same content returns the first), so the sort is of one row. The
// unary + keeps SQLite from putting ?1 for content_hash into the key's expression, which
// then no longer reads as the index's.
inline constexpr const char *latestRecordWithContentHash =
    "SELECT *\nFROM clipboard_items INDEXED BY idx_clipboard_hash\n"
    "WHERE substr(content_hash, 1, 16) = substr(?1, 1, 16)\n  AND +content_hash = ?1\n"
    "ORDER BY created_at DESC\nLIMIT 1";

// The age clean-up's index, ascending: new rows go to its end and fill its pages,
// where the descending one took them at the front of the unpinned run and left every
// page it split half empty.
inline constexpr const char *pinnedIndex = "CREATE INDEX idx_clipboard_pinned\n"
                                           "ON clipboard_items(is_pinned, created_at);";

// The rows of a clear that name files, found through the three path indexes (image
// rows and long texts are a small share of a history). The clear itself then touches live rows only.
#define BRISKLET_ROWS_WITH_FILES(liveFilter)                                                                           \
    "SELECT * FROM clipboard_items WHERE rowid IN (\n"                                                                 \
    "  SELECT rowid FROM clipboard_items INDEXED BY idx_clipboard_image_path\n"                                        \
    "  WHERE image_path IS NOT NULL AND " liveFilter "\n"                                                              \
    "  UNION ALL\n"                                                                                                    \
    "  SELECT rowid FROM clipboard_items INDEXED BY idx_clipboard_thumbnail_path\n"                                    \
    "  WHERE thumbnail_path IS NOT NULL AND " liveFilter "\n"                                                          \
    "  UNION ALL\n"                                                                                                    \
    "  SELECT rowid FROM clipboard_items INDEXED BY idx_clipboard_text_path\n"                                         \
    "  WHERE text_path IS NOT NULL AND " liveFilter "\n"                                                               \
    ")"
inline constexpr const char *clearAllFiles = BRISKLET_ROWS_WITH_FILES("is_deleted = 0");
inline constexpr const char *clearUnpinnedFiles = BRISKLET_ROWS_WITH_FILES("is_deleted = 0 AND is_pinned = 0");
#undef BRISKLET_ROWS_WITH_FILES

// What a clear forgets: the row stays (its id and content hash, so the same content
// copied again comes back under its old id), but its text, recognised text and file
// list (and the file of a long text) go, and with them its search entries (the update
// trigger).
#define BRISKLET_FORGET_CONTENT "text_content = NULL, text_path = NULL, image_text = NULL, file_urls = NULL"

// Clears the row ?1 as a clear does (the clears below, for many rows at once), and
// its files' paths with it: they are removed first. Only the columns named change, so a
// row with a value this build cannot read is cleared all the same.
inline constexpr const char *forgetRow =
    "UPDATE clipboard_items\n"
    "SET is_deleted = 1, is_pinned = 0, pinned_at = NULL, image_path = NULL, thumbnail_path = NULL,\n"
    "    " BRISKLET_FORGET_CONTENT "\nWHERE id = ?1";
// Hides the live rows. Cleared rows already hold these values, so reading the live
// rows through the list-order index changes the same rows as rewriting the table.
inline constexpr const char *clearAll =
    "UPDATE clipboard_items INDEXED BY idx_clipboard_list\n"
    "SET is_deleted = 1, is_pinned = 0, pinned_at = NULL, " BRISKLET_FORGET_CONTENT "\nWHERE is_deleted = 0";
// How many live rows a clear reaches.
inline constexpr const char *countLive =
    "SELECT count(*) FROM clipboard_items INDEXED BY idx_clipboard_list WHERE is_deleted = 0";
inline constexpr const char *countLiveUnpinned =
    "SELECT count(*) FROM clipboard_items INDEXED BY idx_clipboard_list WHERE is_deleted = 0 AND is_pinned = 0";
// A cleared row pinned afterwards (pinning reaches cleared rows) loses its pin in a
// full clear as well.
inline constexpr const char *clearAllPinnedLeftovers = "UPDATE clipboard_items INDEXED BY idx_clipboard_pinned\n"
                                                       "SET is_pinned = 0, pinned_at = NULL\nWHERE is_pinned = 1";
inline constexpr const char *clearUnpinned =
    "UPDATE clipboard_items INDEXED BY idx_clipboard_list\n"
    "SET is_deleted = 1, is_pinned = 0, pinned_at = NULL, " BRISKLET_FORGET_CONTENT "\n"
    "WHERE is_deleted = 0 AND is_pinned = 0";

// The search index: which rows hold each trigram of the three searched columns, and
// nothing more (no positions, no column sizes). Searches ask for every trigram of the
// literal and check the rows they find with LIKE, so an entry the index holds for a row
// that no longer has that text costs a lookup and never changes a result.
#define BRISKLET_SEARCH_INDEX(name)                                                                                    \
    "CREATE VIRTUAL TABLE " name " USING fts5(\n"                                                                      \
    "    text_content, image_text, source_app,\n"                                                                      \
    "    content = 'clipboard_items', content_rowid = 'rowid',\n"                                                      \
    "    tokenize = 'trigram case_sensitive 0',\n"                                                                     \
    "    detail = none, columnsize = 0\n"                                                                              \
    ");\n"

// Triggers named prefix_insert, _delete and _update that keep the index `name` in step
// with every row change inside the writing transaction, for the rows `reached` holds.
#define BRISKLET_SEARCH_TRIGGERS(prefix, name, reached)                                                                \
    "CREATE TRIGGER " prefix "_insert AFTER INSERT ON clipboard_items\n"                                               \
    "WHEN " reached(                                                                                                   \
        "new") "\nBEGIN\n"                                                                                             \
               "    INSERT INTO " name " (rowid, text_content, image_text, source_app)\n"                              \
               "    VALUES (new.rowid, new.text_content, new.image_text, new.source_app);\n"                           \
               "END;\n"                                                                                                \
               "CREATE TRIGGER " prefix "_delete AFTER DELETE ON clipboard_items\n"                                    \
               "WHEN " reached(                                                                                        \
                   "old") "\nBEGIN\n"                                                                                  \
                          "    INSERT INTO " name " (" name ", rowid, text_content, image_text, source_app)\n"         \
                          "    VALUES ('delete', old.rowid, old.text_content, old.image_text, old.source_app);\n"      \
                          "END;\n"                                                                                     \
                          "CREATE TRIGGER " prefix "_update AFTER UPDATE ON clipboard_items\n"                         \
                          "WHEN " reached(                                                                             \
                              "old") " AND (old.text_content IS NOT new.text_content\n"                                \
                                     "  OR old.image_text IS NOT new.image_text\n"                                     \
                                     "  OR old.source_app IS NOT new.source_app)\nBEGIN\n"                             \
                                     "    INSERT INTO " name " (" name                                                 \
                                     ", rowid, text_content, image_text, source_app)\n"                                \
                                     "    VALUES ('delete', old.rowid, old.text_content, old.image_text, "             \
                                     "old.source_app);\n"                                                              \
                                     "    INSERT INTO " name " (rowid, text_content, image_text, source_app)\n"        \
                                     "    VALUES (new.rowid, new.text_content, new.image_text, new.source_app);\n"     \
                                     "END;\n"

#define BRISKLET_EVERY_ROW(row) "1"
// The rows a refill has copied (below its cursor).
#define BRISKLET_COPIED_ROW(row) row ".rowid < (SELECT next_rowid FROM clipboard_search_refill)"

inline constexpr const char *searchIndex = BRISKLET_SEARCH_INDEX("clipboard_search")
    BRISKLET_SEARCH_TRIGGERS("clipboard_search", "clipboard_search", BRISKLET_EVERY_ROW);

// A refill: after a bulk change that bypassed the triggers, the index is made again
// next to the one searches read, a few hundred rows at a time in row order. Rows below
// the cursor are copied, and the second set of triggers keeps them in step; the rows
// above it are copied as they are when the cursor reaches them. Starting drops a refill
// already under way (the bulk change bypassed its triggers too).
inline constexpr const char *startRefill =
    "DROP TRIGGER IF EXISTS clipboard_search_next_insert;\n"
    "DROP TRIGGER IF EXISTS clipboard_search_next_delete;\n"
    "DROP TRIGGER IF EXISTS clipboard_search_next_update;\n"
    "DROP TABLE IF EXISTS clipboard_search_next;\n"
    "DROP TABLE IF EXISTS clipboard_search_refill;\n"
    "CREATE TABLE clipboard_search_refill (next_rowid INTEGER NOT NULL);\n"
    "INSERT INTO clipboard_search_refill (next_rowid) VALUES (-9223372036854775808);\n" BRISKLET_SEARCH_INDEX(
        "clipboard_search_next")
        BRISKLET_SEARCH_TRIGGERS("clipboard_search_next", "clipboard_search_next", BRISKLET_COPIED_ROW);
inline constexpr const char *refillPending =
    "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'clipboard_search_refill'";
// The first row the next step leaves for later (?1: rows a step copies); none when
// the step reaches the end. NOT INDEXED: statistics of a small table had the planner
// scan a covering index and sort it.
inline constexpr const char *refillBound = "SELECT rowid FROM clipboard_items NOT INDEXED\n"
                                           "WHERE rowid >= (SELECT next_rowid FROM clipboard_search_refill)\n"
                                           "ORDER BY rowid LIMIT 1 OFFSET ?1";
// Copies the rows from the cursor up to the bound ?1, or to the end.
#define BRISKLET_REFILL_COPY                                                                                           \
    "INSERT INTO clipboard_search_next (rowid, text_content, image_text, source_app)\n"                                \
    "SELECT rowid, text_content, image_text, source_app FROM clipboard_items NOT INDEXED\n"                            \
    "WHERE rowid >= (SELECT next_rowid FROM clipboard_search_refill)"
inline constexpr const char *refillStep = BRISKLET_REFILL_COPY "\n  AND rowid < ?1";
inline constexpr const char *refillRest = BRISKLET_REFILL_COPY;
#undef BRISKLET_REFILL_COPY
inline constexpr const char *advanceRefill = "UPDATE clipboard_search_refill SET next_rowid = ?1";
// Every row copied: the new index takes the old one's place (with secure_delete the
// old one's pages are overwritten as they are freed).
inline constexpr const char *finishRefill = "DROP TRIGGER clipboard_search_next_insert;\n"
                                            "DROP TRIGGER clipboard_search_next_delete;\n"
                                            "DROP TRIGGER clipboard_search_next_update;\n"
                                            "DROP TRIGGER IF EXISTS clipboard_search_insert;\n"
                                            "DROP TRIGGER IF EXISTS clipboard_search_delete;\n"
                                            "DROP TRIGGER IF EXISTS clipboard_search_update;\n"
                                            "DROP TABLE clipboard_search;\n"
                                            "ALTER TABLE clipboard_search_next RENAME TO clipboard_search;\n"
                                            "DROP TABLE clipboard_search_refill;\n" BRISKLET_SEARCH_TRIGGERS(
                                                "clipboard_search", "clipboard_search", BRISKLET_EVERY_ROW);

#undef BRISKLET_COPIED_ROW
#undef BRISKLET_EVERY_ROW
#undef BRISKLET_SEARCH_TRIGGERS
#undef BRISKLET_SEARCH_INDEX

// The age clean-up, cutoff ?1: unpinned rows by creation time, live or cleared.
inline constexpr const char *agedFiles =
    "SELECT *\nFROM clipboard_items INDEXED BY idx_clipboard_pinned\nWHERE is_pinned = 0\n  AND created_at < ?1"
    "\n  AND (image_path IS NOT NULL OR thumbnail_path IS NOT NULL OR text_path IS NOT NULL)";
inline constexpr const char *countAged =
    "SELECT count(*) FROM clipboard_items INDEXED BY idx_clipboard_pinned\nWHERE is_pinned = 0\n  AND created_at < ?1";
inline constexpr const char *deleteAged =
    "DELETE FROM clipboard_items INDEXED BY idx_clipboard_pinned\nWHERE is_pinned = 0\n  AND created_at < ?1";

// Live images whose recognition was started and never finished (the program quit or
// crashed meanwhile), newest first, at most ?1: resumed at start-up. Their own partial
// index holds only such rows (none, mostly): through the image-path index every launch
// read each image row of the history, some 2,400 scattered pages for 2,600 images.
#define BRISKLET_AWAITING_RECOGNITION "image_path IS NOT NULL AND is_deleted = 0 AND image_text_status = 'pending'"
inline constexpr const char *pendingRecognitionIndex = "CREATE INDEX IF NOT EXISTS idx_clipboard_pending_recognition\n"
                                                       "ON clipboard_items(created_at)\n"
                                                       "WHERE " BRISKLET_AWAITING_RECOGNITION ";";
// The history's own random name (one row), which tells its write-ahead log from another's.
// Every new item touches the row, so a log that holds a copy holds the name it was
// written under.
inline constexpr const char *createHistoryIdentity =
    "CREATE TABLE IF NOT EXISTS history_identity (id TEXT NOT NULL, writes INTEGER NOT NULL DEFAULT 0);\n"
    "CREATE TRIGGER IF NOT EXISTS history_identity_in_every_log AFTER INSERT ON clipboard_items\n"
    "BEGIN UPDATE history_identity SET writes = writes + 1; END;";
inline constexpr const char *insertHistoryIdentity =
    "INSERT INTO history_identity (id) SELECT ? WHERE NOT EXISTS (SELECT 1 FROM history_identity)";
inline constexpr const char *selectHistoryIdentity = "SELECT id FROM history_identity LIMIT 1";
inline constexpr const char *awaitingRecognition =
    "SELECT *\nFROM clipboard_items INDEXED BY idx_clipboard_pending_recognition\n"
    "WHERE " BRISKLET_AWAITING_RECOGNITION "\n"
    "ORDER BY created_at DESC, rowid DESC\nLIMIT ?1";
#undef BRISKLET_AWAITING_RECOGNITION

// The files live rows refer to, for the start-up sweep (covering path indexes).
inline constexpr const char *referencedImagePaths =
    "SELECT image_path\nFROM clipboard_items INDEXED BY idx_clipboard_image_path\n"
    "WHERE image_path IS NOT NULL\n  AND image_path != ''\n  AND is_deleted = 0";
inline constexpr const char *referencedThumbnailPaths =
    "SELECT thumbnail_path\nFROM clipboard_items INDEXED BY idx_clipboard_thumbnail_path\n"
    "WHERE thumbnail_path IS NOT NULL\n  AND thumbnail_path != ''\n  AND is_deleted = 0";
inline constexpr const char *referencedTextPaths =
    "SELECT text_path\nFROM clipboard_items INDEXED BY idx_clipboard_text_path\n"
    "WHERE text_path IS NOT NULL\n  AND text_path != ''\n  AND is_deleted = 0";

} // namespace brisklet::storesql
