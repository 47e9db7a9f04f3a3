// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
import QtQuick

// What the strip shows when nothing is in it: an empty history (with the sad puppy) or
// a search that matched nothing (with the stack symbol).
Rectangle {
    id: state
    property string title
    property string message
    property string illustration   // a picture beside the module's files, "" for the symbol

    // Shown in place of the strip, it says why the strip is empty.
    Accessible.role: Accessible.StatusBar
    Accessible.name: state.title
    Accessible.description: state.message
    Accessible.ignored: !state.visible

    radius: Theme.stripRadius
    color: Theme.rowSurface
    border.width: 1
    border.color: Theme.chromeStroke

    Row {
        anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
        spacing: 12

        Image {
            visible: state.illustration !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: 64
            height: 64
            source: state.visible ? state.illustration : ""
            sourceSize.width: 128
            sourceSize.height: 128
            fillMode: Image.PreserveAspectFit
            cache: false // drawn rarely; the pixmap cache would keep it for the whole run
        }
        Rectangle {
            visible: state.illustration === ""
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44
            radius: Theme.cardRadius
            color: Theme.wash3
            Symbol {
                anchors.centerIn: parent
                name: "square.stack"
                size: 18
                font.weight: Font.DemiBold
                color: Theme.placeholderSymbol
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: state.illustration !== "" ? 3 : 4
            Text {
                objectName: "emptyTitle"
                text: state.title
                font.pixelSize: Theme.bodySize
                font.weight: Font.DemiBold
                color: Theme.primaryText
            }
            Text {
                objectName: "emptyMessage"
                text: state.message
                font.pixelSize: Theme.footnoteSize
                color: Theme.secondaryText
            }
        }
    }
}
