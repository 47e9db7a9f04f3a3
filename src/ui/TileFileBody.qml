// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
import QtQuick

// A file tile's body: the folder symbol or the file type's icon, the name and details.
Item {
    id: body
    required property ClipboardStripTile tile
    objectName: "fileBody"
    Row {
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 10 }
        spacing: 10
        Item {
            id: fileIcon
            width: 36
            height: 36
            anchors.verticalCenter: parent.verticalCenter
            Symbol {
                objectName: "folderSymbol"
                anchors.centerIn: parent
                visible: body.tile.isDirectory
                name: "folder.fill"
                size: 24
                font.weight: Font.Medium
                color: Theme.folderSymbol
            }
            Image {
                objectName: "fileIcon"
                anchors.fill: parent
                visible: !body.tile.isDirectory
                source: visible ? "image://fileicons/" + (body.tile.fileIconName || "text-x-generic") : ""
                sourceSize.width: 72
                sourceSize.height: 72
                fillMode: Image.PreserveAspectFit
                cache: false // the icon theme keeps its own pictures
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - fileIcon.width - parent.spacing
            spacing: 1
            Text {
                width: parent.width
                text: body.tile.title
                font.pixelSize: Theme.footnoteSize
                font.weight: Font.DemiBold
                color: Theme.tileTitle
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            Text {
                width: parent.width
                text: body.tile.metadataLine ?? body.tile.subtitle
                font.pixelSize: Theme.captionSize
                font.weight: Font.Medium
                color: Theme.secondaryText
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            Text {
                width: parent.width
                visible: body.tile.timestampLine !== undefined && body.tile.timestampLine !== null
                text: body.tile.timestampLine ?? ""
                font.pixelSize: Theme.captionSize
                font.weight: Font.Medium
                color: Theme.tertiaryText
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
        }
    }
}
