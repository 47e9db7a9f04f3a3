// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
import QtQuick

// "+N more" at the strip's end, or "N selected" in yellow while multi-selecting.
Rectangle {
    id: badge
    property int count: 0
    property int selectedCount: 0
    property color yellow: Qt.rgba(1, 0.67, 0.1, 1)
    readonly property bool showsSelection: badge.selectedCount > 0

    width: 64
    height: 60
    radius: 16
    color: Qt.rgba(0.09, 0.09, 0.1, 1)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.08)

    Column {
        anchors.centerIn: parent
        spacing: 1
        Text {
            objectName: "overflowNumber"
            anchors.horizontalCenter: parent.horizontalCenter
            text: badge.showsSelection ? String(badge.selectedCount) : "+" + badge.count
            font.pixelSize: 16
            font.weight: Font.Bold
            color: badge.showsSelection ? badge.yellow : Qt.rgba(1, 1, 1, 0.9)
        }
        Text {
            objectName: "overflowWord"
            anchors.horizontalCenter: parent.horizontalCenter
            text: badge.showsSelection ? qsTr("selected") : qsTr("more")
            font.pixelSize: 10
            font.weight: Font.DemiBold
            color: badge.showsSelection ? Qt.rgba(badge.yellow.r, badge.yellow.g, badge.yellow.b, 0.82)
                                        : Qt.rgba(1, 1, 1, 0.58)
        }
    }
}
