// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
import QtQuick
import QtQuick.Controls.Basic

// One entry of a settings menu; destructive ones are red, the chosen one has a check.
MenuItem {
    id: item
    property bool destructive: false
    objectName: "menuItem:" + item.text
    checkable: !item.destructive
    implicitHeight: 32
    leftPadding: 28
    indicator: Symbol {
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        visible: item.checked
        name: "checkmark"
        size: 12
        color: "white"
    }
    contentItem: Text {
        text: item.text
        font.pixelSize: 13
        font.weight: Font.Medium
        color: item.destructive ? Qt.rgba(1, 0.34, 0.28, 1) : "white"
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 8
        color: item.highlighted ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
    }
}
