// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QPoint>
#include <QPointF>

namespace brisklet::x11 {

// The X server speaks device pixels; Brisklet's platform interfaces speak
// device-independent pixels (Qt's, with QT_SCALE_FACTOR and the screen's ratio
// applied). These two are the only conversion between them.
QPointF toIndependentPixels(QPoint devicePixels);
QPoint toDevicePixels(QPointF independentPixels);

} // namespace brisklet::x11
