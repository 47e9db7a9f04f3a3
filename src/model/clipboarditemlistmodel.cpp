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

namespace {

// Indexes into `sequence` of one longest strictly increasing run (at most 100 rows: the
// quadratic form is plenty).
QSet<qsizetype> longestIncreasingRun(const QList<qsizetype> &sequence)
{
    const qsizetype n = sequence.size();
    QList<qsizetype> length(n, 1);
    QList<qsizetype> previous(n, -1);
    qsizetype best = -1;
    for (qsizetype i = 0; i < n; ++i) {
        for (qsizetype j = 0; j < i; ++j) {
            if (sequence[j] < sequence[i] && length[j] + 1 > length[i]) {
                length[i] = length[j] + 1;
                previous[i] = j;
            }
        }
        if (best < 0 || length[i] > length[best])
            best = i;
    }
    QSet<qsizetype> run;
    for (qsizetype i = best; i >= 0; i = previous[i])
        run.insert(i);
    return run;
}

qsizetype indexOfID(const QList<ClipboardItem> &items, const QString &id)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].id == id)
            return i;
    }
    return -1;
}

} // namespace

void ClipboardItemListModel::reload()
{
    emit rowsAboutToFollow();
    const QList<ClipboardItem> target = m_model.visibleItems();
    QHash<QString, qsizetype> targetIndex;
    for (qsizetype i = 0; i < target.size(); ++i)
        targetIndex.insert(target[i].id, i);

    // Rows that left, a contiguous run at a time from the end.
    for (qsizetype end = m_items.size(); end > 0;) {
        if (targetIndex.contains(m_items[end - 1].id)) {
            --end;
            continue;
        }
        qsizetype begin = end - 1;
        while (begin > 0 && !targetIndex.contains(m_items[begin - 1].id))
            --begin;
        beginRemoveRows({}, int(begin), int(end - 1));
        m_items.remove(begin, end - begin);
        endRemoveRows();
        end = begin;
    }

    // Rows that stay and changed places. Those of the longest run in the new order
    // stay put; each other one moves once, to just after the row it follows in the new
    // list (taken in the new list's order, that row is in place already).
    QList<qsizetype> order;
    for (const ClipboardItem &item : std::as_const(m_items))
        order.append(targetIndex.value(item.id));
    const QSet<qsizetype> staying = longestIncreasingRun(order);
    QList<QString> moving;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (!staying.contains(i))
            moving.append(m_items[i].id);
    }
    std::sort(moving.begin(), moving.end(),
              [&](const QString &a, const QString &b) { return targetIndex.value(a) < targetIndex.value(b); });
    for (const QString &id : std::as_const(moving)) {
        const qsizetype from = indexOfID(m_items, id);
        // The kept row just before it in the new list, if any.
        qsizetype after = -1;
        for (qsizetype t = targetIndex.value(id) - 1; t >= 0 && after < 0; --t)
            after = indexOfID(m_items, target[t].id);
        const qsizetype destination = after + 1; // before this row, counted before the move
        if (destination == from || destination == from + 1)
            continue;
        beginMoveRows({}, int(from), int(from), {}, int(destination));
        ClipboardItem item = m_items.takeAt(from);
        m_items.insert(destination > from ? destination - 1 : destination, std::move(item));
        endMoveRows();
    }

    // New rows, a contiguous run at a time.
    for (qsizetype i = 0; i < target.size();) {
        if (i < m_items.size() && m_items[i].id == target[i].id) {
            if (!(m_items[i] == target[i])) {
                m_items[i] = target[i];
                emit dataChanged(index(int(i)), index(int(i)));
            }
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < target.size() && indexOfID(m_items, target[end].id) < 0)
            ++end;
        if (end == i) {
            // Only a list that did not follow the plan reaches here; start it over.
            beginResetModel();
            m_items = target;
            endResetModel();
            return;
        }
        beginInsertRows({}, int(i), int(end - 1));
        for (qsizetype k = i; k < end; ++k)
            m_items.insert(k, target[k]);
        endInsertRows();
        i = end;
    }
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
