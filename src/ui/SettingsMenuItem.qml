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
        color: Theme.brightText
    }
    contentItem: Text {
        text: item.text
        font.pixelSize: Theme.bodySize
        font.weight: Font.Medium
        color: item.destructive ? Theme.destructive : Theme.brightText
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 8
        color: item.highlighted ? Theme.wash8 : "transparent"
    }
}
