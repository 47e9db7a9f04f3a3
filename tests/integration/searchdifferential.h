// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// What the differential tests of the indexed listing and search share: a database full of
// awkward data, the queries to ask of it and the plain scan their answers must match.
// They are two programs (before the index's refill and after it) that CTest runs side
// by side: as one, they took minutes under AddressSanitizer on a busy machine.
#pragma once

#include "storetestsupport.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <tuple>

namespace brisklet::test::searchdifferential {

using SortKey = std::tuple<bool, qint64, qint64>;

inline SortKey sortKey(const ClipboardItem &item)
{
    return {item.isPinned, item.isPinned ? item.pinnedAt.value_or(item.createdAt) : item.createdAt, item.createdAt};
}

// The matching rows from a plain scan, put in list order here rather than by the
// store's own ORDER BY, so that a wrong order in the store's SQL cannot pass; and where
// each row is in that order.
struct Reference {
    QList<ClipboardItem> items;
    QHash<QString, qsizetype> indexOf;
};

inline Reference referenceList(ClipboardStore &store, const QString &query)
{
    Reference reference;
    reference.items = store.referenceSearchItems(query, -1).value();
    std::stable_sort(reference.items.begin(), reference.items.end(),
                     [](const ClipboardItem &a, const ClipboardItem &b) { return sortKey(a) > sortKey(b); });
    reference.indexOf.reserve(reference.items.size());
    for (qsizetype i = 0; i < reference.items.size(); ++i)
        reference.indexOf.insert(reference.items[i].id, i);
    return reference;
}

// Rows equal in every sort key may come in any order, so `actual` must be a prefix of
// `full` (the complete reference list) up to the order of such ties.
inline void compareUpToTies(const QList<ClipboardItem> &actual, const Reference &full, int limit, const QString &what)
{
    const qsizetype expected = std::min<qsizetype>(limit, full.items.size());
    QVERIFY2(actual.size() == expected,
             qPrintable(QString("%1: %2 items, expected %3").arg(what).arg(actual.size()).arg(expected)));
    QSet<QString> seen;
    for (qsizetype i = 0; i < actual.size(); ++i) {
        QVERIFY2(sortKey(actual[i]) == sortKey(full.items[i]), qPrintable(what + QString(" at %1").arg(i)));
        const auto found = full.indexOf.constFind(actual[i].id);
        QVERIFY2(found != full.indexOf.constEnd(), qPrintable(what + ": unexpected " + actual[i].id));
        QVERIFY2(!seen.contains(actual[i].id), qPrintable(what + ": repeated " + actual[i].id));
        seen.insert(actual[i].id);
        QCOMPARE(actual[i], full.items[*found]);
    }
}

inline const QStringList fragments{"abc", "ABC",   "Straße", "café", "CAFÉ", "über",  "日本語",  "100%",       "a_b",
                                   "x",   "q",     "the",    "The",  "func", "git@",  "http://", "\"quoted\"", "  ",
                                   "\t",  "naïve", "Ωmega",  "zz",   "tail", "error", "ERROR"};

inline QString randomText(QRandomGenerator &random)
{
    QString text;
    const int parts = random.bounded(1, 8);
    for (int i = 0; i < parts; ++i) {
        if (random.bounded(3) == 0) {
            for (int c = random.bounded(1, 6); c > 0; --c)
                text += QChar(u"aAbBcCxyz_%é "[random.bounded(13)]);
        } else {
            text += fragments[random.bounded(fragments.size())];
        }
        text += random.bounded(4) ? " " : "";
    }
    return text;
}

// The search index's own check of its entries against the rows: the statement fails on
// a difference.
inline const QString checkIndex = "INSERT INTO clipboard_search (clipboard_search, rank) VALUES ('integrity-check', 1)";

// Opens `fixture`'s store on thousands of rows of awkward data, changed through the store and
// behind its back, and leaves a refill of the search index half done; `queries` gets
// what to ask of it.
inline void buildHistory(StoreFixture &fixture, QStringList &queries)
{
    QRandomGenerator random(20261212);
    auto &store = fixture.open();
    RawDatabase db(fixture.databasePath());
    db.exec("BEGIN");
    for (int i = 0; i < 3000; ++i) {
        const bool pinned = random.bounded(12) == 0;
        const QVariant text = random.bounded(10) ? QVariant(randomText(random)) : QVariant();
        const QVariant imageText = random.bounded(6) == 0 ? QVariant(randomText(random)) : QVariant();
        const QVariant app =
            random.bounded(3) ? QVariant(QString("org.app%1.Editor_x").arg(random.bounded(5))) : QVariant();
        // A narrow time range makes many ties.
        const qint64 created = random.bounded(600);
        const QVariant pinnedAt = pinned && random.bounded(3) ? QVariant(qint64(random.bounded(700))) : QVariant();
        db.rows("INSERT INTO clipboard_items (id, created_at, type, text_content, image_text, source_app, "
                "content_hash, is_pinned, pinned_at, is_deleted) VALUES (?, ?, 'text', ?, ?, ?, ?, ?, ?, ?)",
                {QString("r%1").arg(i), created, text, imageText, app, QString("h%1").arg(i), int(pinned), pinnedAt,
                 int(random.bounded(8) == 0)});
        if (i % 7 == 0 && text.isValid()) {
            const QString t = text.toString();
            const int from = random.bounded(t.size());
            queries << t.mid(from, random.bounded(1, 9));
        }
        // Long literals: the index is asked for a dozen trigrams spread over them.
        if (i % 61 == 0 && text.isValid() && text.toString().size() > 30) {
            const QString t = text.toString();
            const int from = random.bounded(t.size() - 30);
            queries << t.mid(from, random.bounded(15, 31));
        }
    }
    db.exec("COMMIT");
    // Writes through the store after the fact must keep the search index in step.
    for (int i = 0; i < 3000; i += 97) {
        const QString id = QString("r%1").arg(i);
        store
            .updateItemImageText(id, randomText(random), ClipboardImageTextStatus::completed,
                                 QDateTime::currentDateTimeUtc(), 1)
            .value();
        store.setItemPinned(id, i % 2, QDateTime::fromSecsSinceEpoch(random.bounded(700))).value();
    }
    // Clearing most rows bypasses the index and makes it again in steps; removing a few
    // afterwards goes row by row through entries that the new index must hold exactly.
    ClipboardStore::SearchTuning bulk;
    bulk.rowByRowLimit = 100;
    store.setSearchTuning(bulk);
    store.clearItems(true).value();
    QVERIFY(store.searchRefillPending());
    while (store.refillSearchIndex(700).value()) {
    }
    db.exec(checkIndex);
    store.setSearchTuning({});
    for (int i = 0; i < 400; ++i)
        store.insertItem(textItem(QString("n%1").arg(i), randomText(random), random.bounded(500, 900))).value();
    store.deleteUnpinnedItems(40).value();
    QVERIFY(!store.searchRefillPending());
    db.exec(checkIndex);

    // The first comparisons run while a refill is half done: a clean-up of many rows,
    // then rows changed below and above its cursor, added, and taken out row by row.
    store.setSearchTuning(bulk);
    store.deleteUnpinnedItems(200).value();
    store.setSearchTuning({});
    QVERIFY(store.refillSearchIndex(600).value());
    QStringList byRow;
    for (const QVariant &id : db.column("SELECT id FROM clipboard_items ORDER BY rowid"))
        byRow << id.toString();
    for (const QString &id : {byRow[5], byRow[590], byRow[610], byRow[byRow.size() - 3]}) {
        store
            .updateItemImageText(id, randomText(random), ClipboardImageTextStatus::completed,
                                 QDateTime::currentDateTimeUtc(), 2)
            .value();
    }
    for (int i = 0; i < 30; ++i)
        store.insertItem(textItem(QString("m%1").arg(i), randomText(random), random.bounded(500, 900))).value();
    store.deleteUnpinnedItems(215).value();
    QVERIFY(store.searchRefillPending());

    queries << fragments << "É"
            << "é"
            << "%"
            << "_"
            << "a%c"
            << "%%%"
            << "ab_"
            << "org.app3"
            << "editor_x"
            << "\""
            << "\"quo"
            << "no such text"
            << " the "
            << "日本"
            << "STRASSE"
            << "a"
            << "E"
            << "1"
            << "tail error"
            << "ç"
            << "ß";
}

// The tunings that send a search down each of its paths.
inline void addTunings()
{
    QTest::addColumn<int>("headInstructions");
    QTest::addColumn<int>("candidateLimit");
    QTest::addColumn<int>("scanInstructions");
    const ClipboardStore::SearchTuning defaults;
    QTest::newRow("default paths") << defaults.headInstructions << defaults.indexedCandidateLimit
                                   << defaults.orderedScanInstructions;
    QTest::newRow("trigram index") << 1 << defaults.indexedCandidateLimit << defaults.orderedScanInstructions;
    QTest::newRow("ordered read") << 1 << 1 << 100000000;
    QTest::newRow("ordered read gives up") << 1 << 1 << 1000;
}

// Every query's indexed search, under the tuning of the current row of addTunings(),
// against its reference. `references` keeps each query's reference list while the rows
// stay the same: a plain scan of every row under AddressSanitizer is most of the work,
// and its answer does not depend on the tuning.
inline void compareSearches(ClipboardStore &store, const QStringList &queries, QHash<QString, Reference> &references)
{
    QFETCH(int, headInstructions);
    QFETCH(int, candidateLimit);
    QFETCH(int, scanInstructions);
    store.setSearchTuning({headInstructions, candidateLimit, scanInstructions});
    QVERIFY(queries.size() > 400);
    for (const QString &query : queries) {
        auto cached = references.constFind(query);
        if (cached == references.constEnd())
            cached = references.insert(query, referenceList(store, query));
        const Reference &full = *cached;
        for (const int limit : {100, 3}) {
            compareUpToTies(store.searchItems(query, limit).value(), full, limit,
                            QString("'%1' limit %2").arg(query).arg(limit));
            if (QTest::currentTestFailed())
                return;
        }
    }
}

} // namespace brisklet::test::searchdifferential
