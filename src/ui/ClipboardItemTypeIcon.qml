// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
import QtQuick

// The glyph of an item type: its symbol on a rounded square of the type's colour.
Rectangle {
    id: icon
    property string type: "text"
    property real size: 48

    readonly property var look: ({
        "text": ["textformat", Theme.textIconFill, Theme.iconGlyph],
        "url": ["link", Theme.linkIconFill, Theme.linkIconSymbol],
        "code": ["chevron.left.forwardslash.chevron.right", Theme.codeIconFill, Theme.code],
        "image": ["photo", Theme.imageIconFill, Theme.imageIconSymbol],
        "file": ["doc", Theme.fileIconFill, Theme.fileIconSymbol]
    })[icon.type] ?? ["textformat", Theme.textIconFill, Theme.iconGlyph]

    width: icon.size
    height: icon.size
    radius: Math.max(0.22 * icon.size, 10)
    color: icon.look[1]

    Symbol {
        anchors.centerIn: parent
        name: icon.look[0]
        size: 0.42 * icon.size
        font.weight: Font.DemiBold
        color: icon.look[2]
    }
}
