// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QMimeDatabase>

#include "store/clipboarditem.h"

namespace brisklet {

class ApplicationDirectory;
class ClipboardPanelModel;
class Clock;

// The panel model's visible items for QML: one row per item, the presentation text
// computed here so that QML only lays things out.
class ClipboardItemListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        ItemIdRole = Qt::UserRole + 1,
        TypeRole,
        TitleRole,
        PreviewTextRole,
        SubtitleRole,
        MetadataLineRole,
        TimestampLineRole,
        ThumbnailUrlRole,
        ImageUrlRole,
        IsPinnedRole,
        PreviewPanelTextRole,
        PreviewPanelMetadataRole,
        ImageWidthRole,
        ImageHeightRole,
        FileUrlRole,
        IsDirectoryRole,
        FileIconNameRole,
        LinkHostRole,
        AccessibleNameRole,
        AccessibleDescriptionRole,
    };

    ClipboardItemListModel(ClipboardPanelModel &model, const ApplicationDirectory &applications, const Clock &clock,
                           QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // Every role of the visible item with this id, by role name; empty when not shown.
    Q_INVOKABLE QVariantMap row(const QString &id) const;

signals:
    // The panel model's list changed and the rows are about to follow it (the strip
    // lays its slots out for the new list first).
    void rowsAboutToFollow();

private:
    // Brings the rows to the visible items by the fewest row changes: the rows that
    // left are removed, those that stay and changed places are moved (all but the
    // longest run that kept its order), the new ones inserted, and those whose item
    // changed report it. Tiles of rows that stay are kept, with their pictures.
    void reload();
    QString fileIconName(const ClipboardItem &item) const;

    ClipboardPanelModel &m_model;
    const ApplicationDirectory &m_applications;
    const Clock &m_clock;
    QList<ClipboardItem> m_items;
    QMimeDatabase m_mimeTypes;
};

} // namespace brisklet
