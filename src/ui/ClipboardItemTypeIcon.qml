// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
import QtQuick

// The glyph of an item type: its symbol on a rounded square of the type's colour.
Rectangle {
    id: icon
    property string type: "text"
    property real size: 48

    readonly property var look: ({
        "text": ["textformat", Qt.rgba(1, 1, 1, 0.08), Qt.rgba(1, 1, 1, 0.92)],
        "url": ["link", Qt.rgba(0.1, 0.23, 0.16, 1), Qt.rgba(0.39, 0.91, 0.56, 1)],
        "code": ["chevron.left.forwardslash.chevron.right", Qt.rgba(0.19, 0.16, 0.12, 1), Qt.rgba(1, 0.68, 0.26, 1)],
        "image": ["photo", Qt.rgba(0.08, 0.18, 0.29, 1), Qt.rgba(0.44, 0.74, 1, 1)],
        "file": ["doc", Qt.rgba(0.18, 0.15, 0.28, 1), Qt.rgba(0.72, 0.55, 1, 1)]
    })[icon.type] ?? ["textformat", Qt.rgba(1, 1, 1, 0.08), Qt.rgba(1, 1, 1, 0.92)]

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
