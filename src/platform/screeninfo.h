// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

namespace brisklet {

// One screen in device-independent pixels (origin top left, y downward), with the
// two areas beside a camera housing when it has one (Linux screens report none).
struct ScreenGeometry {
    QRectF frame;
    std::optional<QRectF> auxiliaryTopLeftArea;
    std::optional<QRectF> auxiliaryTopRightArea;
    bool operator==(const ScreenGeometry &) const = default;
};

// The screens the panel can be on.
class ScreenInfo {
public:
    ScreenInfo() = default;
    virtual ~ScreenInfo() = default;
    ScreenInfo(const ScreenInfo &) = delete;
    ScreenInfo &operator=(const ScreenInfo &) = delete;

    // The screen that holds `point`, else the primary screen, else any; nullopt when
    // there is no screen at all.
    virtual std::optional<ScreenGeometry> screenAt(QPointF point) const = 0;
    // The primary screen, else any; nullopt when there is none.
    virtual std::optional<ScreenGeometry> primaryScreen() const = 0;
    // Every screen (monitor) of the desktop; empty when there is none.
    virtual QList<ScreenGeometry> screens() const = 0;
};

} // namespace brisklet
