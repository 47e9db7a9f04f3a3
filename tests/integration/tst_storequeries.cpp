// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "storetestsupport.h"

#include <QTest>

#include <thread>

using namespace brisklet;
using namespace brisklet::test;

namespace {

// Sets a file's modification time `seconds` into the past.
void ageFile(const QString &path, int seconds)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-seconds), QFileDevice::FileModificationTime));
}

QDateTime at(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

} // namespace

class TestStoreQueries : public QObject {
    Q_OBJECT

private slots:
    void search_data();
    void search();
    void searchHonoursTheLimit();
    void shortQueriesReadOnlyTheNewestRows();
    void readerOfItsOwnSeesCommitsAndStopsWhenCancelled();
    void pinOrdering();
    void pinnedBeforePinTimesSortByCreation();
    void perItemUpdatesReachClearedRowsAndReportMissingIds();
    void clearItems_data();
    void clearItems();
    void clearedContentIsGoneFromTheFile_data();
    void clearedContentIsGoneFromTheFile();
    void refillInterruptedByAQuitStartsOver();
    void clearOneItemLeavesNothingOfItInTheFile();
    void deleteUnpinnedItemsCutoffIsExclusive();
    void unreadableRowsAreSkippedNotTheWholeList();
    void unreadableRowIsReportedClearedAndRevived_data();
    void unreadableRowIsReportedClearedAndRevived();
    void copiesOfOneSecondListNewestFirst();
    void startupSweepRemovesOrphans();
    void oneProcessOwnsADataDirectory();
    void sweepWithoutFoldersDoesNothing();
};

void TestStoreQueries::search_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    // Fixture rows, newest first: see search() below.
    QTest::newRow("blank query lists recent") << "   \n" << QStringList{"img", "acc", "pct", "und", "abc", "app"};
    QTest::newRow("underscore is a wildcard") << "a_c" << QStringList{"und", "abc"};
    QTest::newRow("percent is a wildcard") << "100%" << QStringList{"pct"};
    QTest::newRow("ASCII case folds") << "ABC" << QStringList{"abc"};
    QTest::newRow("accented capitals do not fold") << "É" << QStringList{};
    QTest::newRow("accented exact") << "é" << QStringList{"acc"};
    QTest::newRow("bundle id fragment") << "gnome.term" << QStringList{"app"};
    QTest::newRow("recognised image text") << "invoice" << QStringList{"img"};
    QTest::newRow("trimmed, inner space kept") << "\t total 100 \n" << QStringList{};
    QTest::newRow("inner space matches") << " 100 apples" << QStringList{"pct"};
    QTest::newRow("cleared rows hidden") << "secret" << QStringList{};
}

void TestStoreQueries::search()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    StoreFixture fixture;
    auto &store = fixture.open();
    store.insertItem(textItem("gone", "a secret", 2)).value();
    store.clearItems(false).value();
    ClipboardItem app = textItem("app", "plain words", 1);
    app.sourceApp = "org.gnome.Terminal";
    store.insertItem(app).value();
    store.insertItem(textItem("abc", "xx abc yy", 3)).value();
    store.insertItem(textItem("und", "a_c", 4)).value();
    store.insertItem(textItem("pct", "total: 100 apples", 5)).value();
    store.insertItem(textItem("acc", "café", 6)).value();
    ClipboardItem img = imageItem("img", "img-hash", 7);
    img.imageText = "Invoice 2024";
    store.insertItem(img).value();

    QCOMPARE(ids(store.searchItems(query, 100).value()), expected);
}

void TestStoreQueries::searchHonoursTheLimit()
{
    StoreFixture fixture;
    auto &store = fixture.open();
    for (int i = 0; i < 5; ++i)
        store.insertItem(textItem(QString::number(i), QString("match %1").arg(i), i)).value();
    QCOMPARE(ids(store.searchItems("match", 2).value()), (QStringList{"4", "3"}));
    QCOMPARE(ids(store.searchItems(" ", 3).value()), (QStringList{"4", "3", "2"}));
}

void TestStoreQueries::shortQueriesReadOnlyTheNewestRows()
{
    StoreFixture fixture;
    auto &store = fixture.open();
    store.insertItem(textItem("old", "xy at the start", 1)).value();
    for (int i = 2; i <= 6; ++i)
        store.insertItem(textItem(QString("f%1").arg(i), QString("filler %1").arg(i), i)).value();
    ClipboardStore::SearchTuning tuning;
    tuning.shortQueryRows = 5;
    store.setSearchTuning(tuning);
    // One or two characters (wildcards aside) look through the newest five rows only.
    QVERIFY(store.searchItems("xy", 10).value().isEmpty());
    QVERIFY(store.searchItems("%x%y", 10).value().isEmpty());
    QCOMPARE(ids(store.searchItems("fi", 3).value()), (QStringList{"f6", "f5", "f4"}));
    QCOMPARE(ids(store.searchItems("6", 10).value()), QStringList{"f6"});
    // Three in a row ("xy " and more: the query is trimmed) reach the whole history
    // through the trigram index.
    QCOMPARE(ids(store.searchItems("xy a", 10).value()), QStringList{"old"});
}

void TestStoreQueries::readerOfItsOwnSeesCommitsAndStopsWhenCancelled()
{
    StoreFixture fixture;
    auto &store = fixture.open();
    for (int i = 0; i < 300; ++i)
        store.insertItem(textItem(QString("t%1").arg(i), QString("note number %1").arg(i), 10 + i)).value();
    auto reader = store.openReader().value();
    QCOMPARE(reader->recentItems(1).value().first().id, "t299");
    store.insertItem(textItem("new", "a fresh text", 1000)).value();
    // On another thread, while the store's connection stays open for writes.
    Result<QList<ClipboardItem>> found = QList<ClipboardItem>{};
    std::thread([&] { found = reader->searchItems("fresh", 10); }).join();
    QCOMPARE(ids(found.value()), QStringList{"new"});

    // Cancelled, a search stops and says it was cancelled, rather than trying its
    // next path; lifted, the reader answers again.
    reader->setCancellation([] { return true; });
    const auto cancelled = reader->searchItems("no such note", 10);
    QVERIFY(!cancelled);
    QVERIFY(reader->isCancelled());
    reader->setCancellation({});
    QVERIFY(!reader->isCancelled());
    QVERIFY(reader->searchItems("no such note", 10).value().isEmpty());
}

void TestStoreQueries::pinOrdering()
{
    StoreFixture fixture;
    auto &store = fixture.open();
    for (const auto &[id, created] : {std::pair{"a", 10}, {"b", 20}, {"c", 30}, {"d", 40}})
        store.insertItem(textItem(id, id, created)).value();

    store.setItemPinned("a", true, at(100)).value();
    store.setItemPinned("b", true, at(200)).value();
    QCOMPARE(ids(store.recentItems(10).value()), (QStringList{"b", "a", "d", "c"}));

    // Pinning again keeps the first pin time and the place.
    store.setItemPinned("a", true, at(300)).value();
    QCOMPARE(store.recentItems(10).value()[1].pinnedAt, 100);
    QCOMPARE(ids(store.recentItems(10).value()), (QStringList{"b", "a", "d", "c"}));

    // Unpinning and pinning again moves it to the top of the pinned group.
    store.setItemPinned("a", false, at(400)).value();
    const auto unpinned = store.recentItems(10).value();
    QCOMPARE(ids(unpinned), (QStringList{"b", "d", "c", "a"}));
    QCOMPARE(unpinned[3].pinnedAt, std::nullopt);
    QVERIFY(!unpinned[3].isPinned);
    store.setItemPinned("a", true, QDateTime::fromMSecsSinceEpoch(500700, Qt::UTC)).value();
    const auto repinned = store.recentItems(10).value();
    QCOMPARE(ids(repinned), (QStringList{"a", "b", "d", "c"}));
    QCOMPARE(repinned[0].pinnedAt, 500);
}

void TestStoreQueries::pinnedBeforePinTimesSortByCreation()
{
    StoreFixture fixture;
    auto &store = fixture.open();
    store.insertItem(textItem("old-pin", "x", 150)).value();
    store.insertItem(textItem("new-pin", "y", 10)).value();
    store.insertItem(textItem("free", "z", 1000)).value();
    store.setItemPinned("new-pin", true, at(100)).value();
    RawDatabase db(fixture.databasePath());
    db.exec("UPDATE clipboard_items SET is_pinned = 1, pinned_at = NULL WHERE id = 'old-pin'");
    // 'old-pin' sorts by its creation (150), above 'new-pin' pinned at 100.
    QCOMPARE(ids(store.recentItems(10).value()), (QStringList{"old-pin", "new-pin", "free"}));
}

void TestStoreQueries::perItemUpdatesReachClearedRowsAndReportMissingIds()
{
    StoreFixture fixture;
    auto &store = fixture.open();
    store.insertItem(imageItem("i", "h", 1)).value();
    store.clearItems(false).value();

    store.markItemUsed("i", at(7)).value();
    store.updateItemImageText("i", QString("hello"), ClipboardImageTextStatus::completed, at(8), 50300).value();
    RawDatabase db(fixture.databasePath());
    QCOMPARE(db.rows("SELECT last_used_at, image_text, image_text_status, image_text_updated_at, "
                     "image_text_recognition_revision, is_deleted FROM clipboard_items")[0],
             (QVariantList{qint64(7), "hello", "completed", qint64(8), qint64(50300), qint64(1)}));
    store.updateItemImageText("i", std::nullopt, ClipboardImageTextStatus::failed, at(9), std::nullopt).value();
    QCOMPARE(db.rows("SELECT image_text, image_text_status, image_text_recognition_revision "
                     "FROM clipboard_items")[0],
             (QVariantList{QVariant(), "failed", QVariant()}));

    for (const auto &result :
         {store.setItemPinned("missing", true, at(1)), store.markItemUsed("missing", at(1)),
          store.updateItemImageText("missing", {}, ClipboardImageTextStatus::pending, at(1), {})}) {
        QVERIFY(!result.ok());
        QVERIFY(result.error().is(ClipboardStoreError::Case::itemNotFound));
        QCOMPARE(result.error().description(), "Clipboard item 'missing' was not found.");
    }
}

void TestStoreQueries::clearItems_data()
{
    QTest::addColumn<bool>("keepingPinned");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("keeping pinned") << true << QStringList{"pinned"};
    QTest::newRow("everything") << false << QStringList{};
}

void TestStoreQueries::clearItems()
{
    QFETCH(bool, keepingPinned);
    QFETCH(QStringList, listed);
    StoreFixture fixture;
    auto &store = fixture.open();
    for (const QString id : {"pinned", "loose"}) {
        fixture.writeFile("Images/" + id + ".png");
        fixture.writeFile("Thumbnails/" + id + ".jpg");
        store.insertItem(imageItem(id, id, 1)).value();
    }
    store.setItemPinned("pinned", true, at(5)).value();
    const auto pinnedBefore = store.recentItems(10).value()[0];

    store.clearItems(keepingPinned).value();
    const auto items = store.recentItems(10).value();
    QCOMPARE(ids(items), listed);
    if (keepingPinned)
        QCOMPARE(items[0], pinnedBefore);
    QCOMPARE(fixture.exists("Images/pinned.png"), keepingPinned);
    QVERIFY(!fixture.exists("Images/loose.png"));
    QVERIFY(!fixture.exists("Thumbnails/loose.jpg"));

    RawDatabase db(fixture.databasePath());
    const auto cleared = db.rows("SELECT is_deleted, is_pinned, pinned_at, image_path, thumbnail_path "
                                 "FROM clipboard_items WHERE is_deleted = 1");
    QCOMPARE(cleared.size(), keepingPinned ? 1 : 2);
    for (const auto &row : cleared)
        QCOMPARE(row, (QVariantList{qint64(1), qint64(0), QVariant(), QVariant(), QVariant()}));

    // Clearing keeps the content hash, so copying it again brings back the same id.
    fixture.writeFile("Images/again.png");
    QCOMPARE(store.insertItem(imageItem("again", "loose", 9)).value().id, "loose");
}

void TestStoreQueries::clearedContentIsGoneFromTheFile_data()
{
    QTest::addColumn<bool>("keepingPinned");
    QTest::newRow("unpinned") << true;
    QTest::newRow("all") << false;
}

void TestStoreQueries::clearedContentIsGoneFromTheFile()
{
    // A secret copied and then cleared is not left in the database file: not in the
    // row, not in the search index (whose entries for a row taken out one by one stay
    // in its older segments), not in freed pages.
    QFETCH(bool, keepingPinned);
    StoreFixture fixture;
    auto &store = fixture.open();
    ClipboardItem secret = textItem("secret", "correct horse battery staple", 1);
    secret.contentHash = "9f86d081884c7d65"; // a digest, as captures write it
    store.insertItem(secret).value();
    ClipboardItem image = imageItem("shot", "shot", 2);
    image.imageText = "hunter2 on the screen";
    store.insertItem(image).value();
    store.clearItems(keepingPinned).value();
    // However few rows a clear takes, the index is made again without them.
    QVERIFY(store.searchRefillPending());
    while (store.refillSearchIndex(1).value()) {
    }
    {
        RawDatabase db(fixture.databasePath());
        // One trigram of each ("bat", "hun"): the index answers single trigrams.
        for (const char *word : {"bat", "hun"})
            QCOMPARE(db.scalar(QString("SELECT count(*) FROM clipboard_search WHERE clipboard_search MATCH "
                                       "'\"%1\"'")
                                   .arg(word))
                         .toInt(),
                     0);
    }
    fixture.close();

    QFile file(fixture.databasePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The texts, and trigrams of theirs that nothing else in the file holds.
    for (const char *piece : {"battery staple", "hunter2", "y s", "apl", "er2", "r2 "})
        QVERIFY2(!bytes.contains(piece), piece);

    // The same content copied again still comes back under its old id.
    auto &reopened = fixture.open();
    ClipboardItem again = textItem("again", "correct horse battery staple", 3);
    again.contentHash = secret.contentHash;
    QCOMPARE(reopened.insertItem(again).value().id, "secret");
    QCOMPARE(ids(reopened.searchItems("battery", 10).value()), QStringList{"secret"});
}

void TestStoreQueries::clearOneItemLeavesNothingOfItInTheFile()
{
    // Deleting one item from the panel: its files, its row's texts and its search
    // entries go; every other item stays as it was.
    StoreFixture fixture;
    auto &store = fixture.open();
    ClipboardItem secret = textItem("secret", "correct horse battery staple", 1);
    secret.contentHash = "9f86d081884c7d65";
    store.insertItem(secret).value();
    fixture.writeFile("Images/shot.png");
    fixture.writeFile("Thumbnails/shot.jpg");
    ClipboardItem shot = imageItem("shot", "shot", 2);
    shot.imageText = "hunter2 on the screen";
    store.insertItem(shot).value();
    ClipboardItem longText = textItem("long", "start of a long text", 3);
    longText.textPath = store.writeTextFile("long", "start of a long text and the rest").value();
    store.insertItem(longText).value();
    store.insertItem(textItem("kept", "a note that stays", 4)).value();
    store.setItemPinned("shot", true, at(5)).value();

    for (const QString id : {"secret", "shot", "long"})
        store.clearItem(id).value();
    QCOMPARE(ids(store.recentItems(10).value()), QStringList{"kept"});
    for (const char *file : {"Images/shot.png", "Thumbnails/shot.jpg", "Texts/long.txt"})
        QVERIFY2(!fixture.exists(file), file);
    QVERIFY(store.searchRefillPending());
    while (store.refillSearchIndex(1).value()) {
    }
    QCOMPARE(ids(store.searchItems("stays", 10).value()), QStringList{"kept"});
    QVERIFY(store.searchItems("battery", 10).value().isEmpty());
    {
        RawDatabase db(fixture.databasePath());
        for (const char *word : {"bat", "hun", "lon"})
            QCOMPARE(db.scalar(QString("SELECT count(*) FROM clipboard_search WHERE clipboard_search MATCH "
                                       "'\"%1\"'")
                                   .arg(word))
                         .toInt(),
                     0);
        // The pinned image lost its pin with the rest.
        QCOMPARE(db.rows("SELECT is_deleted, is_pinned, pinned_at FROM clipboard_items WHERE id = 'shot'"),
                 (QList<QVariantList>{{qint64(1), qint64(0), QVariant()}}));
    }
    // An id the history does not hold is an error; one cleared already is left alone.
    QVERIFY(store.clearItem("nowhere").error().is(ClipboardStoreError::Case::itemNotFound));
    QVERIFY(store.clearItem("secret"));
    fixture.close();

    QFile file(fixture.databasePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    for (const char *piece : {"battery staple", "hunter2", "y s", "apl", "er2", "r2 "})
        QVERIFY2(!bytes.contains(piece), piece);
}

void TestStoreQueries::refillInterruptedByAQuitStartsOver()
{
    StoreFixture fixture;
    {
        auto &store = fixture.open();
        for (int i = 0; i < 6; ++i)
            store.insertItem(textItem(QString("t%1").arg(i), QString("note %1 kept").arg(i), 10 + i)).value();
        ClipboardStore::SearchTuning tuning;
        tuning.rowByRowLimit = 0;
        store.setSearchTuning(tuning);
        store.deleteUnpinnedItems(13).value();
        QVERIFY(store.refillSearchIndex(1).value());
    }
    fixture.close();
    // Meanwhile a build without refills changes a copied row bypassing every trigger.
    {
        RawDatabase db(fixture.databasePath());
        db.exec("DROP TRIGGER clipboard_search_next_update; DROP TRIGGER clipboard_search_update;"
                "UPDATE clipboard_items SET text_content = 'changed elsewhere' WHERE id = 't3'");
    }
    auto &store = fixture.open();
    QVERIFY(store.searchRefillPending());
    int steps = 0;
    while (store.refillSearchIndex(1).value())
        ++steps;
    QCOMPARE(steps, 2); // three rows from the start, one a step
    RawDatabase db(fixture.databasePath());
    db.exec("INSERT INTO clipboard_search (clipboard_search, rank) VALUES ('integrity-check', 1)");
    QCOMPARE(ids(store.searchItems("elsewhere", 10).value()), QStringList{"t3"});
    QCOMPARE(ids(store.searchItems("kept", 10).value()), (QStringList{"t5", "t4"}));
}

void TestStoreQueries::deleteUnpinnedItemsCutoffIsExclusive()
{
    StoreFixture fixture;
    auto &store = fixture.open();
    fixture.writeFile("Images/old.png");
    store.insertItem(imageItem("old", "old", 999)).value();
    ClipboardItem oldLong = textItem("old-long", "start of a long text", 998);
    oldLong.textPath = store.writeTextFile("old-long", "start of a long text and the rest").value();
    store.insertItem(oldLong).value();
    store.insertItem(textItem("edge", "edge", 1000)).value();
    store.insertItem(textItem("ancient-pin", "p", 1)).value();
    store.setItemPinned("ancient-pin", true, at(2)).value();
    store.insertItem(textItem("cleared", "c", 5)).value();
    RawDatabase db(fixture.databasePath());
    db.exec("UPDATE clipboard_items SET is_deleted = 1 WHERE id = 'cleared'");

    store.deleteUnpinnedItems(1000).value();
    QCOMPARE(db.column("SELECT id FROM clipboard_items ORDER BY id"), (QVariantList{"ancient-pin", "edge"}));
    QVERIFY(!fixture.exists("Images/old.png"));
    QVERIFY(!fixture.exists("Texts/old-long.txt"));
}

void TestStoreQueries::unreadableRowsAreSkippedNotTheWholeList()
{
    // A row this build cannot read (a type from a newer Brisklet, broken file JSON) is
    // left out; the rest of the history is still listed and found.
    StoreFixture fixture;
    auto &store = fixture.open();
    store.insertItem(textItem("good", "fine text", 1)).value();
    RawDatabase db(fixture.databasePath());
    db.exec("INSERT INTO clipboard_items (id, created_at, type, text_content, content_hash, file_urls) VALUES "
            "('bad json', 2, 'text', 'fine too', 'x', 'not json'), ('new type', 3, 'sticker', 'fine', 'y', NULL)");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("an unreadable history row is left out: bad json"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("an unreadable history row is left out: new type"));
    QCOMPARE(ids(store.recentItems(10).value()), QStringList{"good"});
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("left out: bad json"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("left out: new type"));
    QCOMPARE(ids(store.referenceSearchItems("fine", 10).value()), QStringList{"good"});
}

void TestStoreQueries::unreadableRowIsReportedClearedAndRevived_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QVariant>("fileURLs");
    QTest::addColumn<int>("errorCase"); // -1: the file list's JSON
    QTest::addColumn<QString>("payload");
    const int badType = int(ClipboardStoreError::Case::invalidClipboardType);
    const int badStatus = int(ClipboardStoreError::Case::invalidImageTextStatus);
    QTest::newRow("capitalised type") << "Text"
                                      << "not_requested" << QVariant() << badType << "Text";
    QTest::newRow("padded type") << " url"
                                 << "pending" << QVariant() << badType << " url";
    QTest::newRow("both unknown: type first") << "gif"
                                              << "done" << QVariant() << badType << "gif";
    QTest::newRow("unknown status") << "image"
                                    << "Completed" << QVariant() << badStatus << "Completed";
    QTest::newRow("empty status") << "code"
                                  << "" << QVariant() << badStatus << "";
    QTest::newRow("broken file list") << "file"
                                      << "not_requested" << QVariant("not json") << -1 << "";
}

void TestStoreQueries::unreadableRowIsReportedClearedAndRevived()
{
    // A row with a value this build cannot read is never written back in part: an
    // update reports it and leaves the row alone; a clear still takes its files and
    // content and leaves its unknown value; the same content copied again revives it.
    QFETCH(QString, type);
    QFETCH(QString, status);
    QFETCH(QVariant, fileURLs);
    QFETCH(int, errorCase);
    QFETCH(QString, payload);
    StoreFixture fixture;
    auto &store = fixture.open();
    fixture.writeFile("Images/odd.png");
    {
        RawDatabase db(fixture.databasePath());
        db.rows("INSERT INTO clipboard_items (id, created_at, type, text_content, content_hash, file_urls, "
                "image_path, image_text_status) VALUES ('odd', 1, ?, 'odd words', 'odd-hash', ?, "
                "'Images/odd.png', ?)",
                {type, fileURLs, status});
    }
    const auto checkError = [&](const StoreError &error) {
        if (errorCase < 0)
            return error.domain == StoreError::Domain::json;
        return error.is(ClipboardStoreError::Case(errorCase)) && error.storeError->payload() == payload;
    };

    const auto pinned = store.setItemPinned("odd", true, at(2));
    QVERIFY(!pinned.ok());
    QVERIFY2(checkError(pinned.error()), qPrintable(pinned.error().description()));
    RawDatabase db(fixture.databasePath());
    QCOMPARE(db.scalar("SELECT is_pinned FROM clipboard_items WHERE id = 'odd'").toInt(), 0);

    store.clearItems(false).value();
    QVERIFY(!fixture.exists("Images/odd.png"));
    const QVariantList row = db.rows("SELECT is_deleted, text_content, image_path, type, image_text_status "
                                     "FROM clipboard_items WHERE id = 'odd'")
                                 .value(0);
    QCOMPARE(row, (QVariantList{1, QVariant(), QVariant(), type, status}));

    ClipboardItem again = textItem("fresh", "odd words", 3);
    again.contentHash = "odd-hash";
    QCOMPARE(store.insertItem(again).value().id, "odd");
    QCOMPARE(ids(store.recentItems(10).value()), QStringList{"odd"});
}

void TestStoreQueries::copiesOfOneSecondListNewestFirst()
{
    StoreFixture fixture;
    auto &store = fixture.open();
    for (const char *id : {"first", "second", "third"})
        store.insertItem(textItem(id, QString("copy %1").arg(id), 1700000000)).value();
    const QStringList newestFirst{"third", "second", "first"};
    QCOMPARE(ids(store.recentItems(10).value()), newestFirst);
    // Every search path gives the same order.
    for (const int head : {ClipboardStore::SearchTuning{}.headInstructions, 1}) {
        for (const int candidates : {5000, 1}) {
            store.setSearchTuning({head, candidates, 100000000});
            QCOMPARE(ids(store.searchItems("copy", 10).value()), newestFirst);
        }
    }
}

void TestStoreQueries::oneProcessOwnsADataDirectory()
{
    // A second store on the same directory (another Brisklet, brisklet-capture) is
    // refused rather than sweeping the first one's files; once the first goes, the
    // directory is free again.
    StoreFixture fixture;
    fixture.open();
    auto second = ClipboardStore::open(fixture.databaseURL());
    QVERIFY(!second.ok());
    QVERIFY2(second.error().description().contains("Another Brisklet"), qPrintable(second.error().description()));
    fixture.close();
    QVERIFY(ClipboardStore::open(fixture.databaseURL()).ok());
}

void TestStoreQueries::startupSweepRemovesOrphans()
{
    StoreFixture fixture;
    auto &store = fixture.open();
    store.insertItem(imageItem("live", "live", 1)).value();
    ClipboardItem cleared = imageItem("cleared", "cleared", 2);
    store.insertItem(cleared).value();
    ClipboardItem longText = textItem("long", "start", 3);
    longText.textPath = "Texts/long.txt";
    store.insertItem(longText).value();
    RawDatabase db(fixture.databasePath());
    // A cleared row that still names its files does not keep them.
    db.exec("UPDATE clipboard_items SET is_deleted = 1 WHERE id = 'cleared'");
    for (const char *path : {"Images/live.png", "Thumbnails/live.jpg", "Images/cleared.png", "Images/orphan.png",
                             "Images/.hidden", "Images/.cache/inner.png", "Images/sub/live.png", "Images/sub/stray.png",
                             "Thumbnails/orphan.jpg", "Texts/long.txt", "Texts/orphan.txt"}) {
        fixture.writeFile(path);
        ageFile(fixture.directory() + "/" + path, 120);
    }
    // Written a moment ago by a capture that has not stored its row yet.
    fixture.writeFile("Images/in-flight.png");
    ageFile(fixture.directory() + "/Images/in-flight.png", 30);
    fixture.close();
    fixture.open();

    const QStringList kept{"Images/live.png",     "Thumbnails/live.jpg",  "Images/.hidden", "Images/.cache/inner.png",
                           "Images/sub/live.png", "Images/in-flight.png", "Texts/long.txt"};
    const QStringList removed{"Images/cleared.png", "Images/orphan.png", "Images/sub/stray.png",
                              "Thumbnails/orphan.jpg", "Texts/orphan.txt"};
    for (const QString &path : kept)
        QVERIFY2(fixture.exists(path), qPrintable(path));
    for (const QString &path : removed)
        QVERIFY2(!fixture.exists(path), qPrintable(path));
}

void TestStoreQueries::sweepWithoutFoldersDoesNothing()
{
    StoreFixture fixture;
    fixture.open();
    fixture.writeFile("Images/orphan.png");
    ageFile(fixture.directory() + "/Images/orphan.png", 120);
    fixture.close();
    QVERIFY(!QFileInfo::exists(fixture.directory() + "/Thumbnails"));
    QVERIFY(fixture.tryOpen().ok());
    QVERIFY(!fixture.exists("Images/orphan.png"));
}

QTEST_GUILESS_MAIN(TestStoreQueries)
#include "tst_storequeries.moc"
