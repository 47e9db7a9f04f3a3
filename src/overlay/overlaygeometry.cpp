// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "overlaygeometry.h"

#include <algorithm>
#include <cmath>

namespace brisklet::overlaygeometry {

namespace {

std::optional<qreal> notchGap(const ScreenGeometry &screen)
{
    if (!screen.auxiliaryTopLeftArea || !screen.auxiliaryTopRightArea)
        return std::nullopt;
    const qreal gap = std::max<qreal>(0, screen.auxiliaryTopRightArea->left() - screen.auxiliaryTopLeftArea->right());
    return gap > 0 ? std::optional(gap) : std::nullopt;
}

} // namespace

qreal notchWidth(const ScreenGeometry &screen)
{
    return notchGap(screen).value_or(fallbackNotchWidth);
}

QRectF panelFrame(QSizeF size, const ScreenGeometry &screen)
{
    return QRectF(std::floor(screen.frame.center().x() - 0.5 * size.width()), std::floor(screen.frame.top()),
                  size.width(), size.height());
}

QRectF collapsedNotchRect(const ScreenGeometry &screen)
{
    return panelFrame(QSizeF(notchWidth(screen), collapsedHeight), screen);
}

QSizeF expandedSize(const ScreenGeometry &screen, bool isShowingSettings, bool usesTwoRowClipboardLayout)
{
    const std::optional<qreal> gap = notchGap(screen);
    const qreal width = gap ? std::max(*gap + expandedHorizontalPadding, minimumExpandedWidth)
                            : fallbackNotchWidth + expandedHorizontalPadding;
    const qreal height = isShowingSettings           ? settingsExpandedHeight
                         : usesTwoRowClipboardLayout ? twoRowStripExpandedHeight
                                                     : stripExpandedHeight;
    return QSizeF(std::min(width, screen.frame.width() - screenWidthMargin),
                  std::min(height, screen.frame.height() - screenHeightMargin));
}

QRectF grown(const QRectF &rect, qreal margin)
{
    return rect.adjusted(-margin, -margin, margin, margin);
}

} // namespace brisklet::overlaygeometry
