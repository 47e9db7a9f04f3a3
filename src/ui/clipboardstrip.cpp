// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "ui/clipboardstrip.h"

#include "model/clipboarditemlistmodel.h"
#include "model/clipboardpanelmodel.h"
#include "model/presentationtext.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QDrag>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace brisklet {

ClipboardStrip::ClipboardStrip(ClipboardPanelModel &model, QAbstractItemModel &items, QObject *parent)
    : QObject(parent)
    , m_model(model)
{
    execDrag = [this](std::unique_ptr<QMimeData> data, const QString &title) { runDrag(std::move(data), title); };
    m_nearItems = std::make_unique<NearSlotModel>(items, items.roleNames().key("itemId", Qt::DisplayRole));
    connect(&items, &QAbstractItemModel::modelAboutToBeReset, this, &ClipboardStrip::relayout);
    // Row by row changes: the slots are laid out for the new list before its rows come.
    if (auto *list = qobject_cast<ClipboardItemListModel *>(&items))
        connect(list, &ClipboardItemListModel::rowsAboutToFollow, this, &ClipboardStrip::relayout);
    connect(m_model.settings(), &PanelSettings::usesTwoRowClipboardLayoutChanged, this, &ClipboardStrip::relayout);
    relayout();
}

void ClipboardStrip::relayout()
{
    m_items = m_model.visibleItems();
    m_twoRows = m_model.settings()->usesTwoRowClipboardLayout();
    const QList<strip::Column> columns = strip::buildColumns(m_items, m_twoRows);
    m_frames = strip::itemFrames(columns, m_twoRows);
    m_frameMaps.clear();
    m_frameMaps.reserve(m_frames.size());
    m_framesById.clear();
    for (const strip::ItemFrame &frame : std::as_const(m_frames)) {
        const QVariantMap map{{QStringLiteral("itemID"), frame.itemID},
                              {QStringLiteral("minX"), frame.minX},
                              {QStringLiteral("maxX"), frame.maxX},
                              {QStringLiteral("minY"), frame.minY},
                              {QStringLiteral("maxY"), frame.maxY}};
        m_frameMaps.append(map);
        m_framesById.insert(frame.itemID, map);
    }
    qreal width = strip::stripLeadingPadding + strip::overflowBadgeWidth + 18;
    for (const strip::Column &column : columns)
        width += column.width;
    if (!columns.isEmpty())
        width += strip::tileSpacing * qreal(columns.size() - 1);
    m_contentWidth = width;
    // The strip goes back to the start of a new layout as it hears of it (and tells
    // where it is now); then the slots near that part are chosen, before the rows come.
    emit layoutChanged();
    updateNearItems(true);
}

void ClipboardStrip::setViewport(qreal from, qreal width)
{
    if (from == m_viewportFrom && width == m_viewportWidth)
        return;
    m_viewportFrom = from;
    m_viewportWidth = width;
    updateNearItems(false);
}

void ClipboardStrip::updateNearItems(bool startOver)
{
    QSet<QString> near = startOver ? QSet<QString>() : m_nearItems->near();
    const qreal from = m_viewportFrom - nearMargin;
    const qreal to = m_viewportFrom + m_viewportWidth + nearMargin;
    for (const strip::ItemFrame &frame : std::as_const(m_frames)) {
        if (frame.maxX >= from && frame.minX <= to)
            near.insert(frame.itemID);
    }
    m_nearItems->setNear(near);
}

int ClipboardStrip::overflowCount(qreal containerWidth, qreal scrollOffsetX) const
{
    return strip::overflowCount(m_frames, containerWidth, scrollOffsetX);
}

QString ClipboardStrip::itemAt(qreal x, qreal y) const
{
    const auto hit = std::find_if(m_frames.begin(), m_frames.end(), [x, y](const strip::ItemFrame &f) {
        return f.minX <= x && x <= f.maxX && f.minY <= y && y <= f.maxY;
    });
    return hit == m_frames.end() ? QString() : hit->itemID;
}

bool ClipboardStrip::pressItem(const QString &id, bool controlHeld)
{
    if (controlHeld) {
        if (!m_model.isMultiSelectActive())
            m_model.setMultiSelectActive(true);
        m_model.toggleMultiSelection(id);
        return true;
    }
    // A plain press ends a multi-selection and selects the one tile, as in a file manager.
    if (m_model.isMultiSelectActive())
        m_model.setMultiSelectActive(false);
    m_model.selectItem(id);
    return false;
}

qreal ClipboardStrip::clampedOffset(qreal offset, qreal containerWidth) const
{
    return std::clamp(offset, 0.0, std::max(0.0, m_contentWidth - containerWidth));
}

qreal ClipboardStrip::centringOffset(const QString &id, qreal containerWidth, qreal currentOffset) const
{
    const auto frame =
        std::find_if(m_frames.begin(), m_frames.end(), [&id](const strip::ItemFrame &f) { return f.itemID == id; });
    if (frame == m_frames.end())
        return currentOffset;
    return clampedOffset((frame->minX + frame->maxX) / 2 - containerWidth / 2, containerWidth);
}

QVariant ClipboardStrip::wheelScroll(QPoint angleDelta, QPoint pixelDelta) const
{
    const bool precise = !pixelDelta.isNull();
    const qreal dy = precise ? pixelDelta.y() : angleDelta.y() / 120.0;
    const qreal dx = precise ? pixelDelta.x() : angleDelta.x() / 120.0;
    if (std::abs(dy) <= std::abs(dx) || dy == 0)
        return {};
    // Turning the wheel towards the user (a negative delta) moves on through the strip.
    return -dy * (precise ? 1.0 : wheelNotchPoints);
}

void ClipboardStrip::announceFocus(QQuickItem *tile) const
{
    if (!tile || !QAccessible::isActive())
        return;
    QAccessibleEvent event(tile, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

std::optional<ClipboardItem> ClipboardStrip::visibleItem(const QString &id) const
{
    const auto found =
        std::find_if(m_items.begin(), m_items.end(), [&id](const ClipboardItem &i) { return i.id == id; });
    return found == m_items.end() ? std::nullopt : std::optional(*found);
}

void ClipboardStrip::startDrag(const QString &id, QQuickItem *source)
{
    Q_UNUSED(source)
    const std::optional<ClipboardItem> item = visibleItem(id);
    if (!item)
        return;
    if (!m_model.isMultiSelectActive() || !m_model.multiSelectedItemIDs().contains(id))
        m_model.selectItem(id);
    if (onDragStarted)
        onDragStarted();
    std::unique_ptr<QMimeData> data = m_model.dragItemProvider(*item);
    if (!data)
        data = std::make_unique<QMimeData>();
    // The drag's own event loop runs from the main loop, not from inside the tile's
    // handler: the tile goes away when the panel collapses under the drag.
    auto pending = std::make_shared<std::unique_ptr<QMimeData>>(std::move(data));
    QMetaObject::invokeMethod(
        this, [this, pending, title = presentation::title(*item)] { execDrag(std::move(*pending), title); },
        Qt::QueuedConnection);
}

// The drag image: the tile's title on a small dark card outlined in the accent colour.
static QPixmap dragPreview(const QString &title, qreal devicePixelRatio)
{
    const QSizeF size(118, 56);
    QPixmap pixmap((size * devicePixelRatio).toSize());
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(QPointF(0.6, 0.6), size - QSizeF(1.2, 1.2)), 14, 14);
    painter.fillPath(card, QColor::fromRgbF(0.08f, 0.085f, 0.095f));
    painter.setPen(QPen(QColor::fromRgbF(0.24f, 0.49f, 0.97f, 0.42f), 1.2));
    painter.drawPath(card);
    QFont font = QGuiApplication::font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(QColor::fromRgbF(1, 1, 1, 0.92f));
    const QRectF textArea(12, 0, size.width() - 24, size.height());
    const QString line = title.simplified();
    painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(font).elidedText(line, Qt::ElideRight, textArea.width()));
    return pixmap;
}

void ClipboardStrip::runDrag(std::unique_ptr<QMimeData> data, const QString &title)
{
    // The drag belongs to the strip, not to the tile: the panel collapses while the drag
    // runs, and the tile goes with the expanded page.
    auto *drag = new QDrag(this);
    drag->setMimeData(data.release());
    const qreal ratio = qGuiApp->devicePixelRatio();
    drag->setPixmap(dragPreview(title, ratio));
    drag->setHotSpot(QPoint(59, 28));
    // Qt lets the drag go once the receiver has read it: a drop is answered after exec()
    // has returned.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

} // namespace brisklet
