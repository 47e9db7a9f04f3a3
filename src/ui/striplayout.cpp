// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "ui/striplayout.h"

#include <QStringList>

#include <algorithm>

namespace brisklet::strip {

bool isImageLike(const ClipboardItem &item)
{
    return item.type == ClipboardItemType::image || item.imagePath || item.thumbnailPath;
}

double slotWidth(const ClipboardItem &item)
{
    const bool portrait = item.width && item.height && *item.width < *item.height;
    return isImageLike(item) && portrait ? portraitTileWidth : regularTileWidth;
}

QString Column::identity() const
{
    QStringList ids;
    for (const ClipboardItem &item : items)
        ids << item.id;
    return ids.join(QLatin1Char('|'));
}

QList<Column> buildColumns(const QList<ClipboardItem> &items, bool twoRows)
{
    const qsizetype rows = twoRows ? 2 : 1;
    QList<Column> columns;
    for (qsizetype start = 0; start < items.size(); start += rows) {
        Column column;
        column.items = items.mid(start, rows);
        for (const ClipboardItem &item : std::as_const(column.items))
            column.width = std::max(column.width, slotWidth(item));
        columns.append(std::move(column));
    }
    return columns;
}

QList<ItemFrame> itemFrames(const QList<Column> &columns, bool twoRows)
{
    const int rows = twoRows ? 2 : 1;
    const double inset = std::max(0.0, (stripHeight(twoRows) - (rows - 1) * tileSpacing - rows * tileHeight) / 2);
    QList<ItemFrame> frames;
    double x = stripLeadingPadding;
    for (const Column &column : columns) {
        for (qsizetype row = 0; row < column.items.size(); ++row) {
            const double minY = inset + double(row) * (tileHeight + tileSpacing);
            frames.append({column.items[row].id, x, x + column.width, minY, minY + tileHeight});
        }
        x += column.width + tileSpacing;
    }
    return frames;
}

int overflowCount(const QList<ItemFrame> &frames, double containerWidth, double scrollOffsetX)
{
    if (frames.isEmpty())
        return 0;
    const double edge = std::max(0.0, containerWidth - overflowBadgeWidth - 10) + std::max(0.0, scrollOffsetX);
    return int(std::count_if(frames.begin(), frames.end(), [edge](const ItemFrame &f) { return f.maxX > edge; }));
}

} // namespace brisklet::strip
