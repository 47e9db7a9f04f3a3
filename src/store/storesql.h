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
// them), so the number of rows returned is the number of candidates and a literal too
// common for this path is seen without a second lookup. NOT INDEXED leaves the rowid
// lookup as the only way in (statistics of a small table once had the planner scan an
// index for every candidate).
inline constexpr const char *candidateKeys =
    "SELECT rowid, is_deleted, is_pinned, " BRISKLET_LIST_ORDER_KEY ", created_at\n"
    "FROM clipboard_items NOT INDEXED\n"
    "WHERE rowid IN (SELECT rowid FROM clipboard_search WHERE clipboard_search MATCH ?1 LIMIT ?2)";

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

// Hides the live rows. Cleared rows already hold these values, so reading the live
// rows through the list-order index changes the same rows as rewriting the table.
inline constexpr const char *clearAll =
    "UPDATE clipboard_items INDEXED BY idx_clipboard_list\n"
    "SET is_deleted = 1, is_pinned = 0, pinned_at = NULL, " BRISKLET_FORGET_CONTENT "\nWHERE is_deleted = 0";
// A cleared row pinned afterwards (pinning reaches cleared rows) loses its pin in a
// full clear as well.
// How many live rows a clear reaches, and how many rows the search index holds.
inline constexpr const char *countLive =
    "SELECT count(*) FROM clipboard_items INDEXED BY idx_clipboard_list WHERE is_deleted = 0";
inline constexpr const char *countLiveUnpinned =
    "SELECT count(*) FROM clipboard_items INDEXED BY idx_clipboard_list WHERE is_deleted = 0 AND is_pinned = 0";
inline constexpr const char *countAll = "SELECT count(*) FROM clipboard_items";
// The search index made again from the rows as they are.
inline constexpr const char *rebuildSearch = "INSERT INTO clipboard_search (clipboard_search) VALUES ('rebuild')";
inline constexpr const char *clearAllPinnedLeftovers = "UPDATE clipboard_items INDEXED BY idx_clipboard_pinned\n"
                                                       "SET is_pinned = 0, pinned_at = NULL\nWHERE is_pinned = 1";
inline constexpr const char *clearUnpinned =
    "UPDATE clipboard_items INDEXED BY idx_clipboard_list\n"
    "SET is_deleted = 1, is_pinned = 0, pinned_at = NULL, " BRISKLET_FORGET_CONTENT "\n"
    "WHERE is_deleted = 0 AND is_pinned = 0";

// The age clean-up, cutoff ?1: unpinned rows by creation time, live or cleared.
inline constexpr const char *agedFiles =
    "SELECT *\nFROM clipboard_items INDEXED BY idx_clipboard_pinned\nWHERE is_pinned = 0\n  AND created_at < ?1"
    "\n  AND (image_path IS NOT NULL OR thumbnail_path IS NOT NULL OR text_path IS NOT NULL)";
inline constexpr const char *countAged =
    "SELECT count(*) FROM clipboard_items INDEXED BY idx_clipboard_pinned\nWHERE is_pinned = 0\n  AND created_at < ?1";
inline constexpr const char *deleteAged =
    "DELETE FROM clipboard_items INDEXED BY idx_clipboard_pinned\nWHERE is_pinned = 0\n  AND created_at < ?1";

// Live images whose recognition was started and never finished (the program quit or
// crashed meanwhile), newest first, at most ?1: resumed at start-up.
inline constexpr const char *awaitingRecognition =
    "SELECT *\nFROM clipboard_items INDEXED BY idx_clipboard_image_path\n"
    "WHERE image_path IS NOT NULL AND is_deleted = 0 AND image_text_status = 'pending'\n"
    "ORDER BY created_at DESC, rowid DESC\nLIMIT ?1";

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
