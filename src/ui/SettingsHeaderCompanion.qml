// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
import QtQuick

// The puppy beside the settings title, on a soft blue glow. Decoration only.
Item {
    id: companion
    property url source: "BriskletMascot.svg"

    width: 122
    height: 92
    Accessible.ignored: true

    // The glow: a radial gradient that fades out well inside its 118 by 82 ellipse, so
    // its edge is as soft as a blurred one. Painted once.
    Canvas {
        anchors.centerIn: parent
        width: 118
        height: 82
        renderStrategy: Canvas.Immediate
        onPaint: {
            const context = getContext("2d")
            context.reset()
            context.scale(1, height / width)
            const r = width / 2
            const glow = context.createRadialGradient(r, r, 4, r, r, r)
            glow.addColorStop(0, Theme.withAlpha(Theme.companionGlow, 0.42))
            glow.addColorStop(0.45, Theme.withAlpha(Theme.companionGlow, 0.16))
            glow.addColorStop(1, Theme.withAlpha(Theme.companionGlow, 0))
            context.fillStyle = glow
            context.fillRect(0, 0, width, width)
        }
    }
    Image {
        anchors.centerIn: parent
        width: 110
        height: 86
        source: companion.source
        sourceSize.width: 110
        sourceSize.height: 86
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
}
