// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
import QtQuick
import QtQuick.Controls.Basic

// A small dark pop-up menu in the panel's own style.
Menu {
    id: menu
    padding: 6
    implicitWidth: 190
    // The control that opened the menu from the keyboard gets it back when the menu closes.
    property Item returnTo: null
    property bool keyboardReturn: false
    onClosed: {
        if (menu.keyboardReturn && menu.returnTo)
            menu.returnTo.forceActiveFocus(Qt.TabFocusReason)
        menu.keyboardReturn = false
    }
    background: Rectangle {
        radius: Theme.menuRadius
        color: Theme.menuFill
        border.width: 1
        border.color: Theme.wash10
    }
}
