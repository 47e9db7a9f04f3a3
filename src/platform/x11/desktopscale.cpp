// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "desktopscale.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace brisklet::x11 {

namespace {

// Qt's X11 back end gives every screen of a desktop the same ratio.
qreal ratio()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

} // namespace

QPointF toIndependentPixels(QPoint devicePixels)
{
    return QPointF(devicePixels) / ratio();
}

QPoint toDevicePixels(QPointF independentPixels)
{
    const QPointF scaled = independentPixels * ratio();
    return QPoint(int(std::lround(scaled.x())), int(std::lround(scaled.y())));
}

} // namespace brisklet::x11
