// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "storetestsupport.h"

#include <QTest>

#include <sys/stat.h>

using namespace brisklet;
using namespace brisklet::test;

namespace {

// Integration tests for the clipboard history store, run against real SQLite files in temporary
// folders. Most tests open a store through StoreFixture, act on it, then read the file with a
// separate RawDatabase connection, so the checks see what reached disk rather than what the store
// reports. The helpers read permission bits, fix the clock at a time with a fraction of a second,
// list the table's columns in order and dump every row for before-and-after comparison. Together
// the tests cover schema creation and migration, read-only opening of newer histories, stray
// write-ahead logs, file permissions, the default location, duplicate detection by content hash
// and the confinement of asset paths to the asset folders.
mode_t modeOf(const QString &path)
{
    // Zero-initialised, so if stat fails st_mode stays 0 and the helper returns 0, which matches
    // none of the expected modes.
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    // Keeps the permission, setuid, setgid and sticky bits and drops the file-type bits, so
    // results compare directly against 0700 or 0600.
    return info.st_mode & 07777;
}

// 2023-11-14 22:13:20.900 UTC: the fraction must be dropped, not rounded.
QDateTime fixedClock()
{
    // 1700000000900 ms is 1700000000 s plus 900 ms, so schema_migrations.applied_at must read
    // 1700000000; rounding would give 1700000001.
    return QDateTime::fromMSecsSinceEpoch(1700000000900LL, Qt::UTC);
}

// Expected columns of clipboard_items in table order, 21 in all. It is compared as an ordered
// list, so a column in a different position also fails.
const QStringList allColumns{"id",
                             "created_at",
                             "last_used_at",
                             "type",
                             "source_app",
                             "text_content",
                             "content_hash",
                             "is_pinned",
                             "is_deleted",
                             "width",
                             "height",
                             "size_bytes",
                             "file_urls",
                             "image_path",
                             "thumbnail_path",
                             "pinned_at",
                             "image_text",
                             "image_text_status",
                             "image_text_updated_at",
                             "image_text_recognition_revision",
                             "text_path"};

QStringList columnsOf(RawDatabase &db)
{
    QStringList names;
    for (const QVariant &name : db.column("SELECT name FROM pragma_table_info('clipboard_items')"))
        names << name.toString();
    return names;
}

// Every row of the table, to prove an operation wrote nothing.
QList<QVariantList> dump(const QString &path)
{
    RawDatabase db(path);
    // Ordering by id makes two dumps comparable however SQLite stores the rows. Each call opens
    // its own connection, so it sees only committed data.
    return db.rows("SELECT * FROM clipboard_items ORDER BY id");
}

} // namespace

// The class has no members, so the tests share only the process environment, which defaultLocation
// puts back. QTest runs the private slots in declaration order.
class TestClipboardStore : public QObject {
    Q_OBJECT

private slots:
    void freshInstallBuildsTheWholeSchema();
    void reopeningRunsNoMigration();
    void olderDatabaseUpgradesWithoutReaddingColumns();
    void failingMigrationRollsBackAndStopsOpening();
    void databaseWithoutSearchIndexGainsItOnOpen();
    void newerDatabaseIsOpenedReadOnly();
    // QTest calls each _data slot first and runs the slot of the same name once per row it adds.
    void logOfAnotherHistoryIsSetAside_data();
    void logOfAnotherHistoryIsSetAside();
    void existingFilesAreTightenedToOwnerOnly();
    void defaultLocation_data();
    void defaultLocation();

    void insertNewItemWritesEveryColumn();
    void liveDuplicateReturnsExistingAndRemovesNewFiles();
    void duplicateOfClearedItemRevivesOldId();
    void newestRowWithTheHashDecides_data();
    void newestRowWithTheHashDecides();
    void duplicateIdFailsAndChangesNothing();

    void assetFileURLResolvesOnlyInsideAssetFolders_data();
    void assetFileURLResolvesOnlyInsideAssetFolders();
    void craftedPathsNeverDeleteOutsideFiles();
};

void TestClipboardStore::freshInstallBuildsTheWholeSchema()
{
    QTemporaryDir root;
    // Neither folder exists yet, so opening must create both levels.
    const QString directory = root.filePath("nested/Brisklet");
    const QUrl url = QUrl::fromLocalFile(directory + "/brisklet.sqlite");
    // The fixed clock makes every applied_at predictable.
    auto store = ClipboardStore::open(url, fixedClock);
    // error() is read only when the result failed, so the message is built only for a failure.
    QVERIFY2(store.ok(), qPrintable(store.ok() ? QString() : store.error().description()));
    QCOMPARE((*store)->databaseURL(), url);
    QCOMPARE(modeOf(directory), mode_t(0700));
    QCOMPARE(modeOf(url.toLocalFile()), mode_t(0600));

    RawDatabase db(url.toLocalFile());
    QCOMPARE(columnsOf(db), allColumns);
    // The indexes the statements read; the early ones nothing reads are gone.
    QCOMPARE(db.column("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_clipboard%' "
                       "ORDER BY name"),
             (QVariantList{"idx_clipboard_hash", "idx_clipboard_image_path", "idx_clipboard_list",
                           "idx_clipboard_pending_recognition", "idx_clipboard_pinned", "idx_clipboard_text_path",
                           "idx_clipboard_thumbnail_path"}));
    // Versions 1 to 3 are recorded at one clock reading, truncated to whole seconds.
    const auto versions = db.rows("SELECT version, applied_at FROM schema_migrations ORDER BY version");
    QCOMPARE(versions,
             (QList<QVariantList>{
                 {qint64(1), qint64(1700000000)}, {qint64(2), qint64(1700000000)}, {qint64(3), qint64(1700000000)}}));
    // The ledger holds more entries than these four. Reading by rowid checks the order in which
    // they were recorded.
    const QVariantList ledger = db.column("SELECT identifier FROM migration_ledger ORDER BY rowid");
    QCOMPARE(ledger.mid(0, 4), (QVariantList{"v1_create_clipboard_items", "v2_add_image_asset_paths",
                                             "v3_add_pin_ordering", "v4_add_image_text_search"}));
    // Write-ahead logging, so the list can be read on another connection while a
    // capture writes.
    QCOMPARE(db.scalar("PRAGMA journal_mode").toString(), "wal");
}

void TestClipboardStore::reopeningRunsNoMigration()
{
    StoreFixture fixture;
    fixture.open(fixedClock);
    fixture.store().insertItem(textItem("a", "kept", 10)).value();
    fixture.close();
    // If any migration ran on reopening, its applied_at would be 1800000000 and would appear as a
    // second distinct value.
    const auto later = [] { return QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC); };
    fixture.open(later);

    RawDatabase db(fixture.databasePath());
    QCOMPARE(db.column("SELECT DISTINCT applied_at FROM schema_migrations"), QVariantList{qint64(1700000000)});
    // Equal counts mean no identifier was recorded twice by the second open.
    QCOMPARE(db.scalar("SELECT count(*) FROM migration_ledger"),
             db.scalar("SELECT count(DISTINCT identifier) FROM migration_ledger"));
    // The row written before closing is still listed after reopening.
    QCOMPARE(ids(fixture.store().recentItems(100).value()), QStringList{"a"});
}

void TestClipboardStore::olderDatabaseUpgradesWithoutReaddingColumns()
{
    // An older build created the table with the image paths already in it and only
    // recorded its first migration.
    StoreFixture fixture;
    {
        RawDatabase db(fixture.databasePath());
        // The table already has image_path and thumbnail_path, which v2 adds, but the ledger names
        // only v1. Opening must therefore run v2 without failing on the columns that are already
        // there.
        db.exec("CREATE TABLE clipboard_items (id TEXT PRIMARY KEY, created_at INTEGER NOT NULL, "
                "last_used_at INTEGER, type TEXT NOT NULL, source_app TEXT, text_content TEXT, "
                "content_hash TEXT NOT NULL, is_pinned INTEGER DEFAULT 0, is_deleted INTEGER DEFAULT 0, "
                "width INTEGER, height INTEGER, size_bytes INTEGER, file_urls TEXT, image_path TEXT, "
                "thumbnail_path TEXT);"
                "CREATE TABLE migration_ledger (identifier TEXT NOT NULL PRIMARY KEY);"
                "INSERT INTO migration_ledger VALUES ('v1_create_clipboard_items');"
                "INSERT INTO clipboard_items (id, created_at, type, text_content, content_hash, is_pinned) "
                "VALUES ('old', 5, 'text', 'from before', 'h', 1);");
    }
    fixture.open(fixedClock);
    RawDatabase db(fixture.databasePath());
    // 21 columns, the full current schema.
    QCOMPARE(columnsOf(db).size(), 21);
    // Positions 13 and 14 still hold the original columns, so they were kept in place rather than
    // dropped and added again at the end.
    QCOMPARE(columnsOf(db).mid(13, 2), (QStringList{"image_path", "thumbnail_path"}));

    const auto items = fixture.store().recentItems(10).value();
    QCOMPARE(items.size(), 1);
    // Columns added by later migrations give defaults for the old row: text status notRequested
    // and no pin time, while its is_pinned = 1 survives.
    QCOMPARE(items[0].imageTextStatus, ClipboardImageTextStatus::notRequested);
    QCOMPARE(items[0].pinnedAt, std::nullopt);
    QVERIFY(items[0].isPinned);
}

void TestClipboardStore::failingMigrationRollsBackAndStopsOpening()
{
    StoreFixture fixture;
    {
        // A table squatting on the pin-ordering index's name makes that migration fail.
        RawDatabase db(fixture.databasePath());
        db.exec("CREATE TABLE idx_clipboard_pinned_order (x)");
    }
    // tryOpen hands back the failed result for the test to check.
    QVERIFY(!fixture.tryOpen(fixedClock).ok());

    RawDatabase db(fixture.databasePath());
    // The ledger stops after v2, so v3 (pin ordering) was not recorded.
    QCOMPARE(db.column("SELECT identifier FROM migration_ledger ORDER BY rowid"),
             (QVariantList{"v1_create_clipboard_items", "v2_add_image_asset_paths"}));
    // pinned_at is missing, so v3's column was rolled back together with its failed index: each
    // migration commits or fails as a whole.
    QVERIFY(!columnsOf(db).contains("pinned_at"));
    // v2 committed before v3 started, so its column remains.
    QVERIFY(columnsOf(db).contains("thumbnail_path"));
}

void TestClipboardStore::databaseWithoutSearchIndexGainsItOnOpen()
{
    StoreFixture fixture;
    // Opened once without a clock, so the store creates the full current schema.
    fixture.open();
    fixture.close();
    {
        // Back to the schema of the four original migrations, holding rows.
        RawDatabase db(fixture.databasePath());
        // Drops the search table, its triggers and three indexes, removes the ledger entries of
        // the migrations that made them, and adds a row written while no search index existed.
        db.exec("DROP TRIGGER clipboard_search_insert; DROP TRIGGER clipboard_search_delete; "
                "DROP TRIGGER clipboard_search_update; DROP TABLE clipboard_search; "
                "DROP INDEX idx_clipboard_list; DROP INDEX idx_clipboard_image_path; "
                "DROP INDEX idx_clipboard_thumbnail_path; "
                "DELETE FROM migration_ledger WHERE identifier IN "
                "('v5_index_listing_and_search', 'v6_list_newest_first_within_a_second', "
                "'v8_smaller_search_index'); "
                "INSERT INTO clipboard_items (id, created_at, type, text_content, content_hash) "
                "VALUES ('old', 1, 'text', 'Quarterly Figures', 'h')");
    }
    auto &store = fixture.open();
    RawDatabase db(fixture.databasePath());
    // The three removed migrations ran again, giving 12 ledger identifiers in all.
    QCOMPARE(db.column("SELECT identifier FROM migration_ledger ORDER BY rowid").size(), 12);
    // The migrations run on the way leave no index under this name.
    QCOMPARE(db.scalar("SELECT count(*) FROM sqlite_schema WHERE name = 'idx_clipboard_list_order'").toInt(), 0);
    // The index knows which rows hold a trigram, not where: positions are not kept.
    QVERIFY(db.scalar("SELECT sql FROM sqlite_schema WHERE name = 'clipboard_search'")
                .toString()
                .contains("detail = none"));
    // "fig" and "res" are both trigrams of "Figures". The row that existed before the index was
    // rebuilt is indexed, and exactly one row matches.
    QCOMPARE(db.scalar("SELECT count(*) FROM clipboard_search WHERE clipboard_search MATCH '\"fig\" AND \"res\"'"),
             QVariant(qint64(1)));
    // The lower-case query finds "Quarterly Figures".
    QCOMPARE(ids(store.searchItems("quarterly", 100).value()), QStringList{"old"});
    // The rows the hash index was made again over are still found by their hash.
    ClipboardItem again = textItem("new", "Quarterly Figures", 2);
    // Same hash as the old row, so this capture counts as a duplicate.
    again.contentHash = QStringLiteral("h");
    // The duplicate resolves to "old", so the old row is found by its hash.
    QCOMPARE(store.insertItem(again).value().id, QStringLiteral("old"));
}

void TestClipboardStore::newerDatabaseIsOpenedReadOnly()
{
    // A history written by a newer Brisklet (its ledger names a migration this build
    // does not know) is listed, but nothing is migrated, swept or written.
    StoreFixture fixture;
    fixture.open().insertItem(textItem("kept", "from the newer build", 1)).value();
    // Writes an image that no row names.
    fixture.writeFile("Images/kept-by-newer-schema.png");
    {
        QFile file(fixture.directory() + "/Images/kept-by-newer-schema.png");
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Backdated by 600 s, so the file's age does not account for it surviving start-up.
        QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-600), QFileDevice::FileModificationTime));
    }
    fixture.close();
    RawDatabase(fixture.databasePath())
        .exec("INSERT INTO migration_ledger VALUES ('v99_images_elsewhere'); "
              "DELETE FROM migration_ledger WHERE identifier = 'v6_list_newest_first_within_a_second'");

    auto &store = fixture.open();
    QVERIFY(store.isReadOnly());
    QCOMPARE(store.newerMigrations(), QStringList{"v99_images_elsewhere"});
    QCOMPARE(ids(store.recentItems(10).value()), QStringList{"kept"});
    QVERIFY(fixture.exists("Images/kept-by-newer-schema.png")); // not swept
    // Writes are refused in read-only mode.
    QVERIFY(!store.insertItem(textItem("new", "a new copy", 2)).ok());
    QVERIFY(!store.clearItems(false).ok());
    RawDatabase db(fixture.databasePath());
    QCOMPARE(db.scalar("SELECT count(*) FROM migration_ledger WHERE identifier LIKE 'v6%'").toInt(), 0); // not run
    // The database still holds only the row written before.
    QCOMPARE(db.scalar("SELECT count(*) FROM clipboard_items").toInt(), 1);
}

void TestClipboardStore::logOfAnotherHistoryIsSetAside_data()
{
    QTest::addColumn<QString>("log");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("setAside");
    // The history's own log, left by a Brisklet that was killed: its rows come back.
    QTest::newRow("its own log") << "own" << QStringList{"logged", "kept"} << false;
    // Left beside it by a partial restore or a copy of the folder: it would replace every
    // row of the history with the other one's.
    QTest::newRow("another history's log") << "other" << QStringList{"kept"} << true;
    // SQLite itself passes over a log without a log's header.
    QTest::newRow("a log of no history") << "garbage" << QStringList{"kept"} << false;
}

void TestClipboardStore::logOfAnotherHistoryIsSetAside()
{
    QFETCH(QString, log);
    QFETCH(QStringList, items);
    QFETCH(bool, setAside);
    StoreFixture history;
    // The history holds one row, "kept", before any log is put beside it.
    history.open(fixedClock).insertItem(textItem("kept", "kept", 10)).value();
    history.close();
    QByteArray logBytes;
    if (log == "own") {
        // What a killed Brisklet leaves: the file as last checkpointed, and its log.
        StoreFixture running;
        // Removes the fixture's own database, if there is one, so the copy below cannot fail on an
        // existing file.
        QVERIFY(QFile::remove(running.databasePath()) || !QFile::exists(running.databasePath()));
        // The running copy starts from the same file as the history, so its log belongs to that
        // history.
        QVERIFY(QFile::copy(history.databasePath(), running.databasePath()));
        // The store is not closed, so the new row stays in the -wal file that is read next.
        running.open(fixedClock).insertItem(textItem("logged", "logged", 20)).value();
        QFile wal(running.databasePath() + "-wal");
        QVERIFY(wal.open(QIODevice::ReadOnly));
        logBytes = wal.readAll();
    } else if (log == "other") {
        StoreFixture other;
        // A separate history's log, whose row "theirs" must never show up.
        other.open(fixedClock).insertItem(textItem("theirs", "theirs", 30)).value();
        QFile wal(other.databasePath() + "-wal");
        QVERIFY(wal.open(QIODevice::ReadOnly));
        logBytes = wal.readAll();
    } else {
        logBytes = QByteArray(4096, 'g');
    }
    QVERIFY(!logBytes.isEmpty());
    // Placed under the history's own log name, beside its database file.
    history.writeFile("brisklet.sqlite-wal", logBytes);

    auto &store = history.open(fixedClock);
    // For its own log, the logged row (created 20) comes back and is listed before "kept" (created
    // 10).
    QCOMPARE(ids(store.recentItems(100).value()), items);
    if (!setAside) {
        // An empty path means no log was moved away.
        QCOMPARE(store.setAsideLog(), QString());
        return;
    }
    QVERIFY(!store.setAsideLog().isEmpty());
    // The log is moved aside within the history's own folder, not to another location.
    QCOMPARE(QFileInfo(store.setAsideLog()).path(), history.directory());
    QFile aside(store.setAsideLog());
    QVERIFY(aside.open(QIODevice::ReadOnly));
    // Moved byte for byte, so it can still be recovered by hand.
    QCOMPARE(aside.readAll(), logBytes);
}

void TestClipboardStore::existingFilesAreTightenedToOwnerOnly()
{
    StoreFixture fixture;
    fixture.open();
    // The item is stored through the store, and its asset files are written below, each with
    // default permissions.
    fixture.store().insertItem(imageItem("i", "h", 1)).value();
    fixture.writeFile("Images/i.png");
    fixture.writeFile("Thumbnails/i.jpg");
    fixture.close();
    ::chmod(QFile::encodeName(fixture.directory()).constData(), 0755);
    ::chmod(QFile::encodeName(fixture.databasePath()).constData(), 0644);
    ::chmod(QFile::encodeName(fixture.directory() + "/Images/i.png").constData(), 0644);

    // A kept file that is also another name of a file elsewhere is left as it is.
    QTemporaryDir elsewhere;
    QFile outside(elsewhere.filePath("shared.png"));
    QVERIFY(outside.open(QIODevice::WriteOnly));
    outside.close();
    ::chmod(QFile::encodeName(outside.fileName()).constData(), 0644);
    // link() makes a hard link: one file under two names. Changing the mode of the copy inside the
    // history would also change the outside file.
    QCOMPARE(::link(QFile::encodeName(outside.fileName()).constData(),
                    QFile::encodeName(fixture.directory() + "/Images/shared.png").constData()),
             0);
    // A row names the shared file, so the store treats it as one of its kept files.
    RawDatabase(fixture.databasePath())
        .exec("INSERT INTO clipboard_items (id, created_at, type, content_hash, image_path) "
              "VALUES ('shared', 2, 'image', 's', 'Images/shared.png')");
    ::chmod(QFile::encodeName(fixture.directory() + "/Images").constData(), 0755);

    // Reopening is what tightens the existing files.
    fixture.open();
    QCOMPARE(modeOf(fixture.directory()), mode_t(0700));
    QCOMPARE(modeOf(fixture.databasePath()), mode_t(0600));
    QCOMPARE(modeOf(fixture.directory() + "/Images/i.png"), mode_t(0600));
    // The outside name keeps 0644, so the file with a second name was skipped.
    QCOMPARE(modeOf(outside.fileName()), mode_t(0644));
    // The folders of images are tightened too, when an image is stored.
    QVERIFY(fixture.store().makeImageAssetLocations("next").ok());
    QCOMPARE(modeOf(fixture.directory() + "/Images"), mode_t(0700));
    // Thumbnails was created by writeFile earlier and is tightened by the same call.
    QCOMPARE(modeOf(fixture.directory() + "/Thumbnails"), mode_t(0700));
}

// Rows show the order of choice: BRISKLET_DATA_DIR is used as it is, with no Brisklet subfolder.
// Next comes an absolute XDG_DATA_HOME plus "Brisklet", then HOME plus .local/share/Brisklet.
// Empty values count as absent.
void TestClipboardStore::defaultLocation_data()
{
    QTest::addColumn<QString>("dataDir");
    QTest::addColumn<QString>("xdgDataHome");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("expected"); // empty: no location can be resolved
    QTest::newRow("override") << "/srv/b"
                              << "/x"
                              << "/home/u"
                              << "/srv/b/brisklet.sqlite";
    QTest::newRow("xdg") << ""
                         << "/data"
                         << "/home/u"
                         << "/data/Brisklet/brisklet.sqlite";
    QTest::newRow("relative xdg ignored") << ""
                                          << "rel"
                                          << "/home/u"
                                          << "/home/u/.local/share/Brisklet/brisklet.sqlite";
    QTest::newRow("home only") << ""
                               << ""
                               << "/home/u"
                               << "/home/u/.local/share/Brisklet/brisklet.sqlite";
    QTest::newRow("nothing") << ""
                             << ""
                             << ""
                             << "";
}

void TestClipboardStore::defaultLocation()
{
    QFETCH(QString, dataDir);
    QFETCH(QString, xdgDataHome);
    QFETCH(QString, home);
    QFETCH(QString, expected);
    // Saves the three variables so the test leaves the environment as it found it.
    const QByteArray saved[] = {qgetenv("BRISKLET_DATA_DIR"), qgetenv("XDG_DATA_HOME"), qgetenv("HOME")};
    // qputenv with an empty value sets the variable to an empty string. The rows rely on empty
    // counting as unset.
    qputenv("BRISKLET_DATA_DIR", dataDir.toUtf8());
    qputenv("XDG_DATA_HOME", xdgDataHome.toUtf8());
    qputenv("HOME", home.toUtf8());
    const auto url = ClipboardStore::defaultDatabaseURL();
    // Restored before any check runs, so a failing comparison cannot carry the changed environment
    // into later tests.
    qputenv("BRISKLET_DATA_DIR", saved[0]);
    qputenv("XDG_DATA_HOME", saved[1]);
    qputenv("HOME", saved[2]);

    if (expected.isEmpty()) {
        QVERIFY(!url.ok());
        QVERIFY(url.error().is(ClipboardStoreError::Case::applicationSupportDirectoryUnavailable));
    } else {
        QCOMPARE(url.value(), QUrl::fromLocalFile(expected));
    }
}

void TestClipboardStore::insertNewItemWritesEveryColumn()
{
    StoreFixture fixture;
    auto &store = fixture.open();
    // Starts from an image item and changes it into a file item, so every optional column has a
    // value.
    ClipboardItem item = imageItem("n1", "hash-n1", 42);
    item.type = ClipboardItemType::file;
    item.sourceApp = "org.gnome.Nautilus";
    item.textContent = "a.png";
    item.fileURLs = {QUrl::fromLocalFile("/tmp/a.png")};
    item.imageText = "words";
    item.imageTextStatus = ClipboardImageTextStatus::completed;
    item.imageTextUpdatedAt = 43;
    item.imageTextRecognitionRevision = 50300;

    // The inserted item is compared field by field with the listed one below, so every column must
    // survive the round trip.
    const ClipboardItem inserted = store.insertItem(item).value();
    QCOMPARE(inserted.id, "n1");
    QCOMPARE(inserted.fileURLs, item.fileURLs);
    // A new row starts unpinned, not deleted, never used and with no pin time.
    QVERIFY(!inserted.isPinned && !inserted.isDeleted && !inserted.lastUsedAt && !inserted.pinnedAt);
    QCOMPARE(store.recentItems(10).value(), QList<ClipboardItem>{inserted});

    RawDatabase db(fixture.databasePath());
    QCOMPARE(
        db.rows("SELECT file_urls, image_text_status, is_pinned, is_deleted, width, "
                "image_text_recognition_revision FROM clipboard_items")[0],
        (QVariantList{R"(["file:\/\/\/tmp\/a.png"])", "completed", qint64(0), qint64(0), qint64(4), qint64(50300)}));
}

void TestClipboardStore::liveDuplicateReturnsExistingAndRemovesNewFiles()
{
    StoreFixture fixture;
    auto &store = fixture.open();
    fixture.writeFile("Images/first.png");
    fixture.writeFile("Thumbnails/first.jpg");
    store.insertItem(imageItem("first", "same", 10)).value();
    store.insertItem(textItem("other", "newer", 20)).value();
    // Sets lastUsedAt to 30, which the duplicate must keep.
    store.markItemUsed("first", QDateTime::fromSecsSinceEpoch(30)).value();
    // The snapshot is taken after every legitimate write, so any later change shows up.
    const auto before = dump(fixture.databasePath());

    fixture.writeFile("Images/second.png");
    fixture.writeFile("Thumbnails/second.jpg");
    // Same hash "same" as the live item "first", so this is a duplicate of it.
    const ClipboardItem result = store.insertItem(imageItem("second", "same", 40)).value();

    QCOMPARE(result.id, "first");
    // The existing row is returned as stored: created at 10, not at the duplicate's 40.
    QCOMPARE(result.createdAt, 10);
    QCOMPARE(result.lastUsedAt, 30);
    // The duplicate touched no column of any row.
    QCOMPARE(dump(fixture.databasePath()), before);
    // The duplicate's files are deleted, since no row will name them.
    QVERIFY(!fixture.exists("Images/second.png"));
    QVERIFY(!fixture.exists("Thumbnails/second.jpg"));
    QVERIFY(fixture.exists("Images/first.png"));
    // "other" (created 20) still leads, so the duplicate did not move "first" to the front.
    QCOMPARE(ids(store.recentItems(10).value()), (QStringList{"other", "first"}));
}

void TestClipboardStore::duplicateOfClearedItemRevivesOldId()
{
    StoreFixture fixture;
    auto &store = fixture.open();
    store.insertItem(imageItem("old", "same", 10)).value();
    store.markItemUsed("old", QDateTime::fromSecsSinceEpoch(11)).value();
    // Clearing keeps the row, marked deleted, which is what makes it available for revival.
    store.clearItems(false).value();
    // The cleared row still names files here, as an older build left them.
    RawDatabase db(fixture.databasePath());
    // Only one row exists, so the update without a WHERE clause changes just the cleared row.
    db.exec("UPDATE clipboard_items SET image_path = 'Images/old.png', "
            "thumbnail_path = 'Thumbnails/old.jpg', is_pinned = 1, pinned_at = 12");
    fixture.writeFile("Images/old.png");
    fixture.writeFile("Thumbnails/old.jpg");
    fixture.writeFile("Images/new.png");

    // Same hash as the cleared row.
    const ClipboardItem revived = store.insertItem(imageItem("new", "same", 50)).value();
    QCOMPARE(revived.id, "old");
    // Revival takes the new capture's time and drops the old use time.
    QCOMPARE(revived.createdAt, 50);
    QCOMPARE(revived.lastUsedAt, std::nullopt);
    QVERIFY(!revived.isDeleted);
    // The pin state, including pinned_at 12, is carried over from the old row.
    QVERIFY(revived.isPinned);
    QCOMPARE(revived.pinnedAt, 12);
    QCOMPARE(revived.imagePath, QString("Images/new.png"));
    // The old row's files are deleted because the revived row now names the new ones.
    QVERIFY(!fixture.exists("Images/old.png"));
    QVERIFY(!fixture.exists("Thumbnails/old.jpg"));
    QVERIFY(fixture.exists("Images/new.png"));
    QCOMPARE(store.recentItems(10).value(), QList<ClipboardItem>{revived});
    // Revival reuses the row rather than adding one.
    QCOMPARE(db.scalar("SELECT count(*) FROM clipboard_items").toInt(), 1);
}

void TestClipboardStore::newestRowWithTheHashDecides_data()
{
    // Exactly one of the two rows is cleared. The row with the later created_at decides the
    // outcome, whatever the other one's state.
    QTest::addColumn<bool>("newestIsDeleted");
    QTest::addColumn<QString>("expectedId");
    QTest::addColumn<qint64>("expectedCreatedAt");
    QTest::newRow("newest live, older cleared") << false << "newer" << qint64(20);
    // With the newest row cleared, that row is revived with the new capture's time (99), even
    // though an older row with the same hash is live.
    QTest::newRow("newest cleared, older live") << true << "newer" << qint64(99);
}

void TestClipboardStore::newestRowWithTheHashDecides()
{
    QFETCH(bool, newestIsDeleted);
    QFETCH(QString, expectedId);
    QFETCH(qint64, expectedCreatedAt);
    StoreFixture fixture;
    auto &store = fixture.open();
    {
        RawDatabase db(fixture.databasePath());
        // rows() runs the insert with bound values: older gets !newestIsDeleted and newer gets
        // newestIsDeleted.
        db.rows("INSERT INTO clipboard_items (id, created_at, type, content_hash, is_deleted) "
                "VALUES ('older', 10, 'text', 'h', ?), ('newer', 20, 'text', 'h', ?)",
                {int(!newestIsDeleted), int(newestIsDeleted)});
    }
    ClipboardItem same = textItem("fresh", "t", 99);
    same.contentHash = "h";
    const ClipboardItem item = store.insertItem(same).value();
    QCOMPARE(item.id, expectedId);
    QCOMPARE(item.createdAt, expectedCreatedAt);
}

void TestClipboardStore::duplicateIdFailsAndChangesNothing()
{
    StoreFixture fixture;
    auto &store = fixture.open();
    store.insertItem(textItem("x", "one", 1)).value();
    const auto before = dump(fixture.databasePath());
    const auto result = store.insertItem(textItem("x", "two", 2));
    QVERIFY(!result.ok());
    // The failure comes from SQLite, not from a check in the store.
    QCOMPARE(result.error().domain, StoreError::Domain::sqlite);
    // The low byte of an extended code is its primary code. For example, a primary-key violation
    // is 1555, and 1555 & 0xff = 19.
    QCOMPARE(result.error().sqliteCode & 0xff, 19); // SQLITE_CONSTRAINT
    // The failed insert changed nothing.
    QCOMPARE(dump(fixture.databasePath()), before);
    // The failed write left no transaction open behind it.
    store.insertItem(textItem("y", "three", 3)).value();
}

void TestClipboardStore::assetFileURLResolvesOnlyInsideAssetFolders_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("resolves");
    QTest::newRow("image") << "Images/a.png" << true;
    // Only the location is checked: a path inside Thumbnails resolves even when no file is there.
    QTest::newRow("thumbnail, missing file") << "Thumbnails/none.jpg" << true;
    QTest::newRow("in sub-folder") << "Images/sub/b.png" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("absolute") << "/etc/passwd" << false;
    QTest::newRow("parent steps") << "Images/../../victim.txt" << false;
    QTest::newRow("other folder") << "victim.txt" << false;
    QTest::newRow("database itself") << "brisklet.sqlite" << false;
    // This names the folder itself, not a file in it.
    QTest::newRow("folder only") << "Images/" << false;
    // link.png points at victim.txt, outside the asset folders.
    QTest::newRow("link out of folder") << "Images/link.png" << false;
    // alias.png points at a.png within the same folder.
    QTest::newRow("link to sibling inside") << "Images/alias.png" << true;
    // Thumbnails/out links back to the data folder, so this path leaves the asset folders through
    // a linked folder.
    QTest::newRow("through linked folder") << "Thumbnails/out/victim.txt" << false;
}

void TestClipboardStore::assetFileURLResolvesOnlyInsideAssetFolders()
{
    QFETCH(QString, path);
    QFETCH(bool, resolves);
    StoreFixture fixture;
    auto &store = fixture.open();
    fixture.writeFile("Images/a.png");
    fixture.writeFile("Images/sub/b.png");
    fixture.writeFile("victim.txt");
    // The links are made after opening, so resolution checks the file system at call time.
    QFile::link(fixture.directory() + "/victim.txt", fixture.directory() + "/Images/link.png");
    QFile::link(fixture.directory() + "/Images/a.png", fixture.directory() + "/Images/alias.png");
    QDir().mkpath(fixture.directory() + "/Thumbnails");
    QFile::link(fixture.directory(), fixture.directory() + "/Thumbnails/out");

    // assetFileURL returns an empty optional when a path does not resolve.
    const auto url = store.assetFileURL(path);
    QCOMPARE(url.has_value(), resolves);
    if (resolves)
        QCOMPARE(url->toLocalFile(), fixture.directory() + "/" + path);
}

void TestClipboardStore::craftedPathsNeverDeleteOutsideFiles()
{
    // A damaged or crafted database names files outside the asset folders; clearing,
    // ageing out, a duplicate capture and the start-up sweep must leave them alone.
    StoreFixture fixture;
    QTemporaryDir outside;
    const QString victim = outside.filePath("victim.txt");
    QFile(victim).open(QIODevice::WriteOnly);
    auto &store = fixture.open();
    fixture.writeFile("keep.txt");
    QDir().mkpath(fixture.directory() + "/Images");
    QFile::link(victim, fixture.directory() + "/Images/victim-link.png");
    QFile::link(outside.path(), fixture.directory() + "/Images/outside-dir");
    {
        RawDatabase db(fixture.databasePath());
        // Row a names the outside file by absolute path and steps out of Thumbnails with "..". Row
        // b goes through a file link and a folder link. Row c starts with "..".
        db.rows("INSERT INTO clipboard_items (id, created_at, type, content_hash, image_path, "
                "thumbnail_path) VALUES ('a', 1, 'image', 'h1', ?, 'Thumbnails/../keep.txt'), "
                "('b', 2, 'image', 'h2', 'Images/victim-link.png', ?), "
                "('c', 3, 'image', 'h3', '../keep.txt', NULL)",
                {victim, "Images/outside-dir/victim.txt"});
    }
    // Shares hash h1 with row a, so the insert below takes the duplicate path, which deletes the
    // new item's own paths: the victim and keep.txt.
    ClipboardItem crafted = imageItem("d", "h1", 4);
    crafted.imagePath = victim;
    crafted.thumbnailPath = "Images/../keep.txt";
    store.insertItem(crafted).value(); // live duplicate of 'a'
    store.clearItems(false).value();
    // Ages out unpinned rows, then the close and reopen run the start-up sweep, so all four
    // removal paths are tried.
    store.deleteUnpinnedItems(100).value();
    fixture.close();
    fixture.open();

    QVERIFY(QFile::exists(victim));
    QVERIFY(fixture.exists("keep.txt"));
    // The link inside Images is kept too.
    QVERIFY(QFileInfo(fixture.directory() + "/Images/victim-link.png").isSymLink());
}

// A core application without GUI, enough for the store.
QTEST_GUILESS_MAIN(TestClipboardStore)
#include "tst_clipboardstore.moc"
