// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "ui/shadowimages.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace brisklet {

namespace {

// One pass of a box blur of radius `r` over the rows (horizontal) or columns of an
// 8-bit mask; three passes come close to a Gaussian.
void boxBlur(QImage &mask, int r, bool horizontal)
{
    if (r <= 0)
        return;
    const int width = mask.width();
    const int height = mask.height();
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    std::vector<int> line(static_cast<size_t>(length));
    for (int l = 0; l < lines; ++l) {
        const auto at = [&](int i) -> uchar & { return horizontal ? mask.scanLine(l)[i] : mask.scanLine(i)[l]; };
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = at(i);
        int sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += (i >= 0 && i < length) ? line[size_t(i)] : 0;
        for (int i = 0; i < length; ++i) {
            at(i) = uchar(sum / (2 * r + 1));
            const int leaving = i - r;
            const int entering = i + r + 1;
            sum -= (leaving >= 0) ? line[size_t(leaving)] : 0;
            sum += (entering < length) ? line[size_t(entering)] : 0;
        }
    }
}

} // namespace

int ShadowImageProvider::padding(qreal glowRadius)
{
    return int(std::ceil(std::max<qreal>(0, glowRadius) * 2));
}

QImage ShadowImageProvider::render(qreal cornerRadius, qreal glowRadius, qreal spread, const QColor &color)
{
    cornerRadius = std::clamp<qreal>(cornerRadius, 0, 64);
    glowRadius = std::clamp<qreal>(glowRadius, 0, 32);
    spread = std::clamp<qreal>(spread, 0, 1);
    const int pad = padding(glowRadius);
    const int edge = int(std::ceil(cornerRadius)) + pad;
    const int side = 2 * edge + 2;
    QImage mask(side, side, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal grow = glowRadius * spread;
        const QRectF shape = QRectF(pad, pad, side - 2 * pad, side - 2 * pad).adjusted(-grow, -grow, grow, grow);
        QPainterPath path;
        path.addRoundedRect(shape, cornerRadius + grow, cornerRadius + grow);
        painter.fillPath(path, Qt::black);
    }
    const int blur = int(std::round(glowRadius * (1 - spread) / 1.5));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(mask, blur, true);
        boxBlur(mask, blur, false);
    }
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < side; ++y) {
        const uchar *alpha = mask.constScanLine(y);
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const int a = alpha[x] * color.alpha() / 255;
            out[x] = qRgba(color.red() * a / 255, color.green() * a / 255, color.blue() * a / 255, a);
        }
    }
    return image;
}

QImage ShadowImageProvider::requestImage(const QString &id, QSize *size, const QSize &)
{
    const QStringList parts = id.split(QLatin1Char('/'));
    QImage image;
    if (parts.size() == 4) {
        const QColor color = QColor::fromString(QLatin1Char('#') + parts[3]); // #aarrggbb
        image = render(parts[0].toDouble(), parts[1].toDouble(), parts[2].toDouble(),
                       color.isValid() ? color : QColor(Qt::black));
    }
    if (size)
        *size = image.size();
    return image;
}

} // namespace brisklet
