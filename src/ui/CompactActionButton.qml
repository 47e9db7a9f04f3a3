// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
import QtQuick
import QtQuick.Controls.Basic

// A round 44-point button with one symbol, filled with the accent while active.
AbstractButton {
    id: button
    property string systemImage
    property bool isActive: false
    property string helpText

    implicitWidth: 44
    implicitHeight: 44
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    opacity: button.enabled ? 1 : 0.45
    Accessible.name: button.helpText
    Accessible.ignored: !button.visible
    // Qt Quick 6.4 leaves a screen reader's "Press" to the button itself.
    Accessible.onPressAction: if (button.enabled) button.clicked()
    ToolTip.text: button.helpText
    ToolTip.visible: button.hovered && button.helpText !== ""
    ToolTip.delay: 800

    background: Rectangle {
        radius: width / 2
        color: button.isActive ? Theme.withAlpha(Theme.accent, 0.92)
                               : Theme.buttonFill
        border.width: 1
        border.color: button.isActive ? Theme.withAlpha(Theme.accent, 0.2)
                                      : Theme.chromeStroke
    }
    FocusRing { shown: button.visualFocus; radius: width / 2 }
    contentItem: Symbol {
        name: button.systemImage
        size: 17
        font.weight: Font.Medium
        color: button.isActive ? Theme.brightText : Theme.symbol
    }
}
