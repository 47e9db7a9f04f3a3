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
    radius: textCard.tile.cornerRadius
    color: Theme.textTileSurface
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
                color: textCard.isCode ? Theme.code : Theme.success
            }
            Text {
                text: textCard.isCode ? qsTr("Code") : qsTr("Text")
                font.pixelSize: Theme.captionSize
                font.weight: Font.DemiBold
                color: textCard.isCode ? Theme.secondaryText : Theme.plainTextLabel
            }
        }
        Text {
            objectName: "previewText"
            width: parent.width
            readonly property bool isCode: textCard.isCode
            text: textCard.shown !== "" ? textCard.shown
                                        : (isCode ? "let item = clipboard.first" : qsTr("Text preview"))
            font.family: "monospace"
            font.pixelSize: Theme.smallSize // 9.5 rounded: pixel sizes are whole
            font.weight: Font.Medium
            color: isCode ? Theme.codeText : Theme.plainText
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            maximumLineCount: 3
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
    }
}
