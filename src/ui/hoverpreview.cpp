// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "ui/hoverpreview.h"

#include "model/clipboardpanelmodel.h"
#include "ui/clipboardstrip.h"

#include <algorithm>

namespace brisklet {

QPointF hoverPreviewOrigin(const QRectF &tile, const QSizeF &size, const QRectF &available)
{
    const qreal margin = 8;
    const qreal minX = available.left() + margin;
    const qreal maxX = available.right() - size.width() - margin;
    // When the preview is wider than the available area less both margins, maxX falls below minX;
    // std::clamp needs lo <= hi, so the preview is pinned to the left margin instead.
    const qreal x = maxX < minX ? minX : std::clamp(tile.center().x() - size.width() / 2, minX, maxX);
    qreal y = tile.bottom() + margin;
    // For example, a tile with bottom 1000, a preview 210 high and an available bottom of 1080
    // give 1008 + 210 > 1072, so the preview flips above the tile.
    if (y + size.height() > available.bottom() - margin)
        y = tile.top() - margin - size.height();
    const qreal minY = available.top() + margin;
    // The upper bound is raised to minY when the preview is taller than the area, so the top
    // margin wins.
    y = std::clamp(y, minY, std::max(minY, available.bottom() - size.height() - margin));
    return {x, y};
}

QSizeF hoverPreviewSize(bool hasImage)
{
    return hasImage ? QSizeF(306, 210) : QSizeF(286, 118);
}

HoverPreview::HoverPreview(ClipboardPanelModel &model, const ClipboardStrip &strip, Scheduler &scheduler,
                           QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_strip(strip)
    , m_scheduler(scheduler)
{
    // Each of these can change which tile a selection-following preview belongs to;
    // followSelection returns at once unless it is following.
    connect(&model, &ClipboardPanelModel::selectedItemIDChanged, this, &HoverPreview::followSelection);
    connect(&strip, &ClipboardStrip::layoutChanged, this, &HoverPreview::followSelection);
    connect(&model, &ClipboardPanelModel::isShowingSettingsChanged, this, &HoverPreview::followSelection);
    connect(&model, &ClipboardPanelModel::multiSelectedItemIDsChanged, this, &HoverPreview::followSelection);
}

bool HoverPreview::isSuppressed() const
{
    return m_model.isShowingSettings() || m_model.isMultiSelectActive();
}

bool HoverPreview::isVisible(const QString &id) const
{
    const QList<strip::ItemFrame> &frames = m_strip.itemFrames();
    return std::any_of(frames.begin(), frames.end(), [&id](const strip::ItemFrame &f) { return f.itemID == id; });
}

void HoverPreview::setItemID(const QString &id)
{
    if (m_itemID == id)
        return;
    m_itemID = id;
    emit stateChanged();
}

void HoverPreview::clear()
{
    m_delayTask.cancel();
    m_dismissTask.cancel();
    // Worked out before anything is reset, so repeated clears emit nothing.
    const bool changed =
        !m_candidateID.isEmpty() || !m_itemID.isEmpty() || m_anchor || m_isHoveringPreview || m_followsSelection;
    m_followsSelection = false;
    m_candidateID.clear();
    m_itemID.clear();
    m_anchor.reset();
    m_isHoveringPreview = false;
    if (changed)
        emit stateChanged();
}

void HoverPreview::hoverStart(const QString &id)
{
    if (isSuppressed()) {
        clear();
        return;
    }
    const QList<strip::ItemFrame> &frames = m_strip.itemFrames();
    const auto frame =
        std::find_if(frames.begin(), frames.end(), [&id](const strip::ItemFrame &f) { return f.itemID == id; });
    // A tile with no slot in the current layout cannot be anchored, so any preview goes.
    if (frame == frames.end()) {
        clear();
        return;
    }
    m_dismissTask.cancel();
    m_delayTask.cancel();
    m_followsSelection = false; // the pointer takes over
    m_candidateID = id;
    // Frames hold edges; a slot from minX 10 to maxX 130 gives an anchor 120 wide.
    m_anchor = QRectF(frame->minX, frame->minY, frame->maxX - frame->minX, frame->maxY - frame->minY);
    m_isHoveringPreview = false;
    if (!m_itemID.isEmpty() && m_itemID != id)
        m_itemID.clear(); // that preview closes at once
    // Emitted on every move, since the candidate and anchor are set again each time.
    emit stateChanged();
    // The delay restarts on each move; when it fires, it shows nothing if the pointer has gone on
    // to another tile, the tile has left the layout, or settings or multi-selection came up
    // meanwhile.
    m_delayTask = m_scheduler.after(delay, [this, id] {
        if (m_candidateID != id || !isVisible(id) || isSuppressed())
            return;
        setItemID(id);
    });
}

void HoverPreview::toggleFollowingSelection()
{
    if (m_followsSelection) {
        clear();
        return;
    }
    // Clearing first drops any pointer candidate and pending timers before the keyboard takes
    // over.
    clear();
    m_followsSelection = true;
    followSelection();
}

void HoverPreview::followSelection()
{
    if (!m_followsSelection)
        return;
    const std::optional<QString> &id = m_model.selectedItemID();
    const QList<strip::ItemFrame> &frames = m_strip.itemFrames();
    const auto frame =
        std::find_if(frames.begin(), frames.end(), [&id](const strip::ItemFrame &f) { return id && f.itemID == *id; });
    // Ctrl alone (held for Ctrl+P) turns the multi-selection mode on for a moment; only
    // tiles actually picked take the preview away.
    if (m_model.isShowingSettings() || !m_model.multiSelectedItemIDs().isEmpty() || frame == frames.end()) {
        clear();
        return;
    }
    // `id` holds a value here, since a frame was found only when it did.
    m_candidateID = *id;
    m_anchor = QRectF(frame->minX, frame->minY, frame->maxX - frame->minX, frame->maxY - frame->minY);
    // Shown at once, without the hover delay.
    m_itemID = *id;
    emit stateChanged();
}

void HoverPreview::hoverEnd(const QString &id)
{
    scheduleDismissal(id);
}

void HoverPreview::scheduleDismissal(const QString &id)
{
    if (m_followsSelection)
        return; // shown from the keyboard: the pointer passing by does not take it away
    // Cancelling the delay means a pointer that leaves within 350 ms never brings the preview up.
    m_delayTask.cancel();
    m_dismissTask.cancel();
    m_dismissTask = m_scheduler.after(dismissDelay, [this, id] {
        if (m_isHoveringPreview)
            return;
        // Only a dismissal still about this tile closes anything; a pointer that has moved to
        // another tile has made that one the candidate.
        if (m_candidateID == id || m_itemID == id)
            clear();
    });
}

void HoverPreview::previewHover(bool hovering)
{
    m_isHoveringPreview = hovering;
    if (m_itemID.isEmpty())
        return;
    if (hovering) {
        m_dismissTask.cancel();
        // The candidate becomes the shown item so that the dismissal scheduled on leaving the
        // preview matches it.
        m_candidateID = m_itemID;
    } else {
        scheduleDismissal(m_itemID);
    }
}

std::optional<QRectF> HoverPreview::anchorInWindow() const
{
    if (!m_anchor)
        return std::nullopt;
    // A negative scroll offset counts as 0: with origin (20, 40), offset 100 and an anchor at x
    // 300, the window x is 220.
    return m_anchor->translated(m_stripOrigin.x() - std::max<qreal>(m_scrollOffsetX, 0), m_stripOrigin.y());
}

} // namespace brisklet
