// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
pragma Singleton

import QtQuick

// The panel's look in one place: its colours, type sizes and corner radii. The strip's
// tile sizes are not here: they come with the strip's layout (ClipboardStrip).
QtObject {
    // The frame and its surfaces.
    readonly property color panelFill: "black"
    readonly property color panelStroke: Qt.rgba(1, 1, 1, 0.07)
    readonly property color rowSurface: Qt.rgba(0.058, 0.06, 0.068, 1)     // tiles, cards
    readonly property color focusedTileSurface: Qt.rgba(0.09, 0.11, 0.16, 1)
    readonly property color textTileSurface: Qt.rgba(0.085, 0.085, 0.09, 1)
    readonly property color chromeFill: Qt.rgba(0.075, 0.077, 0.084, 1)    // the search field
    readonly property color chromeStroke: Qt.rgba(1, 1, 1, 0.08)
    readonly property color buttonFill: Qt.rgba(0.09, 0.09, 0.1, 1)
    readonly property color rowToggleFill: Qt.rgba(0.055, 0.06, 0.075, 0.96)
    readonly property color settingsSurface: Qt.rgba(0.07, 0.072, 0.078, 1)
    readonly property color previewSurface: Qt.rgba(0.072, 0.074, 0.08, 1)
    readonly property color menuFill: Qt.rgba(0.1, 0.1, 0.11, 0.98)
    readonly property color shadow: "black"

    // Faint white washes and hairlines on the dark surfaces, faintest first.
    readonly property color wash2: Qt.rgba(1, 1, 1, 0.02)
    readonly property color wash3: Qt.rgba(1, 1, 1, 0.03)
    readonly property color wash4: Qt.rgba(1, 1, 1, 0.04)
    readonly property color wash5: Qt.rgba(1, 1, 1, 0.05)
    readonly property color wash6: Qt.rgba(1, 1, 1, 0.06)   // dividers, resting borders
    readonly property color wash8: Qt.rgba(1, 1, 1, 0.08)   // fields, highlighted menu items
    readonly property color wash10: Qt.rgba(1, 1, 1, 0.1)
    readonly property color wash12: Qt.rgba(1, 1, 1, 0.12)
    readonly property color wash14: Qt.rgba(1, 1, 1, 0.14)  // a pressed round button
    readonly property color wash16: Qt.rgba(1, 1, 1, 0.16)  // an off switch's track
    readonly property color wash18: Qt.rgba(1, 1, 1, 0.18)  // a hovered tile's border
    readonly property color wash28: Qt.rgba(1, 1, 1, 0.28)

    // Text and symbols, strongest first.
    readonly property color brightText: "white"
    readonly property color primaryText: Qt.rgba(1, 1, 1, 0.94)
    readonly property color tileTitle: Qt.rgba(1, 1, 1, 0.93)
    readonly property color iconGlyph: Qt.rgba(1, 1, 1, 0.92)
    readonly property color strongSymbol: Qt.rgba(1, 1, 1, 0.9)
    readonly property color previewText: Qt.rgba(1, 1, 1, 0.88)
    readonly property color symbol: Qt.rgba(1, 1, 1, 0.84)
    readonly property color previewCaption: Qt.rgba(1, 1, 1, 0.82)
    readonly property color settingsValue: Qt.rgba(1, 1, 1, 0.8)
    readonly property color mutedSymbol: Qt.rgba(1, 1, 1, 0.76)
    readonly property color badgeSymbol: Qt.rgba(1, 1, 1, 0.72)
    readonly property color placeholderSymbol: Qt.rgba(1, 1, 1, 0.66)
    readonly property color secondaryText: Qt.rgba(1, 1, 1, 0.58)
    readonly property color faintSymbol: Qt.rgba(1, 1, 1, 0.56)
    readonly property color placeholderText: Qt.rgba(1, 1, 1, 0.5)
    readonly property color tertiaryText: Qt.rgba(1, 1, 1, 0.48)
    readonly property color emptyPreviewSymbol: Qt.rgba(1, 1, 1, 0.46)
    readonly property color textOnYellow: Qt.rgba(0, 0, 0, 0.88)

    // Dark marks over pictures and colours.
    readonly property color scrim24: Qt.rgba(0, 0, 0, 0.24)
    readonly property color scrim26: Qt.rgba(0, 0, 0, 0.26)
    readonly property color scrim42: Qt.rgba(0, 0, 0, 0.42)
    readonly property color scrim74: Qt.rgba(0, 0, 0, 0.74)
    readonly property color checkMark: Qt.rgba(0, 0, 0, 0.82)
    readonly property color selectedRing: Qt.rgba(0, 0, 0, 0.18)

    // Colours that mean something.
    readonly property color accent: Qt.rgba(0.24, 0.49, 0.97, 1)
    readonly property color focusRing: Qt.rgba(0.36, 0.6, 1, 1)
    readonly property color systemBlue: "#0a84ff"
    readonly property color textSelection: Qt.rgba(0.04, 0.52, 1, 0.5)
    readonly property color yellow: Qt.rgba(1, 0.67, 0.1, 1)         // multi-selection
    readonly property color accessYellow: Qt.rgba(1, 0.76, 0.24, 1)  // the access card's button
    readonly property color warning: Qt.rgba(1, 0.66, 0.36, 1)
    readonly property color destructive: Qt.rgba(1, 0.34, 0.28, 1)
    readonly property color success: Qt.rgba(0.35, 0.87, 0.48, 1)
    readonly property color updateBlue: Qt.rgba(0.16, 0.52, 1, 1)
    readonly property color updateButton: Qt.rgba(0.12, 0.49, 1, 1)
    readonly property color updateButtonDown: Qt.rgba(0.10, 0.42, 0.88, 1)
    readonly property color companionGlow: Qt.rgba(0.18, 0.53, 1, 1)

    // Each item type: its icon's fill and symbol, its label in the preview, its tile's text.
    readonly property color textIconFill: Qt.rgba(1, 1, 1, 0.08)
    readonly property color linkIconFill: Qt.rgba(0.1, 0.23, 0.16, 1)
    readonly property color linkIconSymbol: Qt.rgba(0.39, 0.91, 0.56, 1)
    readonly property color codeIconFill: Qt.rgba(0.19, 0.16, 0.12, 1)
    readonly property color code: Qt.rgba(1, 0.68, 0.26, 1)
    readonly property color imageIconFill: Qt.rgba(0.08, 0.18, 0.29, 1)
    readonly property color imageIconSymbol: Qt.rgba(0.44, 0.74, 1, 1)
    readonly property color fileIconFill: Qt.rgba(0.18, 0.15, 0.28, 1)
    readonly property color fileIconSymbol: Qt.rgba(0.72, 0.55, 1, 1)
    readonly property color imageLabel: Qt.rgba(0.65, 0.78, 1, 1)
    readonly property color fileLabel: Qt.rgba(0.78, 0.84, 0.9, 1)
    readonly property color folderSymbol: Qt.rgba(0.25, 0.65, 1, 1)
    readonly property color siteGlyphFill: Qt.rgba(0.16, 0.11, 0.28, 1)
    readonly property color codeText: Qt.rgba(0.98, 0.78, 0.42, 1)
    readonly property color plainText: Qt.rgba(0.48, 0.92, 0.62, 1)
    readonly property color plainTextLabel: Qt.rgba(0.35, 0.87, 0.48, 0.9)

    // A theme colour at another opacity (states that fade one colour in and out).
    function withAlpha(base: color, alpha: real): color {
        return Qt.rgba(base.r, base.g, base.b, alpha)
    }

    // Type sizes, in pixels.
    readonly property int captionSize: 9
    readonly property int smallSize: 10
    readonly property int footnoteSize: 11
    readonly property int subheadSize: 12
    readonly property int bodySize: 13
    readonly property int calloutSize: 14
    readonly property int headlineSize: 15
    readonly property int titleSize: 16
    readonly property int glyphSize: 17
    readonly property int largeTitleSize: 18

    // Corner radii.
    readonly property real capRadius: 10
    readonly property real menuRadius: 12
    readonly property real fieldRadius: 12      // small fields and buttons of the settings page
    readonly property real previewRadius: 14
    readonly property real cardRadius: 16       // badges, inner cards
    readonly property real pillRadius: 20       // the search field, the clear card
    readonly property real settingsCardRadius: 22
    readonly property real stripRadius: 24
    readonly property real panelRadius: 28
}
