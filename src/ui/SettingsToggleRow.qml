// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
import QtQuick
import QtQuick.Controls.Basic

// A setting that is on or off: its symbol, title and subtitle, and a switch.
SettingsRow {
    id: row
    property bool isOn: false

    signal toggled(bool on)

    AbstractButton {
        id: toggle
        objectName: "switch:" + row.title
        width: 44
        height: 26
        checkable: true
        checked: row.isOn
        focusPolicy: Qt.TabFocus
        Accessible.role: Accessible.CheckBox
        Accessible.name: row.title
        background: Rectangle {
            radius: 13
            color: toggle.checked ? Theme.accent : Theme.wash16
            Behavior on color { ColorAnimation { duration: 150 } }
            Rectangle {
                x: toggle.checked ? parent.width - width - 2 : 2
                anchors.verticalCenter: parent.verticalCenter
                width: 22
                height: 22
                radius: 11
                color: Theme.brightText
                Behavior on x { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
            }
        }
        contentItem: Item {}
        FocusRing { shown: toggle.visualFocus; radius: 16 }
        onToggled: row.toggled(toggle.checked)
    }
}
