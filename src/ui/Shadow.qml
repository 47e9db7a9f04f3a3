// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
import QtQuick

// A soft shadow under a rounded shape: fill it over the shape, then move it by `offsetY`.
// The glow is a pre-blurred picture stretched around the shape.
BorderImage {
    id: shadow
    property real offsetY: 0
    property real shapeRadius: 0
    property real glowRadius: 0
    property real spread: 0
    property color color: "black"

    readonly property int pad: Math.ceil(Math.max(0, shadow.glowRadius) * 2)
    readonly property int edge: Math.ceil(shadow.shapeRadius) + shadow.pad

    anchors.leftMargin: -shadow.pad
    anchors.rightMargin: -shadow.pad
    anchors.topMargin: shadow.offsetY - shadow.pad
    anchors.bottomMargin: -shadow.offsetY - shadow.pad
    border { left: shadow.edge; right: shadow.edge; top: shadow.edge; bottom: shadow.edge }
    source: "image://shadows/" + Math.ceil(shadow.shapeRadius) + "/" + shadow.glowRadius + "/" + shadow.spread + "/"
            + shadow.color.toString().replace("#", "")
    cache: true
}
