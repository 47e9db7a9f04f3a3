// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// The indexed listing and search must return exactly what the plain queries return,
// in order, on databases full of awkward data; here while a refill of the search index
// is half done (tst_searchrefill: after it).
#include "searchdifferential.h"

using namespace brisklet;
using namespace brisklet::test;
using namespace brisklet::test::searchdifferential;

class TestSearchDifferential : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { buildHistory(m_fixture, m_queries); }
    void recentListMatchesPlainScan();
    void searchMatchesReference_data() { addTunings(); }
    void searchMatchesReference() { compareSearches(m_fixture.store(), m_queries, m_references); }

private:
    StoreFixture m_fixture;
    QStringList m_queries;
    QHash<QString, Reference> m_references;
};

void TestSearchDifferential::recentListMatchesPlainScan()
{
    auto &store = m_fixture.store();
    // The full list by a plain scan of the table, sorted in full.
    const auto full = referenceList(store, QString());
    RawDatabase db(m_fixture.databasePath());
    const QVariant live = db.scalar("SELECT count(*) FROM clipboard_items NOT INDEXED WHERE is_deleted = 0");
    QCOMPARE(full.items.size(), live.toInt());
    for (const int limit : {1, 7, 100, 5000})
        compareUpToTies(store.recentItems(limit).value(), full, limit, QString("recent %1").arg(limit));
}

QTEST_GUILESS_MAIN(TestSearchDifferential)
#include "tst_searchdifferential.moc"
