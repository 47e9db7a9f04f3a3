// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "quickoverlaypanel.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QSurfaceFormat>

namespace brisklet {

QuickOverlayPanel::QuickOverlayPanel()
{
    QSurfaceFormat format = this->format();
    format.setAlphaBufferSize(8);
    setFormat(format);
    setColor(Qt::transparent);
    setFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    setResizeMode(QQuickView::SizeRootObjectToView);
    setTitle(QStringLiteral("Brisklet"));

    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setGeometry(value.toRectF().toAlignedRect()); });
}

QuickOverlayPanel::~QuickOverlayPanel() = default;

bool QuickOverlayPanel::loadContent(const QVariantMap &properties)
{
    setInitialProperties(properties);
    setSource(QUrl(QStringLiteral("qrc:/Brisklet/ContentView.qml")));
    return status() == QQuickView::Ready && rootObject();
}

QRectF QuickOverlayPanel::frame() const
{
    return geometry();
}

void QuickOverlayPanel::setContentExpanded(bool expanded)
{
    m_contentExpanded = expanded;
    if (QQuickItem *root = rootObject())
        root->setProperty("isExpanded", expanded);
}

void QuickOverlayPanel::setFrame(const QRectF &frame, std::optional<std::chrono::milliseconds> animation)
{
    // The content learns the width it is growing to before the animation starts: the
    // page lays its strip out for that width, not for the first frame's.
    if (QQuickItem *root = rootObject())
        root->setProperty("finalWidth", frame.width());
    m_animation.stop();
    if (!animation || !isVisible()) {
        setGeometry(frame.toAlignedRect());
        return;
    }
    m_animation.setStartValue(QRectF(geometry()));
    m_animation.setEndValue(frame);
    m_animation.setDuration(int(animation->count()));
    m_animation.start();
}

void QuickOverlayPanel::orderFront()
{
    show();
    raise();
}

void QuickOverlayPanel::makeKey()
{
    // An unmanaged window that asks for the keyboard gets it while the window the
    // user was in stays the window manager's active one.
    requestActivate();
}

void QuickOverlayPanel::reportCommandModifier(bool held)
{
    if (held == m_commandHeld)
        return;
    m_commandHeld = held;
    if (onCommandModifierChanged)
        onCommandModifierChanged(held);
}

bool QuickOverlayPanel::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter: call(onMouseEntered); break;
    case QEvent::Leave: call(onMouseExited); break;
    case QEvent::MouseMove: call(onMouseMoved); break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            call(onMouseReleased);
        break;
    case QEvent::FocusOut:
        reportCommandModifier(false); // the keyboard went elsewhere: Ctrl is no longer held here
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (onKeyIntercept && onKeyIntercept(*key))
            return true;
        reportCommandModifier(key->modifiers().testFlag(Qt::ControlModifier) ||
                              (event->type() == QEvent::KeyPress && key->key() == Qt::Key_Control));
        if (event->type() == QEvent::KeyRelease && key->key() == Qt::Key_Control)
            reportCommandModifier(false);
        // Folded, the panel shows nothing a key could act on.
        if (event->type() == QEvent::KeyPress && m_contentExpanded && onKeyPress && onKeyPress(*key))
            return true;
        break;
    }
    default: break;
    }
    return QQuickView::event(event);
}

} // namespace brisklet
