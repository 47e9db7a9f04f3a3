// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/screeninfo.h"

#include <QRectF>
#include <QSizeF>

#include <optional>

namespace brisklet {

// The panel's sizes and places: pure computations over a screen and two model flags.
namespace overlaygeometry {

inline constexpr qreal fallbackNotchWidth = 188;
inline constexpr qreal collapsedHeight = 34;
inline constexpr qreal minimumExpandedWidth = 1040;
inline constexpr qreal expandedHorizontalPadding = 860;
inline constexpr qreal stripExpandedHeight = 144;
inline constexpr qreal twoRowStripExpandedHeight = 228;
inline constexpr qreal settingsExpandedHeight = 680;
inline constexpr qreal screenWidthMargin = 28;
inline constexpr qreal screenHeightMargin = 24;
inline constexpr qreal hoverForgiveness = 10;

// The gap between the two top areas, or the fallback width without a notch.
qreal notchWidth(const ScreenGeometry &screen);
// Centred horizontally, hanging from the top edge; the origin floored.
QRectF panelFrame(QSizeF size, const ScreenGeometry &screen);
QRectF collapsedNotchRect(const ScreenGeometry &screen);
QSizeF expandedSize(const ScreenGeometry &screen, bool isShowingSettings, bool usesTwoRowClipboardLayout);
// The rectangle grown by `margin` on every side.
QRectF grown(const QRectF &rect, qreal margin);

} // namespace overlaygeometry
} // namespace brisklet
