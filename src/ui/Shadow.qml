// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
pragma ComponentBehavior: Bound

import QtQuick

// A soft shadow under a rounded shape: fill it over the shape, then move it by `offsetY`.
// Rings of the colour, each a point wider and fainter than the last, fade out over
// `glowRadius` like a blur would, with nothing but rectangles (no shaders, no textures).
Item {
    id: shadow
    property real offsetY: 0
    property real shapeRadius: 0
    property real glowRadius: 0
    property real spread: 0 // the share of the glow that stays solid
    property color color: Theme.shadow

    readonly property int rings: Math.max(1, Math.round(shadow.glowRadius))
    readonly property real step: shadow.glowRadius / shadow.rings
    // Stacked, the rings add up to the colour's own alpha over the shape.
    readonly property real ringAlpha: 1 - Math.pow(1 - shadow.color.a, 1 / shadow.rings)

    anchors.topMargin: shadow.offsetY
    anchors.bottomMargin: -shadow.offsetY

    Repeater {
        model: shadow.visible ? shadow.rings : 0
        Rectangle {
            required property int index
            readonly property real reach: shadow.glowRadius * shadow.spread
                                          + (index + 1) * shadow.step * (1 - shadow.spread)
            x: -reach
            y: -reach
            width: shadow.width + 2 * reach
            height: shadow.height + 2 * reach
            radius: shadow.shapeRadius + reach
            color: Theme.withAlpha(shadow.color, shadow.ringAlpha)
        }
    }
}
