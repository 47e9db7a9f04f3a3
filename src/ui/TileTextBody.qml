// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
import QtQuick

// A text or code tile's body: the coloured dot and label over three lines of the text.
Rectangle {
    id: textCard
    required property ClipboardStripTile tile
    objectName: "textBody"
    readonly property bool isCode: textCard.tile.type === "code"
    readonly property string shown: textCard.tile.previewText.trim()
    radius: 16
    color: Qt.rgba(0.085, 0.085, 0.09, 1)
    Column {
        anchors { fill: parent; margins: 10 }
        spacing: 6
        Row {
            spacing: 4
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 5
                height: 5
                radius: 2.5
                color: textCard.isCode ? Qt.rgba(1, 0.68, 0.26, 1) : Qt.rgba(0.35, 0.87, 0.48, 1)
            }
            Text {
                text: textCard.isCode ? qsTr("Code") : qsTr("Text")
                font.pixelSize: 9
                font.weight: Font.DemiBold
                color: textCard.isCode ? Qt.rgba(1, 1, 1, 0.58) : Qt.rgba(0.35, 0.87, 0.48, 0.9)
            }
        }
        Text {
            objectName: "previewText"
            width: parent.width
            readonly property bool isCode: textCard.isCode
            text: textCard.shown !== "" ? textCard.shown
                                        : (isCode ? "let item = clipboard.first" : qsTr("Text preview"))
            font.family: "monospace"
            font.pixelSize: 10 // 9.5 rounded: pixel sizes are whole
            font.weight: Font.Medium
            color: isCode ? Qt.rgba(0.98, 0.78, 0.42, 1) : Qt.rgba(0.48, 0.92, 0.62, 1)
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            maximumLineCount: 3
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
    }
}
