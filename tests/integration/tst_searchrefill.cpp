// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// The refill of the search index that tst_searchdifferential leaves half done: the new
// index replaces the old one, and the indexed search then returns exactly what the plain
// queries return.
#include "searchdifferential.h"

using namespace brisklet;
using namespace brisklet::test;
using namespace brisklet::test::searchdifferential;

class TestSearchRefill : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { buildHistory(m_fixture, m_queries); }
    void refillReplacesTheIndex();
    void searchMatchesReferenceAfterRefill_data() { addTunings(); }
    void searchMatchesReferenceAfterRefill() { compareSearches(m_fixture.store(), m_queries, m_references); }

private:
    StoreFixture m_fixture;
    QStringList m_queries;
    QHash<QString, Reference> m_references; // made after the refill's deletions
};

void TestSearchRefill::refillReplacesTheIndex()
{
    auto &store = m_fixture.store();
    QVERIFY(store.searchRefillPending());
    while (store.refillSearchIndex(500).value()) {
    }
    QVERIFY(!store.searchRefillPending());
    RawDatabase db(m_fixture.databasePath());
    // The new index holds exactly the rows as they are, under the old name, and keeps
    // in step row by row again.
    db.exec(checkIndex);
    QCOMPARE(
        db.column("SELECT name FROM sqlite_schema WHERE name LIKE 'clipboard_search%' AND type != 'trigger' "
                  "ORDER BY name"),
        (QVariantList{"clipboard_search", "clipboard_search_config", "clipboard_search_data", "clipboard_search_idx"}));
    store.deleteUnpinnedItems(230).value();
    db.exec(checkIndex);
}

QTEST_GUILESS_MAIN(TestSearchRefill)
#include "tst_searchrefill.moc"
