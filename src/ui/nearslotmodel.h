// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QPersistentModelIndex>
#include <QSet>

namespace brisklet {

// The rows of the strip's item list whose slots are near the visible part of the strip,
// in the list's order: the strip makes slots for these only, so a new list of a hundred
// items costs the main thread the dozen tiles that show, not a hundred slots. It follows
// the list row by row (a row that moves is moved, not made again) and the set of ids
// it is told are near.
class NearSlotModel final : public QAbstractListModel {
    Q_OBJECT

public:
    // `idRole` is the source's role holding each row's item id.
    NearSlotModel(QAbstractItemModel &source, int idRole, QObject *parent = nullptr);

    // The items to keep rows for; rows come and go to match at once.
    void setNear(const QSet<QString> &ids);
    const QSet<QString> &near() const { return m_near; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    bool isNear(int sourceRow) const;
    // The first of our rows whose source row is at or after `sourceRow`.
    int lowerBound(int sourceRow) const;
    void rebuild();

    QAbstractItemModel &m_source;
    const int m_idRole;
    QSet<QString> m_near;
    // Our rows, by their place in the source, in its order.
    QList<QPersistentModelIndex> m_rows;
    // The block of our rows a source move is taking, between its two signals.
    int m_movingFirst = -1;
    int m_movingLast = -1;
    bool m_resetting = false;
};

} // namespace brisklet
