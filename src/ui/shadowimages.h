// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QColor>
#include <QQuickImageProvider>

namespace brisklet {

// "image://shadows/<corner radius>/<glow radius>/<spread>/<aarrggbb>": the soft glow
// around a rounded shape, already blurred, for a BorderImage to stretch around any
// size of that shape. Drawn on the CPU, so shadows need neither shaders nor the
// OpenGL scene graph.
class ShadowImageProvider final : public QQuickImageProvider {
public:
    static constexpr const char *providerName = "shadows";

    ShadowImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // How far the glow reaches beyond the shape.
    static int padding(qreal glowRadius);
    // The image: the shape's corner and the glow at each edge, with a stretchable middle.
    static QImage render(qreal cornerRadius, qreal glowRadius, qreal spread, const QColor &color);
};

} // namespace brisklet
