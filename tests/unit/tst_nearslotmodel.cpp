// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "ui/nearslotmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace brisklet;

namespace {

// The rows a list of ids shows, as ids in order.
QStringList shown(const QAbstractItemModel &model)
{
    // The ids are read from column 0 under DisplayRole, the only role IdList answers.
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids << model.index(row, 0).data(Qt::DisplayRole).toString();
    return ids;
}

// What the near rows must be: the source's rows that are near, in its order.
QStringList expected(const QStringList &source, const QSet<QString> &near)
{
    // Filtering the source in its own order is the invariant NearSlotModel must keep after every
    // change.
    QStringList ids;
    for (const QString &id : source) {
        if (near.contains(id))
            ids << id;
    }
    return ids;
}

// A list of ids whose new rows come with their ids, as the strip's list brings them.
class IdList final : public QAbstractListModel {
public:
    explicit IdList(QStringList ids) : m_ids(std::move(ids)) {}
    QStringList ids() const { return m_ids; }
    // A flat list: only the invisible root has rows.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_ids.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DisplayRole && index.isValid() ? QVariant(m_ids[index.row()]) : QVariant();
    }
    void insert(int row, const QStringList &ids)
    {
        // The last row is row + size − 1; for example, insert(1, {"x","q","y"}) announces rows 1
        // to 3.
        beginInsertRows({}, row, row + int(ids.size()) - 1);
        for (qsizetype k = 0; k < ids.size(); ++k)
            m_ids.insert(row + k, ids[k]);
        endInsertRows();
    }
    void remove(int row, int count)
    {
        beginRemoveRows({}, row, row + count - 1);
        m_ids.remove(row, count);
        endRemoveRows();
    }
    // One row to before `to` (counted before the move).
    void move(int from, int to)
    {
        // beginMoveRows returns false for a move that would change nothing or is invalid, and
        // QVERIFY then fails the test.
        QVERIFY(beginMoveRows({}, from, from, {}, to));
        // beginMoveRows counts the destination before removal, while QList::move takes the final
        // index. So move(1, 6) on six rows becomes m_ids.move(1, 5), placing "b" last.
        m_ids.move(from, to > from ? to - 1 : to);
        endMoveRows();
    }
    void rename(int row, const QString &id)
    {
        m_ids[row] = id;
        emit dataChanged(index(row), index(row));
    }
    void reset(const QStringList &ids)
    {
        beginResetModel();
        m_ids = ids;
        endResetModel();
    }

private:
    QStringList m_ids;
};

using Step = std::function<void(IdList &)>;

} // namespace

class TestNearSlotModel : public QObject {
    Q_OBJECT

private slots:
    void followsTheListRowByRow_data();
    void followsTheListRowByRow();
    void nearSetChangesBringAndTakeRows();
    void nearSetGivenWhileTheListResets();
};

// bKept is true when the change arrives row by row, so the proxy should update in place rather
// than reset.
void TestNearSlotModel::followsTheListRowByRow_data()
{
    QTest::addColumn<QStringList>("start");
    QTest::addColumn<QStringList>("near");
    QTest::addColumn<Step>("change");
    QTest::addColumn<bool>("bKept"); // the row of "b" stays the same row (its slot is not made again)

    const QStringList abcdef{"a", "b", "c", "d", "e", "f"};
    // Rows 4 and 5 ("e" and "f") are far, so the near rows "b" and "d" stay as they are.
    QTest::newRow("removed far rows") << abcdef << QStringList{"b", "d"} << Step([](IdList &m) { m.remove(4, 2); })
                                      << true;
    // This removes "c", "d" and "e", taking near rows "c" and "d" while "b" remains.
    QTest::newRow("removed near and far rows")
        << abcdef << QStringList{"b", "c", "d"} << Step([](IdList &m) { m.remove(2, 3); }) << true;
    // The list becomes a x q y b c…; far "q" stays hidden, so the near rows read x, y, b.
    QTest::newRow("inserted near rows") << abcdef << QStringList{"b", "x", "y"} << Step([](IdList &m) {
        m.insert(1, {"x", "q", "y"});
    }) << true;
    // "b" moves to the end, so the near rows read a, e, b.
    QTest::newRow("near row moved forward")
        << abcdef << QStringList{"a", "b", "e"} << Step([](IdList &m) { m.move(1, 6); }) << true;
    // "e" moves to the front, so the near rows read e, a, b.
    QTest::newRow("near row moved back") << abcdef << QStringList{"a", "b", "e"}
                                         << Step([](IdList &m) { m.move(4, 0); }) << true;
    // The list becomes a f b c d e; far "f" is not shown, so the near rows keep their order.
    QTest::newRow("far row moved between near ones")
        << abcdef << QStringList{"a", "b", "e"} << Step([](IdList &m) { m.move(5, 1); }) << true;
    // Row 0 changes from "a" to the near id "z" in place, so the near rows read z, b.
    QTest::newRow("changed near row") << abcdef << QStringList{"a", "b", "z"}
                                      << Step([](IdList &m) { m.rename(0, "z"); }) << true;
    // A reset gives the proxy nothing to follow row by row, so exactly one modelReset is expected.
    QTest::newRow("reset") << abcdef << QStringList{"b", "d"} << Step([](IdList &m) {
        m.reset({"d", "q", "b"});
    }) << false;
}

void TestNearSlotModel::followsTheListRowByRow()
{
    QFETCH(QStringList, start);
    QFETCH(QStringList, near);
    QFETCH(Step, change);
    QFETCH(bool, bKept);

    IdList source(start);
    NearSlotModel model(source, Qt::DisplayRole);
    // The tester checks the proxy's consistency on every signal it emits and reports through
    // QtTest.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QSet<QString> nearIds(near.begin(), near.end());
    model.setNear(nearIds);
    QCOMPARE(shown(model), expected(start, nearIds));

    // The persistent index is taken before the change. It stays valid on "b" only if the proxy
    // moves, inserts and removes rows rather than rebuilding them.
    const QPersistentModelIndex b = model.index(int(shown(model).indexOf("b")), 0);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    change(source);
    // The rows that stayed keep their order, new near rows come in at their places.
    QCOMPARE(shown(model), expected(source.ids(), nearIds));
    QCOMPARE(resets.count(), bKept ? 0 : 1);
    if (bKept)
        QVERIFY(b.isValid() && b.data().toString() == "b");
}

void TestNearSlotModel::nearSetChangesBringAndTakeRows()
{
    IdList source({"a", "b", "c", "d", "e", "f", "g"});
    NearSlotModel model(source, Qt::DisplayRole);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QList<QStringList> sets{{"a", "b", "c"}, {"b", "c", "d", "e"}, {"a", "g"}, {"a", "c", "e", "g"}, {}, {"f"}};
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    for (const QStringList &set : sets) {
        const QSet<QString> near(set.begin(), set.end());
        // When the current first row stays near, its persistent index must survive setNear and
        // still point at a row with the same id.
        const QPersistentModelIndex firstKept =
            model.rowCount() > 0 && near.contains(model.index(0, 0).data().toString()) ? model.index(0, 0)
                                                                                       : QModelIndex();
        model.setNear(near);
        QCOMPARE(shown(model), expected(source.ids(), near));
        if (firstKept.isValid())
            QVERIFY(firstKept.data().toString() == model.index(firstKept.row(), 0).data().toString());
    }
    // Switching sets emits only row insertions and removals, never a reset.
    QCOMPARE(resets.count(), 0);
    QVERIFY(inserted.count() > 0 && removed.count() > 0);
    // Asking for the same set again changes nothing.
    inserted.clear();
    removed.clear();
    // {"f"} is the set already in force after the loop.
    model.setNear({"f"});
    QCOMPARE(inserted.count() + removed.count(), 0);
}

// The strip chooses the near items as the list is about to reset: the rows come with the
// new list, not row by row into a model that is resetting.
void TestNearSlotModel::nearSetGivenWhileTheListResets()
{
    IdList source({"a", "b", "c"});
    NearSlotModel model(source, Qt::DisplayRole);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setNear({"a"});
    // The new set arrives while the source is about to reset. The proxy must apply it with the
    // reset instead of emitting inserts and removals into a model that is resetting.
    connect(&source, &QAbstractItemModel::modelAboutToBeReset, &model, [&model] { model.setNear({"q", "c"}); });
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    source.reset({"c", "d", "q"});
    QCOMPARE(inserted.count() + removed.count(), 0);
    // The near rows appear in the new list's order (c, d, q), so "c" comes before "q".
    QCOMPARE(shown(model), (QStringList{"c", "q"}));
}

QTEST_GUILESS_MAIN(TestNearSlotModel)
#include "tst_nearslotmodel.moc"
