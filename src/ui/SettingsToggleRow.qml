// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
import QtQuick
import QtQuick.Controls.Basic

// A setting that is on or off: its symbol, title and subtitle, and a switch.
Item {
    id: row
    property string title
    property string subtitle
    property string systemImage
    property bool isOn: false
    property bool showsDivider: false
    property color accent: Qt.rgba(0.24, 0.49, 0.97, 1)

    signal toggled(bool on)

    width: parent ? parent.width : 0
    height: row.subtitle !== "" ? 88 : 68

    Row {
        anchors { left: parent.left; right: parent.right; leftMargin: 18; rightMargin: 18; verticalCenter: parent.verticalCenter }
        spacing: 14
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            width: 28
            name: row.systemImage
            size: 18
            font.weight: Font.Medium
            color: Qt.rgba(1, 1, 1, 0.84)
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 28 - toggle.width - 2 * parent.spacing
            Text {
                width: parent.width
                text: row.title
                font.pixelSize: 16
                font.weight: Font.Medium
                color: Qt.rgba(1, 1, 1, 0.94)
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                visible: row.subtitle !== ""
                text: row.subtitle
                font.pixelSize: 13
                color: Qt.rgba(1, 1, 1, 0.58)
                wrapMode: Text.WordWrap
            }
        }
        AbstractButton {
            id: toggle
            objectName: "switch:" + row.title
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 26
            checkable: true
            checked: row.isOn
            focusPolicy: Qt.NoFocus
            Accessible.role: Accessible.CheckBox
            Accessible.name: row.title
            background: Rectangle {
                radius: 13
                color: toggle.checked ? row.accent : Qt.rgba(1, 1, 1, 0.16)
                Behavior on color { ColorAnimation { duration: 150 } }
                Rectangle {
                    x: toggle.checked ? parent.width - width - 2 : 2
                    anchors.verticalCenter: parent.verticalCenter
                    width: 22
                    height: 22
                    radius: 11
                    color: "white"
                    Behavior on x { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
                }
            }
            contentItem: Item {}
            onToggled: row.toggled(toggle.checked)
        }
    }
    Rectangle {
        visible: row.showsDivider
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: 18; rightMargin: 18 }
        height: 1
        color: Qt.rgba(1, 1, 1, 0.06)
    }
}
