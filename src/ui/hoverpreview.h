// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/scheduler.h"

#include <QObject>
#include <QPointF>
#include <QRectF>

#include <chrono>
#include <optional>

namespace brisklet {

class ClipboardPanelModel;
class ClipboardStrip;

// Where the preview window of a tile goes on a screen whose y grows downward: centred
// on the tile, below it with a gap of 8 when it fits, else above it, and always 8
// inside the available area.
QPointF hoverPreviewOrigin(const QRectF &tile, const QSizeF &size, const QRectF &available);
// 306 x 210 with a picture, 286 x 118 without.
QSizeF hoverPreviewSize(bool hasImage);

// When the larger preview of a tile shows: once the pointer has rested on the tile for
// 350 ms; it stays while the pointer is on the tile or on the preview, and goes 300 ms
// after the pointer has left both. Settings and multi-selection keep it away.
class HoverPreview final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString itemID READ itemID NOTIFY stateChanged)
    // Shown from the keyboard: the preview is the selected tile's and moves with it.
    Q_PROPERTY(bool followsSelection READ followsSelection NOTIFY stateChanged)
    // Where the strip's content starts in the panel window, and how far it is scrolled:
    // the strip keeps these current so the preview can find its tile on screen.
    Q_PROPERTY(QPointF stripOrigin MEMBER m_stripOrigin NOTIFY stripPlacementChanged)
    Q_PROPERTY(qreal scrollOffsetX MEMBER m_scrollOffsetX NOTIFY stripPlacementChanged)

public:
    static constexpr std::chrono::milliseconds delay{350};
    static constexpr std::chrono::milliseconds dismissDelay{300};

    HoverPreview(ClipboardPanelModel &model, const ClipboardStrip &strip, Scheduler &scheduler,
                 QObject *parent = nullptr);

    // A tile reports the pointer on it (on every move) or gone from it.
    Q_INVOKABLE void hoverStart(const QString &id);
    Q_INVOKABLE void hoverEnd(const QString &id);
    // Anything else that happens in the strip: no candidate, no preview.
    Q_INVOKABLE void clear();
    // Space: shows the selected tile's preview at once and keeps it on the selection
    // wherever it moves, or hides it when it is shown so.
    void toggleFollowingSelection();
    bool followsSelection() const { return m_followsSelection; }
    // The item whose preview follows the selection, or "".
    QString followedItemID() const { return m_followsSelection ? m_itemID : QString(); }
    // The preview window reports the pointer on it or gone from it.
    void previewHover(bool hovering);

    QString candidateID() const { return m_candidateID; }
    QString itemID() const { return m_itemID; }
    // The tile's slot in strip content coordinates.
    std::optional<QRectF> anchor() const { return m_anchor; }
    bool isHoveringPreview() const { return m_isHoveringPreview; }
    // The tile's rectangle in the panel window's coordinates.
    std::optional<QRectF> anchorInWindow() const;

signals:
    void stateChanged();
    void stripPlacementChanged();

private:
    bool isSuppressed() const;
    bool isVisible(const QString &id) const;
    void scheduleDismissal(const QString &id);
    void setItemID(const QString &id);
    void followSelection();

    ClipboardPanelModel &m_model;
    const ClipboardStrip &m_strip;
    Scheduler &m_scheduler;
    QString m_candidateID;
    QString m_itemID;
    std::optional<QRectF> m_anchor;
    bool m_isHoveringPreview = false;
    bool m_followsSelection = false;
    ScheduledTask m_delayTask;
    ScheduledTask m_dismissTask;
    QPointF m_stripOrigin;
    qreal m_scrollOffsetX = 0;
};

} // namespace brisklet
