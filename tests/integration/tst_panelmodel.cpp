// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "fakes/fakeapplicationdirectory.h"
#include "model/clipboarditemlistmodel.h"
#include "model/settingstable.h"
#include "modelharness.h"

#include <QAbstractItemModelTester>

#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

using namespace brisklet;
using namespace brisklet::test;
using namespace std::chrono_literals;

namespace {

// Inserts items straight into the store, oldest first; returns their ids.
QStringList seed(Harness &h, const QList<std::pair<ClipboardItemType, QString>> &items)
{
    // The list's size doubles as the running index, so the ids come out as i0, i1, i2 in the order
    // the items are given.
    QStringList ids;
    // Each pass adds 10 before the value is used, so with n items the last one lands exactly on
    // 1700000000 and each earlier one 10 seconds before the next. With three items the stamps are
    // 1699999980, 1699999990 and 1700000000, which makes the last item given the newest.
    qint64 created = 1700000000 - 10 * items.size();
    for (const auto &[type, text] : items) {
        ClipboardItem item = textItem(QString("i%1").arg(ids.size()), text, created += 10);
        item.type = type;
        // Using the id as the hash keeps every seeded item's hash distinct, even when two items
        // carry the same text.
        item.contentHash = item.id;
        // Image items carry no text. Their path is relative to the fixture directory, and the
        // Images folder is made first because saving into a folder that does not exist fails.
        if (type == ClipboardItemType::image) {
            item.textContent.reset();
            item.imagePath = "Images/" + item.id + ".png";
            QDir().mkpath(h.fixture.directory() + "/Images");
            testImage(4, 4).save(h.fixture.directory() + "/" + *item.imagePath);
        }
        h.fixture.store().insertItem(item).value();
        ids << item.id;
    }
    return ids;
}

} // namespace

// QtTest runs each private slot as one test function. A slot ending in _data fills the rows that
// the slot of the same name without the suffix reads with QFETCH, once per row.
class TestPanelModel : public QObject {
    Q_OBJECT

private slots:
    void listHoldsTheFirstHundred();
    void filterMovesSelection();
    void moveSelectionClampsAndCountsVersions();
    void multiSelectionTogglesAndPrunes();
    void shiftArrowsExtendFromWhereTheyStarted();
    void deletingMovesTheSelectionToTheNeighbour_data();
    void deletingMovesTheSelectionToTheNeighbour();
    void clearUnpinnedKeepsPinnedAndSelection();
    void clearHistoryEmptiesEverything();
    void searchIndexIsRefilledInStepsAfterALargeClear();
    void searchMatchingNothing();
    void storeFailureKeepsTheList();
    void captureDuringSearchRerunsIt();
    void settingsPersistAndLoad_data();
    void settingsPersistAndLoad();
    void choiceOutsideTheTableIsIgnored();
    void fileOnlySettingsLoad_data();
    void fileOnlySettingsLoad();
    void everyStoredSettingIsDeclared();
    void readmeListsTheSettings();
    void loadingNeverWrites();
    void oneHourCleanupRunsAtOnce();
    void monthBeforeMarch31IsEndOfFebruary();
    void notificationsOnlyOnRealChange();
    void listModelFollowsVisibleItems();
    void listModelChangesOnlyTheRowsThatChange_data();
    void listModelChangesOnlyTheRowsThatChange();
    void supersededSearchIsNeverApplied();
    void ageCleanupRunsFromItsOwnTimer();

    void singlePaste_data();
    void singlePaste();
    void imageWhoseFileIsGoneClearsAndFails();
    void multiPaste_data();
    void multiPaste();
    void pastedItemsAreStampedInPlace();

    void burstStopsOnceGranted();
    void secondRequestReplacesTheBurst();
    void burstGivesUpAfter120Checks();
    void onlySettingsOrBriskletStartABurst();
    void pollNoticesRevokedAccess();
};

// 150 items are seeded, i0 oldest and i149 newest. The list keeps the 100 newest, newest first, so
// it runs from all[149] down to all[50], and the selection starts on the top row.
void TestPanelModel::listHoldsTheFirstHundred()
{
    Harness h;
    QList<std::pair<ClipboardItemType, QString>> many;
    for (int i = 0; i < 150; ++i)
        many.append({ClipboardItemType::text, QString("item %1").arg(i)});
    const QStringList all = seed(h, many);
    auto &model = h.start();
    QCOMPARE(model.items().size(), 100);
    QCOMPARE(model.items().first().id, all.last());
    QCOMPARE(model.items().last().id, all[50]);
    QCOMPARE(model.selectedItemID(), all.last());
}

void TestPanelModel::filterMovesSelection()
{
    Harness h;
    // Seeded oldest first, so the list shows text, url, image, and the text item starts selected.
    const QStringList id = seed(h, {{ClipboardItemType::image, {}},
                                    {ClipboardItemType::url, "https://a.example"},
                                    {ClipboardItemType::text, "words"}});
    auto &model = h.start();
    QCOMPARE(model.selectedItemID(), id[2]);
    // The images filter hides the selected text item, so the selection moves to id[0], the only
    // image.
    model.setActiveFilter(ClipboardItemFilter::images);
    QCOMPARE(model.selectedItemID(), id[0]);
    QCOMPARE(ids(model.visibleItems()), QStringList{id[0]});
    model.setActiveFilter(ClipboardItemFilter::all);
    QCOMPARE(model.selectedItemID(), id[0]); // still visible: kept
    // No item is code, so nothing is visible and the selection empties. items() still holds all
    // three because the filter narrows what is visible, not what is loaded.
    model.setActiveFilter(ClipboardItemFilter::code);
    QCOMPARE(model.selectedItemID(), std::nullopt);
    QCOMPARE(model.items().size(), 3); // the store is not queried again
}

void TestPanelModel::moveSelectionClampsAndCountsVersions()
{
    Harness h;
    const QStringList id =
        seed(h, {{ClipboardItemType::text, "c"}, {ClipboardItemType::text, "b"}, {ClipboardItemType::text, "a"}});
    auto &model = h.start(); // list: a, b, c
    // From a, the top row, -1 clamps and a stays selected, yet the navigation version still rises
    // to 1. Then +5 clamps to c, the last row (version 2), and +1 at the bottom stays on c
    // (version 3).
    model.moveSelection(-1);
    QCOMPARE(model.selectedItemID(), id[2]);
    QCOMPARE(model.selectionNavigationVersion(), 1);
    model.moveSelection(5);
    QCOMPARE(model.selectedItemID(), id[0]);
    model.moveSelection(1);
    QCOMPARE(model.selectedItemID(), id[0]);
    QCOMPARE(model.selectionNavigationVersion(), 3);

    model.setActiveFilter(ClipboardItemFilter::images); // nothing visible, no selection
    model.moveSelection(1);
    // With no selection to move, the call is not counted, so the version stays at 3.
    QCOMPARE(model.selectionNavigationVersion(), 3);
    model.setActiveFilter(ClipboardItemFilter::all);
    // An id absent from the list leaves no visible row selected before the move below.
    model.selectItem("not listed");
    model.moveSelection(1);
    QCOMPARE(model.selectedItemID(), id[2]); // from no visible selection: the first, not the second
}

void TestPanelModel::multiSelectionTogglesAndPrunes()
{
    Harness h;
    const QStringList id = seed(
        h,
        {{ClipboardItemType::text, "one"}, {ClipboardItemType::code, "let x = 1"}, {ClipboardItemType::text, "three"}});
    auto &model = h.start();
    model.setMultiSelectActive(true);
    model.toggleMultiSelection(id[0]);
    model.toggleMultiSelection(id[2]);
    model.toggleMultiSelection(id[2]);
    model.toggleMultiSelection(id[1]);
    // Toggling id[2] twice cancels out, leaving id[0] and id[1]. multiSelectedItems gives them in
    // list order, newest first, hence id[1] before id[0].
    QCOMPARE(ids(model.multiSelectedItems()), (QStringList{id[1], id[0]}));
    // id[1] is the code item, so this filter hides it.
    model.setActiveFilter(ClipboardItemFilter::text);
    model.toggleMultiSelection(id[1]);                // filtered out: nothing happens
    QCOMPARE(model.multiSelectedItemIDs().size(), 1); // reconcile dropped the hidden one
    model.setActiveFilter(ClipboardItemFilter::all);

    model.toggleMultiSelection(id[2]);
    RawDatabase db(h.fixture.databasePath());
    // id[2] is toggled back in and then marked deleted straight in the database. refreshItems
    // reloads the list, and the multi-selection drops the id that no longer loads.
    db.exec("UPDATE clipboard_items SET is_deleted = 1 WHERE id = 'i2'");
    model.refreshItems();
    QCOMPARE(model.multiSelectedItemIDs(), QSet<QString>{id[0]});
    // Leaving multi-select mode empties the set.
    model.setMultiSelectActive(false);
    QVERIFY(model.multiSelectedItemIDs().isEmpty());
}

void TestPanelModel::shiftArrowsExtendFromWhereTheyStarted()
{
    Harness h;
    QList<std::pair<ClipboardItemType, QString>> texts;
    for (const char *text : {"e", "d", "c", "b", "a"})
        texts.append({ClipboardItemType::text, text});
    const QStringList id = seed(h, texts);
    auto &model = h.start(); // list: a b c d e (ids i4 .. i0)
    model.setMultiSelectActive(true);
    model.toggleMultiSelection(id[0]); // "e", picked with Ctrl before
    model.selectItem(id[3]);           // "b"
    // From b, two extensions select c and then d. The range from the anchor b to d joins the
    // earlier pick e, giving e, b, c, d.
    model.extendSelection(1);
    model.extendSelection(1);
    QCOMPARE(model.selectedItemID(), id[1]);
    QCOMPARE(model.multiSelectedItemIDs(), (QSet<QString>{id[0], id[3], id[2], id[1]}));
    // Back past the start: the range turns round its anchor.
    model.extendSelection(-1);
    model.extendSelection(-1);
    model.extendSelection(-1);
    // Three steps back go to c, b and a. The range shrinks to b alone and then grows upward to
    // a..b, dropping c and d, while the separately toggled e stays.
    QCOMPARE(model.selectedItemID(), id[4]);
    QCOMPARE(model.multiSelectedItemIDs(), (QSet<QString>{id[0], id[4], id[3]}));
    QVERIFY(model.isMultiSelectActive());
    // A selection made otherwise starts the next extension afresh.
    model.selectItem(id[1]);
    // d becomes the new anchor. One step down reaches e, which is already in the set, and the
    // earlier range a..b is kept, giving e, a, b, d.
    model.extendSelection(1);
    QCOMPARE(model.multiSelectedItemIDs(), (QSet<QString>{id[0], id[4], id[3], id[1]}));
    model.clearMultiSelection();
    // After clearing, extending starts again from the current selection e. One step up adds d, so
    // the set holds e and d.
    model.extendSelection(-1);
    QCOMPARE(model.multiSelectedItemIDs(), (QSet<QString>{id[0], id[1]}));
}

void TestPanelModel::deletingMovesTheSelectionToTheNeighbour_data()
{
    QTest::addColumn<int>("selected"); // positions in the list a b c
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QString>("selectedAfter");
    // Deleting the selected middle b moves the selection to c. Deleting the selected last c falls
    // back to b. Deleting the selected first a moves it to b. Deleting a while c is selected
    // leaves c selected.
    QTest::newRow("middle: the next") << 1 << 1 << "c";
    QTest::newRow("last: the one before") << 2 << 2 << "b";
    QTest::newRow("first: the next") << 0 << 0 << "b";
    QTest::newRow("another item: the selection stays") << 2 << 0 << "c";
}

void TestPanelModel::deletingMovesTheSelectionToTheNeighbour()
{
    QFETCH(int, selected);
    QFETCH(int, deleted);
    QFETCH(QString, selectedAfter);
    Harness h;
    seed(h, {{ClipboardItemType::text, "c"}, {ClipboardItemType::text, "b"}, {ClipboardItemType::text, "a"}});
    auto &model = h.start();
    // Seeding reverses the order, so ids are looked up by text: a is i2, b is i1 and c is i0. Text
    // not in the list gives an empty string.
    const auto idOf = [&](const QString &text) {
        for (const ClipboardItem &item : model.items())
            if (item.textContent == text)
                return item.id;
        return QString();
    };
    const QStringList list{idOf("a"), idOf("b"), idOf("c")};
    model.selectItem(list[selected]);
    model.deleteItem(list[deleted]);
    QCOMPARE(model.items().size(), 2);
    QCOMPARE(model.selectedItemID(), idOf(selectedAfter));
    // The deleted id must be gone from the stored items as well, not only from the model's list.
    const QList<ClipboardItem> stored = h.items();
    QVERIFY(std::none_of(stored.begin(), stored.end(),
                         [&](const ClipboardItem &item) { return item.id == list[deleted]; }));
}

void TestPanelModel::clearUnpinnedKeepsPinnedAndSelection()
{
    Harness h;
    const QStringList id = seed(h, {{ClipboardItemType::text, "p1"},
                                    {ClipboardItemType::text, "p2"},
                                    {ClipboardItemType::text, "p3"},
                                    {ClipboardItemType::text, "loose"}});
    // The three p items are pinned with pin times one second apart; only loose stays unpinned.
    for (int i = 0; i < 3; ++i)
        h.fixture.store().setItemPinned(id[i], true, QDateTime::fromSecsSinceEpoch(1700000100 + i)).value();
    auto &model = h.start();
    model.selectItem(id[1]);
    // Clearing unpinned history removes loose alone. The selected p2 therefore survives, and the
    // list is not empty, which keeps the cleared-to-empty flag false.
    model.clearUnpinnedHistory();
    QCOMPARE(model.items().size(), 3);
    QCOMPARE(model.selectedItemID(), id[1]);
    QVERIFY(!model.didClearHistoryToEmpty());
}

void TestPanelModel::clearHistoryEmptiesEverything()
{
    Harness h;
    const QStringList id = seed(h, {{ClipboardItemType::text, "x"}, {ClipboardItemType::text, "y"}});
    // x is pinned, yet clearHistory below removes it too.
    h.fixture.store().setItemPinned(id[0], true, QDateTime::fromSecsSinceEpoch(1700000500)).value();
    auto &model = h.start();
    QSignalSpy cleared(&model, &ClipboardPanelModel::didClearHistoryToEmptyChanged);
    // The flag turns true with exactly one change signal, and the empty list leaves no selection.
    model.clearHistory();
    QVERIFY(model.items().isEmpty());
    QVERIFY(model.didClearHistoryToEmpty());
    QCOMPARE(model.selectedItemID(), std::nullopt);
    QCOMPARE(cleared.count(), 1);
    // A new capture makes the list non-empty again, so the flag drops back to false.
    h.copy({.text = "fresh"});
    QVERIFY(!model.didClearHistoryToEmpty());
}

void TestPanelModel::searchIndexIsRefilledInStepsAfterALargeClear()
{
    Harness h;
    {
        // 1200 rows go in inside one transaction. r0 is newest at 1700000000, each following row
        // is a second older, and rows with odd i are pinned, giving 600 pinned and 600 unpinned.
        RawDatabase db(h.fixture.databasePath());
        db.exec("BEGIN");
        for (int i = 0; i < 1200; ++i)
            db.rows(
                "INSERT INTO clipboard_items (id, created_at, type, text_content, content_hash, is_pinned) "
                "VALUES (?, ?, 'text', ?, ?, ?)",
                {QString("r%1").arg(i), 1700000000 - i, QString("entry %1").arg(i), QString("h%1").arg(i), int(i % 2)});
        db.exec("COMMIT");
    }
    ClipboardStore &store = h.fixture.store();
    // The row-by-row limit of 100 sits far below the 600 unpinned rows the clear removes; the test
    // relies on this to find a refill pending afterwards.
    ClipboardStore::SearchTuning tuning;
    tuning.rowByRowLimit = 100;
    store.setSearchTuning(tuning);
    auto &model = h.start();
    // pendingCount before the clear is the baseline. The refill adds exactly one scheduled task
    // and removes it when done.
    const int idle = h.scheduler.pendingCount();
    model.clearUnpinnedHistory();
    // The clear has returned; the index is made again a step at a time.
    QVERIFY(store.searchRefillPending());
    QCOMPARE(h.scheduler.pendingCount(), idle + 1);
    // The search already gives its full answer while the refill is still pending, from the 600
    // pinned rows that remain.
    model.setSearchText("entry 111");
    QCOMPARE(model.items().size(), 6); // 111, 1111, 1113, ..., 1119: the pinned ones
    // After one pause and after two pauses the refill is still pending; only the third completes
    // it.
    for (int step = 1; step < 3; ++step) {
        h.scheduler.advance(ClipboardPanelModel::searchRefillPause);
        QVERIFY2(store.searchRefillPending(), qPrintable(QString("after step %1").arg(step)));
    }
    h.scheduler.advance(ClipboardPanelModel::searchRefillPause); // 1200 rows, 500 a step
    QVERIFY(!store.searchRefillPending());
    QCOMPARE(h.scheduler.pendingCount(), idle);
    // The result is unchanged once the index is whole again.
    QCOMPARE(model.items().size(), 6);
}

void TestPanelModel::searchMatchingNothing()
{
    Harness h;
    seed(h, {{ClipboardItemType::text, "apple"}, {ClipboardItemType::text, "banana"}});
    auto &model = h.start();
    // A search with no match empties the list and the selection, but that is not the
    // cleared-to-empty state.
    model.setSearchText("cherry");
    QVERIFY(model.items().isEmpty());
    QCOMPARE(model.selectedItemID(), std::nullopt);
    QVERIFY(!model.didClearHistoryToEmpty());
    // Leading and trailing spaces are dropped and case is ignored, so BAN matches banana, which is
    // i1.
    model.setSearchText(" BAN ");
    QCOMPARE(model.items().size(), 1);
    QCOMPARE(model.selectedItemID(), "i1");
}

void TestPanelModel::storeFailureKeepsTheList()
{
    Harness h;
    seed(h, {{ClipboardItemType::text, "kept"}});
    auto &model = h.start();
    RawDatabase db(h.fixture.databasePath());
    // Renaming the table away makes every following store query fail.
    db.exec("ALTER TABLE clipboard_items RENAME TO gone");
    // The failed search leaves the previous list and its selection in place rather than emptying
    // them.
    model.setSearchText("anything");
    QCOMPARE(model.items().size(), 1);
    QCOMPARE(model.selectedItemID(), "i0");
}

void TestPanelModel::captureDuringSearchRerunsIt()
{
    Harness h;
    seed(h, {{ClipboardItemType::text, "alpha one"}, {ClipboardItemType::text, "alpha two"}});
    auto &model = h.start();
    model.setSearchText("alpha");
    model.selectItem("i0");
    // The capture reruns the alpha search. beta does not match it, so the list stays i1, i0 and
    // the selection on i0 is kept.
    h.copy({.text = "beta"});
    QCOMPARE(ids(model.items()), (QStringList{"i1", "i0"}));
    QCOMPARE(model.selectedItemID(), "i0");
}

void TestPanelModel::settingsPersistAndLoad_data()
{
    // One row per setting the panel changes: its property, what the file holds and what
    // that loads as, and a change the next start must read back.
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("stored"); // invalid: the file does not hold the key
    QTest::addColumn<QVariant>("loaded");
    QTest::addColumn<QVariant>("changed");
    // Unreadable values load the fallback: the string nope and the number 0 both give true for
    // deduplicateEntries. The string false loads as false. Interval names match only exactly, so
    // weekly and One_Day both load as never.
    QTest::newRow("dedup default") << "deduplicateEntries" << QVariant() << QVariant(true) << QVariant(false);
    QTest::newRow("dedup off") << "deduplicateEntries" << QVariant(false) << QVariant(false) << QVariant(true);
    QTest::newRow("dedup not a bool") << "deduplicateEntries" << QVariant("nope") << QVariant(true) << QVariant(false);
    QTest::newRow("dedup number") << "deduplicateEntries" << QVariant(0) << QVariant(true) << QVariant(false);
    QTest::newRow("dock off") << "showDockIcon" << QVariant(false) << QVariant(false) << QVariant(true);
    QTest::newRow("two rows") << "usesTwoRowClipboardLayout" << QVariant(true) << QVariant(true) << QVariant(false);
    QTest::newRow("updates") << "automaticallyChecksForUpdates" << QVariant(true) << QVariant(true) << QVariant(false);
    QTest::newRow("keep alive off") << "keepClipboardAlive" << QVariant("false") << QVariant(false) << QVariant(true);
    QTest::newRow("interval") << "autoCleanupInterval" << QVariant("one_week") << QVariant("one_week")
                              << QVariant("one_day");
    QTest::newRow("interval unknown") << "autoCleanupInterval" << QVariant("weekly") << QVariant("never")
                                      << QVariant("one_day");
    QTest::newRow("interval wrong case") << "autoCleanupInterval" << QVariant("One_Day") << QVariant("never")
                                         << QVariant("one_month");
}

void TestPanelModel::settingsPersistAndLoad()
{
    QFETCH(QString, property);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, loaded);
    QFETCH(QVariant, changed);
    // The setting's storage key is looked up in the declaration table by property name, so each
    // row also checks that the table declares the property.
    const auto declared = std::find_if(settingDeclarations().begin(), settingDeclarations().end(),
                                       [&](const SettingDeclaration &s) { return property == QLatin1String(s.name); });
    QVERIFY(declared != settingDeclarations().end());
    const QString key = QLatin1String(declared->key);
    Harness h;
    // The value is written only for rows with a valid stored column. sync puts it in the file
    // before the model starts and reads it.
    if (stored.isValid())
        h.settings.setValue(key, stored);
    h.settings.sync();
    auto &model = h.start();
    PanelSettings &settings = *model.settings();
    QCOMPARE(settings.property(property.toLatin1()), loaded);

    // A change notifies once, is stored under the table's key and read back by the next start.
    const int signal =
        settings.metaObject()->indexOfSignal(QMetaObject::normalizedSignature((property + "Changed()").toLatin1()));
    QVERIFY(signal >= 0);
    QSignalSpy notified(&settings, settings.metaObject()->method(signal));
    // Setting the same value twice must notify only once, because the second set is no change.
    QVERIFY(settings.setProperty(property.toLatin1(), changed));
    QVERIFY(settings.setProperty(property.toLatin1(), changed));
    QCOMPARE(notified.count(), 1);
    // Starting again builds a new model that reads the file, so the value seen is the one
    // persisted by the first.
    h.start();
    QCOMPARE(h.model->settings()->property(property.toLatin1()), changed);
    // And it reached the file: another reader of it loads the same value.
    h.settings.sync();
    QSettings reread(h.settings.fileName(), QSettings::IniFormat);
    QCOMPARE(PanelSettings(reread).property(property.toLatin1()), changed);
    // The file holds the table key alone. The change overwrote any bad stored value under the same
    // key, and loading wrote nothing else.
    QCOMPARE(reread.allKeys(), QStringList{key});
}

void TestPanelModel::choiceOutsideTheTableIsIgnored()
{
    Harness h;
    PanelSettings &settings = *h.start().settings();
    QSignalSpy notified(&settings, &PanelSettings::autoCleanupIntervalChanged);
    // Neither weekly nor the empty string is one of the choices. Both are refused, so the value
    // stays never, no signal fires and the file gets no key.
    settings.set_autoCleanupInterval("weekly");
    settings.set_autoCleanupInterval("");
    QCOMPARE(settings.autoCleanupInterval(), "never");
    QCOMPARE(notified.count(), 0);
    h.settings.sync();
    QVERIFY(h.settings.allKeys().isEmpty());
}

void TestPanelModel::fileOnlySettingsLoad_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<qint64>("maximumMB");
    QTest::addColumn<QStringList>("ignored"); // empty: the shipped list
    // maximumMB is the expected limit in megabytes. No key gives 64 and the string 8 gives 8. 0
    // and the word big fall back to 64, and 99999999 is capped at 1048576, which is 1024 times
    // 1024. The list trims entries and drops empty ones, and a single string loads as a list of
    // one.
    QTest::newRow("none") << QString() << QVariant() << qint64(64) << QStringList();
    QTest::newRow("size") << "settings.maximumItemSizeMB" << QVariant("8") << qint64(8) << QStringList();
    QTest::newRow("size zero") << "settings.maximumItemSizeMB" << QVariant(0) << qint64(64) << QStringList();
    QTest::newRow("size words") << "settings.maximumItemSizeMB" << QVariant("big") << qint64(64) << QStringList();
    QTest::newRow("size huge") << "settings.maximumItemSizeMB" << QVariant("99999999") << qint64(1048576)
                               << QStringList();
    QTest::newRow("list") << "ignore/applications" << QVariant(QStringList{" vault ", "", "safe"}) << qint64(64)
                          << QStringList{"vault", "safe"};
    QTest::newRow("list of one") << "ignore/applications" << QVariant("vault") << qint64(64) << QStringList{"vault"};
}

void TestPanelModel::fileOnlySettingsLoad()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(qint64, maximumMB);
    QFETCH(QStringList, ignored);
    QTemporaryDir dir;
    // A fresh temporary file holds only the key under test. After sync it is read back through a
    // second QSettings on the same file.
    QSettings file(dir.filePath("s.conf"), QSettings::IniFormat);
    if (!key.isEmpty())
        file.setValue(key, stored);
    file.sync();
    QSettings reread(file.fileName(), QSettings::IniFormat);
    const PanelSettings settings(reread);
    // The limit comes back in bytes: 8 MB is 8 * 1024 * 1024 = 8388608.
    QCOMPARE(settings.maximumItemBytes(), maximumMB * 1024 * 1024);
    // An empty expected list means the shipped default, which is checked by one entry it is known
    // to contain.
    if (ignored.isEmpty())
        QVERIFY(settings.ignoredApplications().contains("keepassxc-cli"));
    else
        QCOMPARE(settings.ignoredApplications(), ignored);
}

void TestPanelModel::everyStoredSettingIsDeclared()
{
    // The object's properties are the table's names, and a file without the keys loads
    // the table's fallbacks.
    QTemporaryDir dir;
    QSettings file(dir.filePath("s.conf"), QSettings::IniFormat);
    PanelSettings settings(file);
    const QMetaObject &meta = *settings.metaObject();
    // propertyCount minus propertyOffset counts only the properties the settings class adds
    // itself, leaving out those inherited from QObject. The class must therefore have exactly one
    // property per declared setting.
    QCOMPARE(meta.propertyCount() - meta.propertyOffset(), settingDeclarations().size());
    for (const SettingDeclaration &setting : settingDeclarations()) {
        const QVariant value = settings.property(setting.name);
        QVERIFY2(value.isValid(), setting.name);
        const QString type = QLatin1String(setting.type);
        // For bool, choice and megabytes settings, the loaded value's string form must equal the
        // fallback text. Other types are only checked for being valid.
        if (type == "bool" || type == "choice" || type == "megabytes")
            QCOMPARE(value.toString(), QLatin1String(setting.fallback));
    }
}

void TestPanelModel::readmeListsTheSettings()
{
    QFile readme(QStringLiteral(BRISKLET_SOURCE_DIR "/README.md"));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const QString begin = QStringLiteral("<!-- settings: generated from src/model/settingstable.h -->\n");
    // The section lies between the begin marker, including its newline, and the end marker; shown
    // is the text in between.
    const qsizetype from = text.indexOf(begin);
    const qsizetype to = text.indexOf(QStringLiteral("<!-- end of settings -->"));
    QVERIFY2(from >= 0 && to > from, "the README has no settings section");
    const QString shown = text.mid(from + begin.size(), to - from - begin.size());
    // On a mismatch the expected text is printed whole, ready to paste in, before the comparison
    // fails.
    if (shown != settingsMarkdown())
        qWarning().noquote() << "The README's settings should read:\n" << settingsMarkdown();
    QCOMPARE(shown, settingsMarkdown());
}

void TestPanelModel::loadingNeverWrites()
{
    Harness h;
    // Starting the model with an empty settings file must leave it empty: loading fallbacks writes
    // nothing.
    h.start();
    h.settings.sync();
    QVERIFY(h.settings.allKeys().isEmpty());
}

void TestPanelModel::oneHourCleanupRunsAtOnce()
{
    Harness h;
    const qint64 now = 1700000000;
    // The clock is fixed at 1700000000 so ages are exact: old is 3601 seconds old, edge exactly
    // 3600, and pinned-old 90000.
    h.clock.current = QDateTime::fromSecsSinceEpoch(now, Qt::UTC);
    auto add = [&](const QString &id, qint64 created) {
        h.fixture.store().insertItem(textItem(id, id, created)).value();
    };
    add("old", now - 3601);
    add("edge", now - 3600);
    add("pinned-old", now - 90000);
    h.fixture.store().setItemPinned("pinned-old", true, h.clock.current).value();
    auto &model = h.start();
    // Choosing one_hour cleans up at once. old, past the hour by one second, goes. edge, at
    // exactly an hour, stays. pinned-old stays however old it is because it is pinned, and it
    // lists first. The choice is also written to the file.
    model.settings()->set_autoCleanupInterval("one_hour");
    QCOMPARE(ids(model.items()), (QStringList{"pinned-old", "edge"}));
    QCOMPARE(h.settings.value("settings.autoCleanupInterval").toString(), "one_hour");
}

void TestPanelModel::monthBeforeMarch31IsEndOfFebruary()
{
    const QDateTime now(QDate(2026, 3, 31), QTime(14, 30), Qt::LocalTime);
    // 2026 is not a leap year, so one month before March 31 is February 28 at the same time of
    // day. A week back is March 24, and never gives no cutoff at all.
    QCOMPARE(autoCleanupCutoff(AutoCleanupInterval::oneMonth, now),
             QDateTime(QDate(2026, 2, 28), QTime(14, 30), Qt::LocalTime));
    QCOMPARE(autoCleanupCutoff(AutoCleanupInterval::oneWeek, now),
             QDateTime(QDate(2026, 3, 24), QTime(14, 30), Qt::LocalTime));
    QCOMPARE(autoCleanupCutoff(AutoCleanupInterval::never, now), std::nullopt);
}

void TestPanelModel::notificationsOnlyOnRealChange()
{
    Harness h;
    seed(h, {{ClipboardItemType::text, "a"}});
    auto &model = h.start();
    // Each call below repeats the state already in place: the same data reloaded, i0 already
    // selected and the layout flag already false. None of them may emit.
    QSignalSpy items(&model, &ClipboardPanelModel::itemsChanged);
    QSignalSpy selection(&model, &ClipboardPanelModel::selectedItemIDChanged);
    QSignalSpy twoRows(model.settings(), &PanelSettings::usesTwoRowClipboardLayoutChanged);
    model.refreshItems();
    model.selectItem("i0");
    model.settings()->set_usesTwoRowClipboardLayout(false);
    // Advancing three seconds lets any deferred work run before the counts are checked.
    h.scheduler.advance(3000ms);
    QCOMPARE(items.count(), 0);
    QCOMPARE(selection.count(), 0);
    QCOMPARE(twoRows.count(), 0);
}

void TestPanelModel::listModelFollowsVisibleItems()
{
    Harness h;
    seed(h, {{ClipboardItemType::image, {}}, {ClipboardItemType::text, "hello\nworld"}});
    auto &model = h.start();
    FakeApplicationDirectory applications;
    // The list model wraps the panel model. QAbstractItemModelTester checks its consistency on
    // every change and reports failures through QtTest.
    ClipboardItemListModel list(model, applications, h.clock);
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(list.rowCount(), 2);
    const QHash<int, QByteArray> roles = list.roleNames();
    // Looks a role up by its name in roleNames, so the checks use the names that views bind to.
    const auto value = [&](int row, const QByteArray &role) { return list.data(list.index(row), roles.key(role)); };
    // Row 0 is the newest, the text item. Its title is the first line, while the accessible name
    // joins the lines with a space after a Text: prefix. Row 1 is the image.
    QCOMPARE(value(0, "title").toString(), "hello");
    QCOMPARE(value(0, "type").toString(), "text");
    QCOMPARE(value(1, "title").toString(), QString("Image"));
    QCOMPARE(value(0, "accessibleName").toString(), "Text: hello world");
    QVERIFY(value(1, "accessibleDescription").toString().startsWith("copied "));
    QVERIFY(value(1, "imageUrl").toUrl().isLocalFile());
    QVERIFY(value(0, "thumbnailUrl").toString().isEmpty());

    // With only the image visible the list has one row. A copy made meanwhile shows up as the new
    // top row once the filter returns to all.
    model.setActiveFilter(ClipboardItemFilter::images);
    QCOMPARE(list.rowCount(), 1);
    h.copy({.text = "another"});
    model.setActiveFilter(ClipboardItemFilter::all);
    QCOMPARE(list.rowCount(), 3);
    QCOMPARE(value(0, "previewText").toString(), "another");
}

void TestPanelModel::listModelChangesOnlyTheRowsThatChange_data()
{
    // Columns: search before, search after, id pinned in between (empty for none), and the row
    // signals expected, in order. Going from no search to apple removes banana at row 3 before
    // cherry at row 1: removals run bottom up, so each index still holds when it is sent.
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QStringList>("changes");
    // The list, newest first: i4 "apple juice", i3 "cherry", i2 "apple tart",
    // i1 "banana split", i0 "apple pie".
    QTest::newRow("narrowing takes rows out") << ""
                                              << "apple"
                                              << "" << QStringList{"remove 3-3", "remove 1-1"};
    // Under apple the list is i4, i2, i0. apple t keeps only i2, so row 2 (i0) goes, then row 0
    // (i4).
    QTest::newRow("narrowing further") << "apple"
                                       << "apple t"
                                       << "" << QStringList{"remove 2-2", "remove 0-0"};
    // Back to no search, cherry goes in at 1 and then banana at 3. Insertions run top down, each
    // index being the row's final place.
    QTest::newRow("widening puts rows in") << "apple"
                                           << ""
                                           << "" << QStringList{"insert 1-1", "insert 3-3"};
    // a matches every item but cherry, so only banana split enters, at row 2 between i2 and i0.
    QTest::newRow("short query widens") << "apple"
                                        << "a"
                                        << "" << QStringList{"insert 2-2"};
    // cherry and banana share no item, giving one removal and one insertion, never a reset.
    QTest::newRow("nothing in common") << "cherry"
                                       << "banana"
                                       << "" << QStringList{"remove 0-0", "insert 0-0"};
    // app and apple match the same three items, so no signal at all is expected.
    QTest::newRow("the same list") << "app"
                                   << "apple"
                                   << "" << QStringList{};
    // With no search, pinning i0, the bottom row, moves it to the top in one move; under apple it
    // moves from row 2.
    QTest::newRow("a pin moves one row") << ""
                                         << ""
                                         << "i0" << QStringList{"move 4-4 to 0"};
    QTest::newRow("a pin under a search") << "apple"
                                          << "apple"
                                          << "i0" << QStringList{"move 2-2 to 0"};
}

void TestPanelModel::listModelChangesOnlyTheRowsThatChange()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, pin);
    QFETCH(QStringList, changes);
    Harness h;
    seed(h, {{ClipboardItemType::text, "apple pie"},
             {ClipboardItemType::text, "banana split"},
             {ClipboardItemType::text, "apple tart"},
             {ClipboardItemType::text, "cherry"},
             {ClipboardItemType::text, "apple juice"}});
    auto &model = h.start();
    FakeApplicationDirectory applications;
    ClipboardItemListModel list(model, applications, h.clock);
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The first search is applied before the connections below, so only what the second one causes
    // is recorded.
    model.setSearchText(from);

    QStringList seen;
    connect(&list, &QAbstractItemModel::rowsRemoved, this,
            [&](const QModelIndex &, int first, int last) { seen << QString("remove %1-%2").arg(first).arg(last); });
    connect(&list, &QAbstractItemModel::rowsInserted, this,
            [&](const QModelIndex &, int first, int last) { seen << QString("insert %1-%2").arg(first).arg(last); });
    connect(&list, &QAbstractItemModel::rowsMoved, this,
            [&](const QModelIndex &, int first, int last, const QModelIndex &, int row) {
                seen << QString("move %1-%2 to %3").arg(first).arg(last).arg(row);
            });
    // A reset is recorded too, so a change that falls back to resetting the model fails the
    // comparison.
    connect(&list, &QAbstractItemModel::modelReset, this, [&] { seen << "reset"; });
    // The pin is toggled on the selected item, so the item is selected first. For the pin rows,
    // from and to are equal.
    if (!pin.isEmpty()) {
        model.selectItem(pin);
        model.togglePinForSelectedItem();
    }
    model.setSearchText(to);
    QCOMPARE(seen, changes);
    QStringList rows;
    for (int row = 0; row < list.rowCount(); ++row)
        rows << list.data(list.index(row), ClipboardItemListModel::ItemIdRole).toString();
    QCOMPARE(rows, ids(model.visibleItems()));
}

void TestPanelModel::supersededSearchIsNeverApplied()
{
    Harness h;
    // List loading runs on its own thread here, which lets a query be held while the main thread
    // goes on.
    h.listLoading = ListLoading::onItsOwnThread;
    seed(h, {{ClipboardItemType::text, "alpha one"}, {ClipboardItemType::text, "beta two"}});
    auto &model = h.start();
    // beta two is i1 and alpha one is i0.
    QCOMPARE(ids(model.items()), (QStringList{"i1", "i0"}));
    // The search for "alpha" is held once its query has run, before its result is
    // handed over, until a newer search has been asked for.
    QSemaphore held;
    // Both semaphores start at zero, so each acquire blocks until the other thread releases.
    QSemaphore release;
    // The hook runs on the loading thread after a query ends. For alpha it signals that it is held
    // and then waits for release.
    model.listLoader().setQueryFinishedHook([&](const ListLoader::Query &query) {
        if (query.searchText == "alpha") {
            held.release();
            release.acquire();
        }
    });
    QList<QStringList> applied;
    connect(&model, &ClipboardPanelModel::itemsChanged, this, [&] { applied << ids(model.items()); });
    model.setSearchText("alpha");
    // The main thread waits until the alpha query is held, so the beta search is asked for while
    // alpha is still under way.
    held.acquire();
    model.setSearchText("beta"); // the main thread does not wait for the query under way
    QVERIFY(model.isRefreshing());
    // Releasing lets alpha hand over its superseded result. The loop then waits until refreshing
    // ends, and only beta's list, i1, may ever be applied.
    release.release();
    QTRY_VERIFY(!model.isRefreshing());
    QCOMPARE(applied, (QList<QStringList>{{"i1"}}));
    // Nothing late arrives afterwards either.
    QTest::qWait(50);
    QCOMPARE(applied.size(), 1);
    QCOMPARE(model.selectedItemID(), "i1");
}

void TestPanelModel::ageCleanupRunsFromItsOwnTimer()
{
    Harness h;
    const qint64 now = 1700000000;
    h.clock.current = QDateTime::fromSecsSinceEpoch(now, Qt::UTC);
    // one_day is in the file before start, so the clean-up at start uses a cutoff 86400 seconds
    // back.
    h.settings.setValue("settings.autoCleanupInterval", "one_day");
    for (const auto &[id, created] :
         {std::pair<QString, qint64>{"expired", now - 90000}, {"ageing", now - 86400 + 1800}, {"fresh", now - 100}})
        h.fixture.store().insertItem(textItem(id, id, created)).value();
    auto &model = h.start(); // the clean-up runs at start
    QCOMPARE(ids(model.items()), (QStringList{"fresh", "ageing"}));

    // An hour on, "ageing" is past the cutoff; refreshes of the list (a search, a
    // copy, a pin) leave it in the history all the same.
    h.clock.current = h.clock.current.addSecs(3600);
    model.setSearchText("ageing");
    model.setSearchText({});
    h.copy({.text = "copied meanwhile"});
    QVERIFY(ids(h.items()).contains("ageing"));
    // The list holds fresh, ageing and the new copy, because none of these refreshes ran the age
    // clean-up.
    QCOMPARE(model.items().size(), 3);

    // With nothing else happening, the clean-up's own timer takes it out of the list.
    h.scheduler.advance(ClipboardPanelModel::autoCleanupPeriod);
    QCOMPARE(model.items().size(), 2);
    QVERIFY(!ids(model.items()).contains("ageing"));
    QVERIFY(!ids(h.items()).contains("ageing"));
}

void TestPanelModel::singlePaste_data()
{
    // The type column is an int so the enum can travel through the data table as its number. An
    // invalid text means the item has no text content, which pastes as an empty string.
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("text");
    QTest::addColumn<QString>("writtenText");
    QTest::newRow("link writes plain text only")
        << int(ClipboardItemType::url) << QVariant("https://x.example") << "https://x.example";
    QTest::newRow("text without content") << int(ClipboardItemType::text) << QVariant() << "";
    QTest::newRow("code kept as written") << int(ClipboardItemType::code) << QVariant("  a {\n}\n") << "  a {\n}\n";
}

void TestPanelModel::singlePaste()
{
    QFETCH(int, type);
    QFETCH(QVariant, text);
    QFETCH(QString, writtenText);
    Harness h;
    // There is only one item, so it is selected at start and copySelectedItemToPasteboard pastes
    // it.
    ClipboardItem item = textItem("only", "x", 1700000000);
    item.type = ClipboardItemType(type);
    item.textContent = text.isValid() ? std::optional(text.toString()) : std::nullopt;
    h.fixture.store().insertItem(item).value();
    auto &model = h.start();
    QVERIFY(model.copySelectedItemToPasteboard());
    QCOMPARE(h.pasteboard.writes.size(), 1);
    QCOMPARE(h.pasteboard.writes[0].text, writtenText);
    QVERIFY(h.pasteboard.writes[0].fileURLs.isEmpty());
    // The model records the pasteboard change count of its own write, so the next capture poll can
    // recognise that write and skip it.
    QCOMPARE(model.ignoredPasteboardChangeCount(), h.pasteboard.changeCount());
    // After one poll interval the write has not become a new item, and the recorded count is
    // cleared.
    h.scheduler.advance(ClipboardCapture::pollInterval);
    QCOMPARE(h.items().size(), 1); // our own write is not captured
    QCOMPARE(model.ignoredPasteboardChangeCount(), std::nullopt);
}

void TestPanelModel::imageWhoseFileIsGoneClearsAndFails()
{
    Harness h;
    const QStringList id = seed(h, {{ClipboardItemType::image, {}}});
    auto &model = h.start();
    QVERIFY(model.copySelectedItemToPasteboard());
    // With the image file present, the write carries an image.
    QVERIFY(!h.pasteboard.writes.last().image.isNull());

    // The file is deleted and the pasteboard is given other text, so a failed copy can be seen to
    // clear it.
    QFile::remove(h.fixture.directory() + "/Images/" + id[0] + ".png");
    h.pasteboard.copy({.text = "before"}, false);
    // Copying the image now fails and leaves the pasteboard empty: neither the earlier text nor an
    // image remains.
    QVERIFY(!model.copySelectedItemToPasteboard());
    QCOMPARE(h.pasteboard.content().text, std::nullopt); // cleared
    QVERIFY(h.pasteboard.content().image.isNull());
}

void TestPanelModel::multiPaste_data()
{
    QTest::addColumn<QStringList>("kinds"); // items oldest first: text:..., image, file
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("firstText");
    QTest::addColumn<int>("firstFiles");
    QTest::addColumn<int>("queuedFiles"); // -1: nothing queued
    // Texts are trimmed and joined by newlines newest first, so one with spaces, two after a tab
    // and three before a newline give three, two, one.
    QTest::newRow("three texts, newest first")
        << QStringList{"text: one ", "text:\ttwo", "text:three\n"} << true << "three\ntwo\none" << 0 << -1;
    // The texts go in the first write, and the image is queued as a second batch of one file.
    QTest::newRow("texts then image") << QStringList{"text:a", "image", "text:b"} << true << "b\na" << 0 << 1;
    // With no text, the first write carries three file URLs, the image's and the file item's two,
    // and nothing is queued.
    QTest::newRow("only files and images") << QStringList{"file", "image"} << true << "" << 3 << -1;
    // Texts that are blank after trimming leave nothing to paste: the call fails and the
    // pasteboard is not written.
    QTest::newRow("only blank texts") << QStringList{"text:  ", "text:\n"} << false << "" << 0 << -1;
}

void TestPanelModel::multiPaste()
{
    QFETCH(QStringList, kinds);
    QFETCH(bool, result);
    QFETCH(QString, firstText);
    QFETCH(int, firstFiles);
    QFETCH(int, queuedFiles);
    Harness h;
    QList<std::pair<ClipboardItemType, QString>> items;
    for (const QString &kind : kinds) {
        // text: is five characters long, so mid(5) keeps what follows. Every other kind is an
        // image or a file with no text.
        if (kind.startsWith("text:"))
            items.append({ClipboardItemType::text, kind.mid(5)});
        else
            items.append({kind == "image" ? ClipboardItemType::image : ClipboardItemType::file, {}});
    }
    const QStringList id = seed(h, items);
    RawDatabase db(h.fixture.databasePath());
    // Each file item is given two file URLs, stored as a JSON array whose slashes are escaped.
    db.exec(
        R"(UPDATE clipboard_items SET file_urls = '["file:\/\/\/tmp\/a","file:\/\/\/tmp\/b"]' WHERE type = 'file')");
    auto &model = h.start();
    model.setMultiSelectActive(true);
    for (const QString &i : id)
        model.toggleMultiSelection(i);
    // The count taken beforehand lets the failing row show that the pasteboard was never written.
    const qint64 countBefore = h.pasteboard.changeCount();

    QCOMPARE(model.prepareMultiSelectionPaste(), result);
    if (!result) {
        QCOMPARE(h.pasteboard.changeCount(), countBefore);
        return;
    }
    const auto &first = h.pasteboard.writes.first();
    QCOMPARE(first.text.value_or(QString()), firstText);
    QCOMPARE(first.fileURLs.size(), firstFiles);
    if (firstFiles == 3) // newest first: the image, then the file's two references
        QVERIFY(first.fileURLs[0].path().endsWith(id[1] + ".png"));
    // A queuedFiles of -1 means no batch is queued. Otherwise exactly one is, and writing it puts
    // queuedFiles URLs on the pasteboard.
    QCOMPARE(model.pendingPasteBatches().size(), queuedFiles < 0 ? 0 : 1);
    if (queuedFiles > 0) {
        QVERIFY(model.writeNextPasteBatch());
        QCOMPARE(h.pasteboard.writes.last().fileURLs.size(), queuedFiles);
    }
    // The ignored count matches the last write, and the poll captures neither write, so the store
    // holds only the seeded items.
    QCOMPARE(model.ignoredPasteboardChangeCount(), h.pasteboard.changeCount());
    h.scheduler.advance(ClipboardCapture::pollInterval);
    QCOMPARE(h.items().size(), id.size()); // neither batch is captured
}

void TestPanelModel::pastedItemsAreStampedInPlace()
{
    Harness h;
    const QStringList id = seed(h, {{ClipboardItemType::text, "old"}, {ClipboardItemType::text, "new"}});
    auto &model = h.start();
    // The clock jumps ahead so the paste's stamp can be told apart from the seeded times.
    h.clock.current = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    model.selectItem(id[0]);
    QVERIFY(model.copySelectedItemToPasteboard());
    // Pasting the older item leaves the order as it was, new above old, and sets its lastUsedAt to
    // the clock's 1800000000. The selection stays on it.
    QCOMPARE(ids(model.items()), (QStringList{id[1], id[0]}));
    QCOMPARE(model.items()[1].lastUsedAt, 1800000000);
    QCOMPARE(model.selectedItemID(), id[0]);
}

void TestPanelModel::burstStopsOnceGranted()
{
    Harness h;
    // Access is already granted, so the burst checks once and stops; no further check happens
    // within 550 ms.
    h.permission.granted = true;
    auto &model = h.start();
    const int before = h.permission.checks;
    model.startAccessibilityRefresh();
    h.scheduler.advance(550ms); // before the first poll
    QCOMPARE(h.permission.checks - before, 1);
}

void TestPanelModel::secondRequestReplacesTheBurst()
{
    Harness h;
    auto &model = h.start();
    h.scheduler.advance(1ms);
    model.requestAccessibilityAccess();
    h.scheduler.advance(1000ms);
    // Each request opens the system settings, hence the count of 2. The second request replaces
    // the first burst instead of running beside it.
    model.requestAccessibilityAccess();
    QCOMPARE(h.permission.settingsOpened, 2);
    const int before = h.permission.checks;
    h.scheduler.advance(1000ms); // one burst: 5 checks in this second, and two polls
    QCOMPARE(h.permission.checks - before, 5 + 2);
    // Once access is granted, a check within 250 ms reports it and the change signal fires once.
    QSignalSpy granted(&model, &ClipboardPanelModel::accessibilityAccessGrantedChanged);
    h.permission.granted = true;
    h.scheduler.advance(250ms);
    QVERIFY(model.accessibilityAccessGranted());
    QCOMPARE(granted.count(), 1);
}

void TestPanelModel::burstGivesUpAfter120Checks()
{
    Harness h;
    auto &model = h.start();
    model.setShowingSettings(true);
    // Keep the poll out of the count: this test measures the burst alone.
    h.scheduler.advance(1ms);
    const int before = h.permission.checks;
    model.startAccessibilityRefresh();
    h.scheduler.advance(60s);
    // Over 60 s the burst gives up after 120 checks, and the poll adds one check every 600 ms, 100
    // in all, so 220 checks are expected.
    const int polls = 60000 / 600;
    QCOMPARE(h.permission.checks - before, 120 + polls);
}

void TestPanelModel::onlySettingsOrBriskletStartABurst()
{
    Harness h;
    auto &model = h.start();
    // Counts the checks made within 100 ms of an activation, which stays below one poll interval,
    // so polls do not enter the count.
    const auto checksAfter = [&](const std::optional<QString> &app) {
        const int before = h.permission.checks;
        model.handleApplicationActivated(app);
        h.scheduler.advance(100ms); // less than a poll interval after the last one
        return h.permission.checks - before;
    };
    // Another application's id and an absent id start nothing. The settings application and
    // Brisklet's own id each give one check at once and one from the burst within the 100 ms.
    QCOMPARE(checksAfter(QString("org.mozilla.firefox")), 0);
    QCOMPARE(checksAfter(std::nullopt), 0);
    QCOMPARE(checksAfter(QString("org.gnome.Settings")), 2); // one at once, one from the burst
    QCOMPARE(checksAfter(QString("com.quorvane.brisklet")), 2);

    // The workspace reports activations to the model until it goes.
    const int before = h.permission.checks;
    // An activation reported through the workspace reaches the model, which checks once right
    // away.
    h.workspace.activate(QString("systemsettings"));
    QCOMPARE(h.permission.checks - before, 1);
    // Destroying the model must stop the workspace from being observed.
    h.model.reset();
    QVERIFY(!h.workspace.isObserved());
}

void TestPanelModel::pollNoticesRevokedAccess()
{
    Harness h;
    h.permission.granted = true;
    auto &model = h.start();
    // Access is granted at start. After it is taken away, one poll interval is enough for the
    // model to report it lost.
    QVERIFY(model.accessibilityAccessGranted());
    h.permission.granted = false;
    h.scheduler.advance(ClipboardCapture::pollInterval);
    QVERIFY(!model.accessibilityAccessGranted());
}

// QTEST_GUILESS_MAIN gives a main that creates a QCoreApplication, so the event loop that
// QTRY_VERIFY and qWait rely on runs without a GUI.
QTEST_GUILESS_MAIN(TestPanelModel)
#include "tst_panelmodel.moc"
