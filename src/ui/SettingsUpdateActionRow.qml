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
    symbolColor: Theme.updateBlue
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
            radius: Theme.fieldRadius
            color: button.down ? Theme.updateButtonDown : Theme.updateButton
            border.width: 1
            border.color: Theme.wash16
        }
        contentItem: Row {
            spacing: 6
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "arrow.triangle.2.circlepath"
                size: 15
                font.weight: Font.DemiBold
                color: Theme.brightText
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: row.buttonTitle
                font.pixelSize: Theme.calloutSize
                font.weight: Font.DemiBold
                color: Theme.brightText
            }
        }
        FocusRing { shown: button.visualFocus; radius: 15 }
        onClicked: row.action()
    }
}
