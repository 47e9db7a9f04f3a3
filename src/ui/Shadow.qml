// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
import QtQuick
import Qt5Compat.GraphicalEffects

// A soft shadow under a rounded shape: fill it over the shape, then move it by `offsetY`.
RectangularGlow {
    id: shadow
    property real offsetY: 0
    property real shapeRadius: 0

    anchors.topMargin: shadow.offsetY
    anchors.bottomMargin: -shadow.offsetY
    cornerRadius: shadow.shapeRadius + shadow.glowRadius
}
