// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "clipboarditemlistmodel.h"

#include "model/clipboardpanelmodel.h"
#include "model/presentationtext.h"

namespace brisklet {

ClipboardItemListModel::ClipboardItemListModel(ClipboardPanelModel &model, const ApplicationDirectory &applications,
                                               const Clock &clock, QObject *parent)
    : QAbstractListModel(parent)
    , m_model(model)
    , m_applications(applications)
    , m_clock(clock)
{
    m_items = m_model.visibleItems();
    connect(&m_model, &ClipboardPanelModel::itemsChanged, this, &ClipboardItemListModel::reload);
    connect(&m_model, &ClipboardPanelModel::activeFilterChanged, this, &ClipboardItemListModel::reload);
}

void ClipboardItemListModel::reload()
{
    // At most 100 rows: a reset is simpler than diffing and just as cheap.
    beginResetModel();
    m_items = m_model.visibleItems();
    endResetModel();
}

int ClipboardItemListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ClipboardItemListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ClipboardItem &item = m_items[index.row()];
    const auto optional = [](const std::optional<QString> &text) { return text ? QVariant(*text) : QVariant(); };
    const auto url = [](const std::optional<QUrl> &location) { return location ? QVariant(*location) : QVariant(); };
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole: return presentation::title(item);
    case ItemIdRole: return item.id;
    case TypeRole: return rawValue(item.type);
    case PreviewTextRole: return presentation::previewText(item);
    case SubtitleRole: return presentation::subtitle(item, m_applications);
    case MetadataLineRole: return optional(presentation::metadataLine(item));
    case TimestampLineRole: return optional(presentation::timestampLine(item, m_clock.now()));
    case ThumbnailUrlRole: return url(m_model.thumbnailFileURL(item));
    case ImageUrlRole: return url(m_model.imageFileURL(item));
    case IsPinnedRole: return item.isPinned;
    case PreviewPanelTextRole: return presentation::previewPanelText(item, m_clock.now());
    case PreviewPanelMetadataRole: return presentation::previewPanelMetadata(item, m_applications, m_clock.now());
    default: return {};
    }
}

QHash<int, QByteArray> ClipboardItemListModel::roleNames() const
{
    return {{ItemIdRole, "itemId"},
            {TypeRole, "type"},
            {TitleRole, "title"},
            {PreviewTextRole, "previewText"},
            {SubtitleRole, "subtitle"},
            {MetadataLineRole, "metadataLine"},
            {TimestampLineRole, "timestampLine"},
            {ThumbnailUrlRole, "thumbnailUrl"},
            {ImageUrlRole, "imageUrl"},
            {IsPinnedRole, "isPinned"},
            {PreviewPanelTextRole, "previewPanelText"},
            {PreviewPanelMetadataRole, "previewPanelMetadata"}};
}

} // namespace brisklet
