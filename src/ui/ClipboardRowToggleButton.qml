// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
import QtQuick
import QtQuick.Controls.Basic

// The capsule that switches the strip between one row and two.
AbstractButton {
    id: toggle
    property bool isTwoRowLayout: false

    implicitWidth: 42
    implicitHeight: 28
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Accessible.name: toggle.isTwoRowLayout ? qsTr("Show one clipboard row") : qsTr("Show two clipboard rows")
    // Screen readers read the description after the name: the layout shown now.
    Accessible.description: toggle.isTwoRowLayout ? qsTr("Two rows") : qsTr("One row")
    Accessible.ignored: !toggle.visible
    Accessible.onPressAction: toggle.clicked() // a screen reader's "Press"
    ToolTip.text: toggle.isTwoRowLayout ? qsTr("Show one row") : qsTr("Show two rows")
    ToolTip.visible: toggle.hovered
    ToolTip.delay: 800

    background: Rectangle {
        radius: height / 2
        color: Theme.rowToggleFill
        border.width: 1
        border.color: Theme.wash12
    }
    FocusRing { shown: toggle.visualFocus; radius: height / 2 }
    contentItem: Symbol {
        name: toggle.isTwoRowLayout ? "chevron.up" : "chevron.down"
        size: 13
        font.weight: Font.Bold
        color: Theme.strongSymbol
    }
}
