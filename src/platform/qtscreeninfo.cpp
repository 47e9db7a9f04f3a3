// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "qtscreeninfo.h"

#include <QGuiApplication>
#include <QScreen>

namespace brisklet {

namespace {
std::optional<ScreenGeometry> geometryOf(const QScreen *screen)
{
    if (!screen)
        return std::nullopt;
    return ScreenGeometry{QRectF(screen->geometry()), {}, {}}; // no notch on these screens
}
} // namespace

std::optional<ScreenGeometry> QtScreenInfo::screenAt(QPointF point) const
{
    if (const QScreen *screen = QGuiApplication::screenAt(point.toPoint()))
        return geometryOf(screen);
    return primaryScreen();
}

std::optional<ScreenGeometry> QtScreenInfo::primaryScreen() const
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return geometryOf(screen);
    const QList<QScreen *> screens = QGuiApplication::screens();
    return screens.isEmpty() ? std::nullopt : geometryOf(screens.first());
}

QList<ScreenGeometry> QtScreenInfo::screens() const
{
    QList<ScreenGeometry> all;
    for (const QScreen *screen : QGuiApplication::screens())
        all.append(*geometryOf(screen));
    return all;
}

} // namespace brisklet
