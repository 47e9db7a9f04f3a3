// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
import QtQuick

// The round mark of multi-selection: a yellow check when chosen, an empty ring otherwise.
Item {
    id: indicator
    property bool isSelected: false

    width: 22
    height: 22

    Shadow {
        anchors.fill: mark
        offsetY: 2
        shapeRadius: 11
        glowRadius: 2.5
        color: Theme.scrim24
    }
    Rectangle {
        id: mark
        anchors.fill: parent
        radius: 11
        color: indicator.isSelected ? Theme.yellow : Theme.scrim74
        border.width: 1.5
        border.color: indicator.isSelected ? Theme.selectedRing : Theme.secondaryText

        Symbol {
            anchors.centerIn: parent
            visible: indicator.isSelected
            name: "checkmark"
            size: 10
            font.weight: Font.Bold
            color: Theme.checkMark
        }
    }
}
