// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
import QtQuick

// The layout every settings row shares: the symbol in a 28-wide frame, the title and
// an optional subtitle, and the row's control at the right end.
Item {
    id: row
    property string title
    property string subtitle
    property color subtitleColor: Theme.secondaryText
    property string systemImage
    property color symbolColor: Theme.symbol
    property int symbolSize: 18
    property int symbolWeight: Font.Medium
    property int titleWeight: Font.Medium
    property bool showsDivider: false
    default property alias control: slot.data

    width: parent ? parent.width : 0
    height: row.subtitle !== "" ? 88 : 68

    Symbol {
        id: symbol
        anchors { left: parent.left; leftMargin: 18; verticalCenter: parent.verticalCenter }
        width: 28
        name: row.systemImage
        size: row.symbolSize
        font.weight: row.symbolWeight
        color: row.symbolColor
    }
    Column {
        anchors {
            left: symbol.right; leftMargin: 14; right: slot.left; rightMargin: 14
            verticalCenter: parent.verticalCenter
        }
        spacing: 2
        Text {
            width: parent.width
            text: row.title
            font.pixelSize: Theme.titleSize
            font.weight: row.titleWeight
            color: Theme.primaryText
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            visible: row.subtitle !== ""
            text: row.subtitle
            font.pixelSize: Theme.bodySize
            color: row.subtitleColor
            wrapMode: Text.WordWrap
        }
    }
    Item {
        id: slot
        anchors { right: parent.right; rightMargin: 18; verticalCenter: parent.verticalCenter }
        width: childrenRect.width
        height: childrenRect.height
    }
    Rectangle {
        visible: row.showsDivider
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: 18; rightMargin: 18 }
        height: 1
        color: Theme.wash6
    }
}
