// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "ui/hoverpreviewwindow.h"

#include "model/clipboarditemlistmodel.h"
#include "ui/hoverpreview.h"

#include <QQuickItem>
#include <QQuickView>
#include <QScreen>

namespace brisklet {

namespace {

// The preview's window, telling the preview when the pointer comes and goes.
class PreviewView final : public QQuickView {
public:
    // `left` runs after each Leave, once the preview has been told.
    PreviewView(QQmlEngine &engine, HoverPreview &preview, std::function<void()> left)
        : QQuickView(&engine, nullptr)
        , m_preview(preview)
        , m_left(std::move(left))
    {
        // An alpha buffer together with the transparent clear colour lets what the QML leaves
        // unpainted stay see-through.
        QSurfaceFormat format = this->format();
        format.setAlphaBufferSize(8);
        setFormat(format);
        setColor(Qt::transparent);
        // A frameless tool tip kept on top that takes no focus, so the panel keeps the keyboard
        // while the preview shows.
        setFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint |
                 Qt::WindowDoesNotAcceptFocus);
        setTitle(QStringLiteral("Brisklet preview"));
        // The QML root follows the window, whose geometry place() sets.
        setResizeMode(QQuickView::SizeRootObjectToView);
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::Enter)
            m_preview.previewHover(true);
        if (event->type() == QEvent::Leave) {
            m_preview.previewHover(false);
            if (m_left)
                m_left();
        }
        // Enter and Leave are only watched; every event still goes on to QQuickView.
        return QQuickView::event(event);
    }

private:
    HoverPreview &m_preview;
    std::function<void()> m_left;
};

} // namespace

HoverPreviewWindow::HoverPreviewWindow(HoverPreview &preview, const ClipboardItemListModel &items, QWindow &panel,
                                       QQmlEngine &engine, QObject *parent)
    : QObject(parent)
    , m_preview(preview)
    , m_items(items)
    , m_panel(panel)
    , m_engine(engine)
{
    connect(&m_preview, &HoverPreview::stateChanged, this, &HoverPreviewWindow::update);
    // A preview shown from the keyboard stays with its tile while the strip scrolls to it.
    connect(&m_preview, &HoverPreview::stripPlacementChanged, this, &HoverPreviewWindow::update);
}

HoverPreviewWindow::~HoverPreviewWindow() = default;

void HoverPreviewWindow::update()
{
    const QString id = m_preview.itemID();
    const std::optional<QRectF> anchor = m_preview.anchorInWindow();
    const QVariantMap row = id.isEmpty() ? QVariantMap() : m_items.row(id);
    // Nothing shows without an item, an anchor, a row in the list model for it, or a visible
    // panel.
    if (id.isEmpty() || !anchor || row.isEmpty() || !m_panel.isVisible()) {
        hide();
        return;
    }
    // The same item is only moved, keeping its window and loaded QML, at the size it already has.
    if (id == m_shownID && m_window) {
        place(*anchor, m_window->size());
        return;
    }
    // The preview prefers the full picture; tiles show the thumbnail.
    const QString type = row.value("type").toString();
    QString image;
    if (type == QLatin1String("image") || type == QLatin1String("file"))
        image = row.value("imageUrl").toString().isEmpty() ? row.value("thumbnailUrl").toString()
                                                           : row.value("imageUrl").toString();
    // An image or file with either URL gets 306 x 210; anything else gets 286 x 118.
    const QSizeF size = hoverPreviewSize(!image.isEmpty());

    // The previous item's window goes before the new one is built.
    hide();
    // onPointerLeft is looked up at each Leave, so it may be set after the window exists.
    m_window = std::make_unique<PreviewView>(m_engine, m_preview, [this] {
        if (onPointerLeft)
            onPointerLeft();
    });
    // Given before setSource, so the root object is created with these values.
    m_window->setInitialProperties({{"type", type},
                                    {"title", row.value("title")},
                                    {"text", row.value("previewPanelText")},
                                    {"metadataLine", row.value("previewPanelMetadata")},
                                    {"imageUrl", image}});
    m_window->setSource(QUrl(QStringLiteral("qrc:/Brisklet/HoverPreviewPanel.qml")));
    m_shownID = id;

    // Placed before show, so the window first appears at its final position.
    place(*anchor, size);
    m_window->show();
}

void HoverPreviewWindow::place(const QRectF &anchor, const QSizeF &size)
{
    // The anchor is in panel window coordinates; adding the panel's position gives screen
    // coordinates.
    const QRectF tile = anchor.translated(m_panel.position());
    const QScreen *screen = m_panel.screen();
    // Without a screen, a 1920 x 1080 area at the origin is assumed.
    const QRectF available = screen ? QRectF(screen->availableGeometry()) : QRectF(0, 0, 1920, 1080);
    const QRectF frame(hoverPreviewOrigin(tile, size, available), size);
    // An unchanged geometry on a visible window is left alone and not reported again; a window not
    // yet shown always gets its geometry.
    if (frame.toAlignedRect() == m_window->geometry() && m_window->isVisible())
        return;
    m_window->setGeometry(frame.toAlignedRect());
    if (onFrameChange)
        onFrameChange(frame);
}

void HoverPreviewWindow::hide()
{
    // Cleared even without a window, so the next update builds the preview afresh.
    m_shownID.clear();
    if (!m_window)
        return;
    m_window->hide();
    // Dropped later: this may run inside one of the window's own events.
    m_window.release()->deleteLater();
    // Reported only when a window was actually taken down.
    if (onFrameChange)
        onFrameChange(std::nullopt);
    if (m_preview.itemID().isEmpty())
        m_preview.previewHover(false); // closed, not replaced by another tile's preview
}

} // namespace brisklet
