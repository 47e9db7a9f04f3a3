// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "ui/nearslotmodel.h"

#include <algorithm>

namespace brisklet {

NearSlotModel::NearSlotModel(QAbstractItemModel &source, int idRole, QObject *parent)
    : QAbstractListModel(parent)
    , m_source(source)
    , m_idRole(idRole)
{
    // Every handler below works on the source's top-level rows only, which is why each one returns
    // when the parent is valid, and each keeps m_rows sorted by source row so that lowerBound can
    // do its binary search.
    connect(&source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &parent, int first, int last) {
                if (parent.isValid())
                    return;
                // This runs before the removal, while our persistent indices still hold their old
                // rows. Our rows from `from` up to `to` are the ones pointing into first..last.
                // Example: ours at source rows 2, 5 and 9, with source rows 4..6 going, gives from
                // = 1 and to = 2, so only our row 1 goes.
                const int from = lowerBound(first);
                const int to = lowerBound(last + 1);
                if (from == to)
                    return;
                beginRemoveRows({}, from, to - 1);
                m_rows.remove(from, to - from);
                endRemoveRows();
            });
    connect(&source, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent, int first, int last) {
        if (parent.isValid())
            return;
        // The new rows are one run of the source, so those near are one run of ours.
        QList<QPersistentModelIndex> coming;
        // The source already holds the new rows here, so isNear can read their ids.
        for (int row = first; row <= last; ++row) {
            if (isNear(row))
                coming.append(QPersistentModelIndex(m_source.index(row, 0)));
        }
        if (coming.isEmpty())
            return;
        // Our rows after the run have moved on already; the ones before it have not.
        int at = 0;
        // This stops at our first row whose source row is at or after `first`. Rows past the run
        // already carry source rows beyond `last`, so they are never counted.
        while (at < m_rows.size() && m_rows[at].row() < first)
            ++at;
        beginInsertRows({}, at, at + int(coming.size()) - 1);
        for (qsizetype k = 0; k < coming.size(); ++k)
            m_rows.insert(at + k, coming[k]);
        endInsertRows();
    });
    connect(&source, &QAbstractItemModel::rowsAboutToBeMoved, this,
            [this](const QModelIndex &parent, int first, int last) {
                // Clearing first means a move of child rows, or of rows none of ours point at,
                // leaves rowsMoved nothing to do.
                m_movingFirst = m_movingLast = -1;
                if (parent.isValid())
                    return;
                // Only the range that is leaving is looked at now. Where it lands is read
                // afterwards from the persistent indices.
                const int from = lowerBound(first);
                const int to = lowerBound(last + 1);
                if (from < to) {
                    m_movingFirst = from;
                    m_movingLast = to - 1;
                }
            });
    connect(&source, &QAbstractItemModel::rowsMoved, this, [this] {
        if (m_movingFirst < 0)
            return;
        // The pending block is taken and cleared, so a second rowsMoved without its about-to
        // signal does nothing.
        const int first = std::exchange(m_movingFirst, -1);
        const int last = std::exchange(m_movingLast, -1);
        // Where the block belongs among our other rows, now that the source has moved it.
        const int blockRow = m_rows[first].row();
        // Example: ours point at source rows 1, 3, 7 and 8, and block 2..3 (rows 7 and 8) moves to
        // the top. The others become 3 and 5 and blockRow is 0, so before = 0.
        int before = 0; // our other rows that come before it
        for (int i = 0; i < int(m_rows.size()); ++i) {
            if ((i < first || i > last) && m_rows[i].row() < blockRow)
                ++before;
        }
        if (before == first)
            return; // still in order among ours
        // beginMoveRows takes the destination as a row of the list before the move, so moving down
        // adds the block's size. Example: first = 0, last = 1 and before = 2 give destination 4.
        // The list itself is cut first, so the insert below uses `before`.
        const int destination = before < first ? before : before + (last - first + 1);
        beginMoveRows({}, first, last, {}, destination);
        const QList<QPersistentModelIndex> block = m_rows.mid(first, last - first + 1);
        m_rows.remove(first, last - first + 1);
        for (qsizetype k = 0; k < block.size(); ++k)
            m_rows.insert(before + k, block[k]);
        endMoveRows();
    });
    connect(&source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
                if (topLeft.parent().isValid())
                    return;
                // Source rows in the changed span that we hold no row for simply fall out. Our
                // rows from..to-1 are exactly those inside it.
                const int from = lowerBound(topLeft.row());
                const int to = lowerBound(bottomRight.row() + 1);
                if (from < to)
                    emit dataChanged(index(from), index(to - 1), roles);
            });
    const auto beginReset = [this] {
        // m_rows is emptied inside the reset because its persistent indices may stop meaning
        // anything while the source changes. m_resetting keeps setNear from emitting row signals
        // in between.
        beginResetModel();
        m_resetting = true;
        m_rows.clear();
    };
    const auto endReset = [this] {
        m_resetting = false;
        // The rows are chosen once the source has settled, with whatever near set was given during
        // the reset.
        rebuild();
        endResetModel();
    };
    connect(&source, &QAbstractItemModel::modelAboutToBeReset, this, beginReset);
    connect(&source, &QAbstractItemModel::modelReset, this, endReset);
    // The list model moves rows one by one; a change of layout is taken as a new list.
    connect(&source, &QAbstractItemModel::layoutAboutToBeChanged, this, beginReset);
    connect(&source, &QAbstractItemModel::layoutChanged, this, endReset);
}

void NearSlotModel::setNear(const QSet<QString> &ids)
{
    // The same set changes nothing and emits nothing.
    if (ids == m_near)
        return;
    m_near = ids;
    if (m_resetting)
        return; // the rows are chosen again once the source's new rows are there
    // Both lists follow the source's order: a walk from the end takes out the rows that
    // are no longer near, one from the start brings in those that came near.
    for (int end = int(m_rows.size()); end > 0;) {
        if (isNear(m_rows[end - 1].row())) {
            --end;
            continue;
        }
        int begin = end - 1;
        while (begin > 0 && !isNear(m_rows[begin - 1].row()))
            --begin;
        beginRemoveRows({}, begin, end - 1);
        m_rows.remove(begin, end - begin);
        endRemoveRows();
        end = begin;
    }
    // The source and ours are then walked together. `at` is the row of ours that the current
    // source row must match to count as already present.
    int at = 0;
    const int sourceRows = m_source.rowCount();
    for (int row = 0; row < sourceRows;) {
        if (at < m_rows.size() && m_rows[at].row() == row) {
            ++at;
            ++row;
            continue;
        }
        if (!isNear(row)) {
            ++row;
            continue;
        }
        QList<QPersistentModelIndex> coming;
        // This gathers one run of consecutive near source rows that we do not hold yet, and it
        // becomes one insertion at `at`.
        while (row < sourceRows && isNear(row) && !(at < m_rows.size() && m_rows[at].row() == row))
            coming.append(QPersistentModelIndex(m_source.index(row++, 0)));
        beginInsertRows({}, at, at + int(coming.size()) - 1);
        for (qsizetype k = 0; k < coming.size(); ++k)
            m_rows.insert(at + k, coming[k]);
        endInsertRows();
        // The inserted rows match source rows already passed, so the walk goes on after them.
        at += int(coming.size());
    }
}

int NearSlotModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant NearSlotModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QPersistentModelIndex &row = m_rows[index.row()];
    // A persistent index whose source row is gone is invalid and gives an empty QVariant.
    return row.isValid() ? m_source.data(row, role) : QVariant();
}

QHash<int, QByteArray> NearSlotModel::roleNames() const
{
    // Delegates see the source's role names, since data passes each role straight through to the
    // source.
    return m_source.roleNames();
}

bool NearSlotModel::isNear(int sourceRow) const
{
    // The id is read from column 0 of the source row through `m_idRole`, as a string.
    return m_near.contains(m_source.index(sourceRow, 0).data(m_idRole).toString());
}

int NearSlotModel::lowerBound(int sourceRow) const
{
    // This is valid only because m_rows stays sorted by source row. The result is m_rows.size()
    // when every row lies before `sourceRow`.
    const auto at = std::lower_bound(m_rows.begin(), m_rows.end(), sourceRow,
                                     [](const QPersistentModelIndex &row, int value) { return row.row() < value; });
    return int(at - m_rows.begin());
}

void NearSlotModel::rebuild()
{
    m_rows.clear();
    // Every near row of the source is taken, in its order, with no signals; the callers wrap this
    // in a reset.
    for (int row = 0; row < m_source.rowCount(); ++row) {
        if (isNear(row))
            m_rows.append(QPersistentModelIndex(m_source.index(row, 0)));
    }
}

} // namespace brisklet
