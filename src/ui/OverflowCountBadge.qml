// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
import QtQuick

// "+N more" at the strip's end, or "N selected" in yellow while multi-selecting.
Rectangle {
    id: badge
    property int count: 0
    property int selectedCount: 0
    readonly property bool showsSelection: badge.selectedCount > 0

    width: 64
    height: 60
    radius: Theme.cardRadius
    color: Theme.buttonFill
    border.width: 1
    border.color: Theme.chromeStroke

    Column {
        anchors.centerIn: parent
        spacing: 1
        Text {
            objectName: "overflowNumber"
            anchors.horizontalCenter: parent.horizontalCenter
            text: badge.showsSelection ? String(badge.selectedCount) : "+" + badge.count
            font.pixelSize: Theme.titleSize
            font.weight: Font.Bold
            color: badge.showsSelection ? Theme.yellow : Theme.strongSymbol
        }
        Text {
            objectName: "overflowWord"
            anchors.horizontalCenter: parent.horizontalCenter
            text: badge.showsSelection ? qsTr("selected") : qsTr("more")
            font.pixelSize: Theme.smallSize
            font.weight: Font.DemiBold
            color: badge.showsSelection ? Theme.withAlpha(Theme.yellow, 0.82)
                                        : Theme.secondaryText
        }
    }
}
