// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
import QtQuick
import "symbols.js" as Symbols

// One symbol of the icon font, `size` points high, centred in its box.
Text {
    id: symbol
    property string name
    property real size: 17

    text: Symbols.glyph(symbol.name)
    font.family: "Material Icons"
    font.pixelSize: Math.round(symbol.size * 1.2)
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
