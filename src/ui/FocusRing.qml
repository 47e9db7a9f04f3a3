// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
import QtQuick

// The ring around the control the keyboard is on: drawn just outside its parent while
// `shown` (a control's visualFocus, which only the keyboard sets).
Rectangle {
    property bool shown: false
    property real inset: -3
    anchors.fill: parent
    anchors.margins: inset
    visible: shown
    color: "transparent"
    border.width: 2
    border.color: Theme.focusRing
    z: 10
}
