// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "store/clipboarditem.h"
#include "ui/nearslotmodel.h"
#include "ui/striplayout.h"

#include <QObject>
#include <QPoint>
#include <QVariant>

#include <functional>
#include <memory>

class QAbstractItemModel;
class QMimeData;
class QQuickItem;

namespace brisklet {

class ClipboardPanelModel;

// What the QML strip asks of C++: the slot of every tile (in the order of the item list
// model it is given), the scrollable width, the overflow count, the press rule of
// multi-selection, the wheel rule and the drag of a tile out of the panel.
class ClipboardStrip final : public QObject {
    Q_OBJECT
    // One map per visible item, in list order: itemID, minX, maxX, minY, maxY.
    Q_PROPERTY(QVariantList frames READ frames NOTIFY layoutChanged)
    // The same frames by item id, for the slots, which look theirs up.
    Q_PROPERTY(QVariantMap framesById READ framesById NOTIFY layoutChanged)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY layoutChanged)
    // The rows of the item list whose slots are near the visible part of the strip (see
    // setViewport): the strip makes slots for these only.
    Q_PROPERTY(QAbstractItemModel *nearItems READ nearItems CONSTANT)
    // The leading padding, the columns and the trailing room for the overflow badge.
    Q_PROPERTY(qreal contentWidth READ contentWidth NOTIFY layoutChanged)
    Q_PROPERTY(qreal stripHeight READ stripHeight NOTIFY layoutChanged)
    // The tile sizes the slots are worked out from, for the QML tiles and their pictures.
    Q_PROPERTY(qreal regularTileWidth READ regularTileWidth CONSTANT)
    Q_PROPERTY(qreal portraitTileWidth READ portraitTileWidth CONSTANT)
    Q_PROPERTY(qreal tileHeight READ tileHeight CONSTANT)
    Q_PROPERTY(qreal tileSpacing READ tileSpacing CONSTANT)
    Q_PROPERTY(qreal tileCornerRadius READ tileCornerRadius CONSTANT)
    Q_PROPERTY(qreal overflowBadgeWidth READ overflowBadgeWidth CONSTANT)

public:
    // `items` is the list model the QML strip shows: the frames are worked out just
    // before it resets, so new tiles are made with their final slots.
    ClipboardStrip(ClipboardPanelModel &model, QAbstractItemModel &items, QObject *parent = nullptr);

    QVariantList frames() const { return m_frameMaps; }
    QVariantMap framesById() const { return m_framesById; }
    int itemCount() const { return int(m_frames.size()); }
    QAbstractItemModel *nearItems() const { return m_nearItems.get(); }
    const QList<strip::ItemFrame> &itemFrames() const { return m_frames; }
    qreal contentWidth() const { return m_contentWidth; }
    qreal stripHeight() const { return strip::stripHeight(m_twoRows); }
    static qreal regularTileWidth() { return strip::regularTileWidth; }
    static qreal portraitTileWidth() { return strip::portraitTileWidth; }
    static qreal tileHeight() { return strip::tileHeight; }
    static qreal tileSpacing() { return strip::tileSpacing; }
    static qreal tileCornerRadius() { return strip::tileCornerRadius; }
    static qreal overflowBadgeWidth() { return strip::overflowBadgeWidth; }

    Q_INVOKABLE int overflowCount(qreal containerWidth, qreal scrollOffsetX) const;
    // The first tile whose slot holds the point (edges included), or "".
    Q_INVOKABLE QString itemAt(qreal x, qreal y) const;
    // A press on a tile: true when it was taken as a change of the multi-selection, so
    // the tile's own click must not act on it. Ctrl turns multi-selection on and toggles;
    // a plain press clears the multi-selection and selects.
    Q_INVOKABLE bool pressItem(const QString &id, bool controlHeld);
    // The scroll offset that brings a tile to the middle of a strip `containerWidth`
    // wide, within the content's ends; the current offset when the tile is not shown.
    Q_INVOKABLE qreal centringOffset(const QString &id, qreal containerWidth, qreal currentOffset) const;
    Q_INVOKABLE qreal clampedOffset(qreal offset, qreal containerWidth) const;
    // The part of the strip shown now, in slot coordinates: from `from`, `width` wide
    // (the width the strip will have once the panel has grown). Slots within
    // `nearMargin` of it are made, and kept until the list changes.
    Q_INVOKABLE void setViewport(qreal from, qreal width);
    static constexpr qreal nearMargin = 300;
    // How far a wheel event scrolls the strip sideways (positive: towards the end), or
    // null when the event is mostly horizontal and left to the native scrolling. A
    // notch (angle 120) moves 18 points; pixel deltas from touchpads move 1:1.
    Q_INVOKABLE QVariant wheelScroll(QPoint angleDelta, QPoint pixelDelta) const;
    // Tells assistive technologies (a screen reader) that `tile` has the focus now. The
    // selected tile is focused for them while the strip has the keyboard, though Qt
    // Quick's focus stays with the window, which handles the keys that move it.
    Q_INVOKABLE void announceFocus(QQuickItem *tile) const;
    // Starts dragging a tile out of the panel; returns once the drop is over.
    Q_INVOKABLE void startDrag(const QString &id, QQuickItem *source);

    // A tile drag has begun (the overlay collapses the panel).
    std::function<void()> onDragStarted;
    // Runs the drag; replaced by tests, which cannot drop anywhere.
    std::function<void(std::unique_ptr<QMimeData>, const QString &title)> execDrag;

    static constexpr qreal wheelNotchPoints = 18;

signals:
    void layoutChanged();

private:
    void relayout();
    // Adds the items whose slots are near the viewport to those made (or, for a new
    // layout, starts over from them).
    void updateNearItems(bool startOver);
    std::optional<ClipboardItem> visibleItem(const QString &id) const;
    void runDrag(std::unique_ptr<QMimeData> data, const QString &title);

    ClipboardPanelModel &m_model;
    QList<ClipboardItem> m_items;
    QList<strip::ItemFrame> m_frames;
    QVariantList m_frameMaps;
    QVariantMap m_framesById;
    std::unique_ptr<NearSlotModel> m_nearItems;
    qreal m_viewportFrom = 0;
    qreal m_viewportWidth = 0;
    qreal m_contentWidth = 0;
    bool m_twoRows = false;
};

} // namespace brisklet
