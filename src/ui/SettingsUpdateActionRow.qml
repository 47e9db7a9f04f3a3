// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
import QtQuick
import QtQuick.Controls.Basic

// A row whose control is a blue button ("Check Now").
SettingsRow {
    id: row
    property string buttonTitle

    signal action()

    height: 82
    systemImage: "arrow.up.circle"
    symbolColor: Qt.rgba(0.16, 0.52, 1, 1)
    symbolSize: 23
    symbolWeight: Font.Medium
    titleWeight: Font.DemiBold

    AbstractButton {
        id: button
        objectName: "action:" + row.buttonTitle
        height: 38
        leftPadding: 14
        rightPadding: 14
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        focusPolicy: Qt.TabFocus
        Accessible.name: row.buttonTitle
        background: Rectangle {
            radius: 12
            color: button.down ? Qt.rgba(0.10, 0.42, 0.88, 1) : Qt.rgba(0.12, 0.49, 1, 1)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.16)
        }
        contentItem: Row {
            spacing: 6
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "arrow.triangle.2.circlepath"
                size: 15
                font.weight: Font.DemiBold
                color: "white"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: row.buttonTitle
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: "white"
            }
        }
        FocusRing { shown: button.visualFocus; radius: 15 }
        onClicked: row.action()
    }
}
