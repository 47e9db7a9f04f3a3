// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
//
// The store's frequent and large statements are served by the index they were written
// for, whatever planner statistics the database holds: none (every history Brisklet
// creates), statistics gathered while the table held a few rows, or fresh ones.
#include "storetestsupport.h"

#include "store/storesql.h"

#include <QTest>

using namespace brisklet;
using namespace brisklet::test;

namespace {

// The three planner-statistics states each case runs under; the data table carries it as an int,
// and hotStatementUsesItsIndex converts it back.
enum class Statistics { none, gatheredWhenSmall, fresh };

// Rows shaped like a history: mostly unpinned texts, a few pinned, a tenth cleared,
// a few images with their files, one row per content hash.
void fillHistory(RawDatabase &db, int from, int to)
{
    // Inserts rows from..to inclusive with a recursive CTE, and derives id, hash and text from i,
    // so each i must be filled once. For example, i=20 is pinned with pinned_at 1600000620; i=33
    // is an image but cleared (33 % 10 = 3), so it has no files; i=66 is an image with
    // Images/66.png and Thumbnails/66.jpg.
    db.exec(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM n WHERE i < %2)\n"
                "INSERT INTO clipboard_items (id, created_at, type, source_app, text_content, content_hash,\n"
                "  is_pinned, pinned_at, is_deleted, image_path, thumbnail_path)\n"
                "SELECT printf('id-%d', i), 1600000000 + i * 30, CASE WHEN i % 33 = 0 THEN 'image' ELSE 'text' END,\n"
                "  'org.gnome.Terminal', printf('copied text number %d', i), printf('hash-%d', i),\n"
                "  i % 20 = 0, CASE WHEN i % 20 = 0 THEN 1600000000 + i * 31 END, i % 10 = 3,\n"
                "  CASE WHEN i % 33 = 0 AND i % 10 != 3 THEN printf('Images/%d.png', i) END,\n"
                "  CASE WHEN i % 33 = 0 AND i % 10 != 3 THEN printf('Thumbnails/%d.jpg', i) END\n"
                "FROM n")
                .arg(from)
                .arg(to));
}

// Column 3 of each EXPLAIN QUERY PLAN row is SQLite's detail text; the lines are kept in the order
// SQLite returns them.
QStringList plan(RawDatabase &db, const char *sql)
{
    QStringList details;
    for (const QVariantList &row : db.rows(QStringLiteral("EXPLAIN QUERY PLAN ") + QLatin1String(sql)))
        details << row.value(3).toString();
    return details;
}

} // namespace

class TestQueryPlans : public QObject {
    Q_OBJECT

private slots:
    void hotStatementUsesItsIndex_data();
    void hotStatementUsesItsIndex();
};

// Adds one row per case for each statistics state: 21 cases times 3 states gives 63 rows.
void TestQueryPlans::hotStatementUsesItsIndex_data()
{
    QTest::addColumn<int>("statistics");
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<QStringList>("expected");
    // When true, the test accepts a TEMP B-TREE in the plan; it still checks every expected
    // fragment.
    QTest::addColumn<bool>("sortsByDesign");

    // The expected entries are fragments, not whole plan lines: each must occur somewhere in the
    // joined plan text. So "INDEX idx_clipboard_image_path (" accepts any constraint on that
    // index.
    struct Case {
        const char *name;
        const char *sql;
        QStringList expected;
        bool sortsByDesign;
    };
    // Shared by both age clean-up cases, which must seek pinned state and an age bound on the same
    // index.
    const QString pinnedRange = QStringLiteral("INDEX idx_clipboard_pinned (is_pinned=? AND created_at<?)");
    const Case cases[] = {
        {"recent list", storesql::recentItems, {"SCAN clipboard_items USING INDEX idx_clipboard_list"}, false},
        {"search in list order",
         storesql::searchOrdered,
         {"SCAN clipboard_items USING INDEX idx_clipboard_list"},
         false},
        {"short search among the newest rows",
         storesql::searchRecent,
         {"SCAN clipboard_items USING INDEX idx_clipboard_list", "SCAN (subquery-1)"},
         false},
        {"search candidates",
         storesql::candidateKeys,
         {"SEARCH clipboard_items USING INTEGER PRIMARY KEY (rowid=?)", "clipboard_search VIRTUAL TABLE INDEX"},
         false},
        // A refill step seeks its rows by rowid from the cursor: a scan from the first
        // row at each step would make a refill quadratic.
        {"refill: where a step ends",
         storesql::refillBound,
         {"SEARCH clipboard_items USING INTEGER PRIMARY KEY (rowid>?)"},
         false},
        {"refill: a step's rows",
         storesql::refillStep,
         {"SEARCH clipboard_items USING INTEGER PRIMARY KEY (rowid>? AND rowid<?)"},
         false},
        {"search candidate row",
         storesql::candidate,
         {"SEARCH clipboard_items USING INTEGER PRIMARY KEY (rowid=?)"},
         false},
        {"record by id",
         storesql::recordWithID,
         {"SEARCH clipboard_items USING INDEX sqlite_autoindex_clipboard_items_1 (id=?)"},
         false},
        {"clear one row",
         storesql::forgetRow,
         {"SEARCH clipboard_items USING INDEX sqlite_autoindex_clipboard_items_1 (id=?)"},
         false},
        // One row per hash: the sort is of one row.
        {"de-duplication by hash",
         storesql::latestRecordWithContentHash,
         {"SEARCH clipboard_items USING INDEX idx_clipboard_hash (<expr>=?)"},
         true},
        {"clear all: rows with files",
         storesql::clearAllFiles,
         {"SEARCH clipboard_items USING INTEGER PRIMARY KEY (rowid=?)", "INDEX idx_clipboard_image_path (",
          "INDEX idx_clipboard_thumbnail_path (", "INDEX idx_clipboard_text_path ("},
         false},
        {"clear unpinned: rows with files",
         storesql::clearUnpinnedFiles,
         {"SEARCH clipboard_items USING INTEGER PRIMARY KEY (rowid=?)", "INDEX idx_clipboard_image_path (",
          "INDEX idx_clipboard_thumbnail_path (", "INDEX idx_clipboard_text_path ("},
         false},
        {"clear all", storesql::clearAll, {"clipboard_items USING INDEX idx_clipboard_list"}, false},
        {"clear all: cleared rows still pinned",
         storesql::clearAllPinnedLeftovers,
         {"INDEX idx_clipboard_pinned (is_pinned=?)"},
         false},
        {"clear unpinned",
         storesql::clearUnpinned,
         {"SEARCH clipboard_items USING INDEX idx_clipboard_list (is_pinned=?)"},
         false},
        {"age clean-up: rows with files", storesql::agedFiles, {pinnedRange}, false},
        {"age clean-up", storesql::deleteAged, {pinnedRange}, false},
        {"interrupted recognitions",
         storesql::awaitingRecognition,
         {"SCAN clipboard_items USING INDEX idx_clipboard_pending_recognition"},
         false},
        {"sweep: image paths",
         storesql::referencedImagePaths,
         {"SEARCH clipboard_items USING COVERING INDEX idx_clipboard_image_path"},
         false},
        {"sweep: thumbnail paths",
         storesql::referencedThumbnailPaths,
         {"SEARCH clipboard_items USING COVERING INDEX idx_clipboard_thumbnail_path"},
         false},
        {"sweep: long text paths",
         storesql::referencedTextPaths,
         {"SEARCH clipboard_items USING COVERING INDEX idx_clipboard_text_path"},
         false},
    };
    // The outer loop runs over states, so the rows are grouped by statistics state and named
    // "case, state".
    const std::pair<const char *, Statistics> states[] = {
        {"no statistics", Statistics::none},
        {"statistics of a small table", Statistics::gatheredWhenSmall},
        {"fresh statistics", Statistics::fresh}};
    for (const auto &[stateName, state] : states) {
        for (const Case &c : cases) {
            QTest::addRow("%s, %s", c.name, stateName)
                << int(state) << QByteArray(c.sql) << c.expected << c.sortsByDesign;
        }
    }
}

// Each row builds its own database, so statistics from one row never reach another.
void TestQueryPlans::hotStatementUsesItsIndex()
{
    QFETCH(int, statistics);
    QFETCH(QByteArray, sql);
    QFETCH(QStringList, expected);
    QFETCH(bool, sortsByDesign);

    // The store is opened and closed so its schema exists in the file before the raw connection
    // fills it.
    StoreFixture fixture;
    fixture.open();
    fixture.close();
    RawDatabase db(fixture.databasePath());
    // With 3000 rows: 150 are pinned (every 20th), 300 are cleared (i % 10 = 3) and 90 are images
    // (every 33rd), of which those ending in 3 carry no files.
    constexpr int rows = 3000;
    // ANALYZE runs after 3 rows, so the planner then meets 3000 rows with statistics that describe
    // a 3-row table.
    if (Statistics(statistics) == Statistics::gatheredWhenSmall) {
        fillHistory(db, 1, 3);
        db.exec(QStringLiteral("ANALYZE"));
        fillHistory(db, 4, rows);
    } else {
        // Without ANALYZE the planner has no statistics at all; fresh statistics are gathered only
        // after all 3000 rows exist.
        fillHistory(db, 1, rows);
        if (Statistics(statistics) == Statistics::fresh)
            db.exec(QStringLiteral("ANALYZE"));
    }
    // A refill under way, so that its statements have their tables.
    db.exec(QString::fromUtf8(storesql::startRefill));

    // Planned after startRefill, because the refill statements name its tables and could not be
    // planned without them.
    const QStringList details = plan(db, sql.constData());
    // Joining with " | " lets a fragment match any line, and the failure message shows the whole
    // plan.
    const QString shown = details.join(QStringLiteral(" | "));
    // Only presence is checked: the order of the fragments and any extra plan lines do not matter.
    for (const QString &fragment : expected)
        QVERIFY2(shown.contains(fragment), qPrintable(QStringLiteral("no \"%1\" in: %2").arg(fragment, shown)));
    // In SQLite plans, TEMP B-TREE marks a sort or a temporary structure built at run time. It is
    // rejected unless the case sorts by design.
    if (!sortsByDesign)
        QVERIFY2(!shown.contains(QLatin1String("TEMP B-TREE")), qPrintable(shown));
}

// Runs the tests under a core application, with no GUI.
QTEST_GUILESS_MAIN(TestQueryPlans)
#include "tst_queryplans.moc"
