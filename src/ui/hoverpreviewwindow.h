// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QObject>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;
class QQuickView;
class QWindow;

namespace brisklet {

class ClipboardItemListModel;
class HoverPreview;

// Shows the hover preview in a window of its own beside its tile: borderless, unmanaged
// (override-redirect) and above the panel, never taking the keyboard. It is made when a
// preview opens and dropped when it closes. Its screen frame goes to `onFrameChange`
// (nullopt once closed), and the pointer entering or leaving it goes back to the preview.
class HoverPreviewWindow final : public QObject {
    Q_OBJECT

public:
    HoverPreviewWindow(HoverPreview &preview, const ClipboardItemListModel &items, QWindow &panel, QQmlEngine &engine,
                       QObject *parent = nullptr);
    ~HoverPreviewWindow() override;

    std::function<void(std::optional<QRectF>)> onFrameChange;
    // The pointer left the preview: the window counts as part of the panel, so leaving it
    // is leaving the panel.
    std::function<void()> onPointerLeft;
    QQuickView *window() const { return m_window.get(); }

private:
    void update();
    void hide();
    // Moves the shown window next to its tile (the anchor in panel coordinates).
    void place(const QRectF &anchor, const QSizeF &size);

    HoverPreview &m_preview;
    const ClipboardItemListModel &m_items;
    QWindow &m_panel;
    QQmlEngine &m_engine;
    std::unique_ptr<QQuickView> m_window;
    QString m_shownID;
};

} // namespace brisklet
