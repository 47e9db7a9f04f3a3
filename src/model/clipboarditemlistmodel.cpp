// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "clipboarditemlistmodel.h"

#include "model/clipboardpanelmodel.h"
#include "model/presentationtext.h"

#include <QMimeType>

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

// The icon theme's name for the first file's type, judged by its name only: the tile
// must not wait on the disk (a file on a sleeping network share).
QString ClipboardItemListModel::fileIconName(const ClipboardItem &item) const
{
    if (item.type != ClipboardItemType::file || item.fileURLs.isEmpty())
        return {};
    const QList<QMimeType> types = m_mimeTypes.mimeTypesForFileName(item.fileURLs.first().fileName());
    return types.isEmpty() ? QStringLiteral("text-x-generic") : types.first().iconName();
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
    // Locations go to QML as text, "" when absent.
    const auto url = [](const std::optional<QUrl> &location) { return location ? location->toString() : QString(); };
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
    case ImageWidthRole: return item.width ? QVariant(*item.width) : QVariant();
    case ImageHeightRole: return item.height ? QVariant(*item.height) : QVariant();
    case FileUrlRole: return item.fileURLs.isEmpty() ? QString() : item.fileURLs.first().toString();
    case IsDirectoryRole: return !item.fileURLs.isEmpty() && presentation::isDirectoryReference(item.fileURLs.first());
    case FileIconNameRole: return fileIconName(item);
    case LinkHostRole:
        return item.type == ClipboardItemType::url ? presentation::linkHost(presentation::previewText(item))
                                                   : QString();
    case AccessibleNameRole: return presentation::accessibleName(item);
    case AccessibleDescriptionRole: return presentation::accessibleDescription(item, m_applications, m_clock.now());
    default: return {};
    }
}

QVariantMap ClipboardItemListModel::row(const QString &id) const
{
    const auto found =
        std::find_if(m_items.begin(), m_items.end(), [&id](const ClipboardItem &i) { return i.id == id; });
    if (found == m_items.end())
        return {};
    const QModelIndex at = index(int(found - m_items.begin()));
    QVariantMap values;
    const QHash<int, QByteArray> roles = roleNames();
    for (auto role = roles.begin(); role != roles.end(); ++role)
        values.insert(QString::fromLatin1(role.value()), data(at, role.key()));
    return values;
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
            {PreviewPanelMetadataRole, "previewPanelMetadata"},
            {ImageWidthRole, "imageWidth"},
            {ImageHeightRole, "imageHeight"},
            {FileUrlRole, "fileUrl"},
            {IsDirectoryRole, "isDirectory"},
            {FileIconNameRole, "fileIconName"},
            {LinkHostRole, "linkHost"},
            {AccessibleNameRole, "accessibleName"},
            {AccessibleDescriptionRole, "accessibleDescription"}};
}

} // namespace brisklet
