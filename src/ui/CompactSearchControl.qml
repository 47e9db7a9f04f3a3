// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic

// The round search button at the start of the row; pressed, it widens into a field that
// filters the history on every keystroke. It folds back when it loses the keyboard with
// nothing typed; a search in progress keeps it open. It never clears the search itself.
Rectangle {
    id: control
    property string searchText
    // What the search found, when a screen reader should hear it ("No matches"), or "".
    property string searchStatus
    property bool isExpanded: false
    readonly property bool isFocused: field.activeFocus
    readonly property bool showsField: control.isExpanded || control.searchText !== ""

    // Every edit of the field.
    signal edited(string text)

    function open() {
        control.isExpanded = true
        // The panel does not activate Brisklet; the field asks for the keyboard itself.
        if (control.Window.window)
            control.Window.window.requestActivate()
        field.forceActiveFocus()
        field.cursorPosition = field.length
    }

    width: control.showsField ? 200 : 56
    height: 56
    radius: Theme.pillRadius
    color: Theme.chromeFill
    // The field's own ring: the whole control is lit while the keyboard is in it.
    border.width: field.activeFocus ? 2 : 1
    border.color: field.activeFocus ? Theme.focusRing : Theme.chromeStroke
    Behavior on width { NumberAnimation { duration: 260; easing.type: Easing.OutCubic } }

    AbstractButton {
        id: magnifier
        objectName: "searchButton"
        x: 6
        anchors.verticalCenter: parent.verticalCenter
        width: 44
        height: 44
        focusPolicy: Qt.TabFocus
        Accessible.name: qsTr("Search")
        Accessible.ignored: !magnifier.visible
        Accessible.onPressAction: magnifier.clicked() // a screen reader's "Press"
        contentItem: Symbol {
            name: "magnifyingglass"
            size: 20
            font.weight: Font.Medium
            color: Theme.mutedSymbol
        }
        background: Item {}
        FocusRing { shown: magnifier.visualFocus; radius: 16 }
        onClicked: control.open()
    }

    TextField {
        id: field
        objectName: "searchField"
        anchors { left: magnifier.right; leftMargin: 4; verticalCenter: parent.verticalCenter }
        width: 148
        visible: opacity > 0
        opacity: control.showsField ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 180 } }
        transform: Translate {
            x: control.showsField ? 0 : -12
            Behavior on x { NumberAnimation { duration: 260; easing.type: Easing.OutCubic } }
        }
        text: control.searchText
        placeholderText: qsTr("Search clipboard...")
        Accessible.name: qsTr("Search clipboard history")
        // The field keeps the keyboard while typing: what the search found is said with it.
        Accessible.description: control.searchStatus
        Accessible.searchEdit: true
        Accessible.ignored: !field.visible
        placeholderTextColor: Theme.placeholderText
        color: Theme.brightText
        selectionColor: Theme.textSelection
        selectedTextColor: Theme.brightText
        font.pixelSize: Theme.bodySize
        font.weight: Font.Medium
        leftPadding: 0
        rightPadding: 0
        background: Item {}
        cursorDelegate: Rectangle {
            objectName: "searchCaret"
            width: 2
            color: Theme.systemBlue
            visible: field.cursorVisible
        }
        onTextEdited: control.edited(field.text)
        onActiveFocusChanged: {
            if (!field.activeFocus && control.searchText === "")
                control.isExpanded = false
        }
    }
}
