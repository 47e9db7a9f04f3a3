// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "store/clipboarditem.h"

#include <QList>
#include <QString>

// The strip of the expanded panel as numbers: its columns, the slot of every tile and
// how many tiles lie beyond its visible edge. The QML strip places its tiles from
// these and never works them out itself. Units are points (device-independent pixels).
namespace brisklet::strip {

inline constexpr double regularTileWidth = 136;
inline constexpr double portraitTileWidth = 82;
inline constexpr double tileHeight = 74;
inline constexpr double tileSpacing = 10; // between columns and between the two rows
inline constexpr double stripLeadingPadding = 18;
inline constexpr double overflowBadgeWidth = 72;
inline constexpr double singleRowStripHeight = 84;
inline constexpr double doubleRowStripHeight = 168;
inline constexpr double tileCornerRadius = 16;

inline double stripHeight(bool twoRows)
{
    return twoRows ? doubleRowStripHeight : singleRowStripHeight;
}

// An image, or an item with a picture of its own (a file list's preview).
bool isImageLike(const ClipboardItem &item);
// Portrait pictures (both sides known, narrower than tall) get the narrow slot.
double slotWidth(const ClipboardItem &item);

// One column: one item, or two in the two-row layout (top first).
struct Column {
    QList<ClipboardItem> items;
    double width = 0;
    // The ids of its items joined by "|".
    QString identity() const;
};
// The visible items cut in their order into columns of one or two.
QList<Column> buildColumns(const QList<ClipboardItem> &items, bool twoRows);

// A tile's slot in strip content coordinates: x from the unscrolled leading edge, y
// from the top of the strip.
struct ItemFrame {
    QString itemID;
    double minX = 0;
    double maxX = 0;
    double minY = 0;
    double maxY = 0;
    bool operator==(const ItemFrame &) const = default;
};
QList<ItemFrame> itemFrames(const QList<Column> &columns, bool twoRows);

// How many tiles reach past the visible right edge of a strip `containerWidth` wide,
// scrolled by `scrollOffsetX` (a partly hidden tile counts).
int overflowCount(const QList<ItemFrame> &frames, double containerWidth, double scrollOffsetX);

} // namespace brisklet::strip
