// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
import QtQuick

// The round mark of multi-selection: a yellow check when chosen, an empty ring otherwise.
Item {
    id: indicator
    property bool isSelected: false
    property color yellow: Qt.rgba(1, 0.67, 0.1, 1)

    width: 22
    height: 22

    Shadow {
        anchors.fill: mark
        offsetY: 2
        shapeRadius: 11
        glowRadius: 2.5
        color: Qt.rgba(0, 0, 0, 0.24)
    }
    Rectangle {
        id: mark
        anchors.fill: parent
        radius: 11
        color: indicator.isSelected ? indicator.yellow : Qt.rgba(0, 0, 0, 0.74)
        border.width: 1.5
        border.color: indicator.isSelected ? Qt.rgba(0, 0, 0, 0.18) : Qt.rgba(1, 1, 1, 0.58)

        Symbol {
            anchors.centerIn: parent
            visible: indicator.isSelected
            name: "checkmark"
            size: 10
            font.weight: Font.Bold
            color: Qt.rgba(0, 0, 0, 0.82)
        }
    }
}
