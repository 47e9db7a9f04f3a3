// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
import QtQuick
import QtQuick.Controls.Basic

// The hover preview's content: the item's type and title over its whole text (scrolls,
// selectable) or its picture, with the metadata line.
Item {
    id: panel
    property string type: "text"
    property string title
    property string text
    property var metadataLine       // string or undefined
    property string imageUrl        // a file URL, "" for none
    readonly property string metadata: typeof panel.metadataLine === "string" ? panel.metadataLine : ""
    readonly property var typeLook: ({
        "url": [qsTr("Link"), Theme.accent],
        "code": [qsTr("Code"), Theme.code],
        "image": [qsTr("Image"), Theme.imageLabel],
        "file": [qsTr("File"), Theme.fileLabel]
    })[panel.type] ?? [qsTr("Text"), Theme.success]

    // The desktop's own font, for texts that are not code.
    Text {
        id: systemFont
        visible: false
    }

    Rectangle {
        id: card
        anchors.fill: parent
        radius: Theme.previewRadius
        color: Theme.withAlpha(Theme.previewSurface, 0.98)
        border.width: 1
        border.color: Theme.wash10

        Column {
            anchors { fill: parent; margins: 12 }
            spacing: 8

            Row {
                id: header
                width: parent.width
                spacing: 8
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 6
                    height: 6
                    radius: 3
                    color: panel.typeLook[1]
                }
                Text {
                    id: typeWord
                    objectName: "previewType"
                    anchors.verticalCenter: parent.verticalCenter
                    text: panel.typeLook[0]
                    font.pixelSize: Theme.smallSize
                    font.weight: Font.DemiBold
                    color: Theme.withAlpha(panel.typeLook[1], 0.95)
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: header.width - typeWord.width - 6 - 2 * header.spacing
                    text: panel.title
                    font.pixelSize: Theme.smallSize
                    font.weight: Font.DemiBold
                    color: Theme.previewCaption
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                }
            }

            Item {
                width: parent.width
                height: parent.height - header.height - parent.spacing

                ScrollView {
                    id: scroller
                    anchors.fill: parent
                    visible: panel.imageUrl === ""
                    ScrollBar.vertical.policy: ScrollBar.AsNeeded
                    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                    TextEdit {
                        objectName: "previewText"
                        width: scroller.availableWidth - 6
                        text: panel.text
                        readOnly: true
                        selectByMouse: true
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                        font.family: panel.type === "code" ? "monospace" : systemFont.font.family
                        font.pixelSize: Theme.footnoteSize
                        font.weight: Font.Medium
                        color: Theme.previewText
                        selectionColor: Theme.accent
                    }
                }
                // A file's details over the bottom edge, the text fading out under them.
                Rectangle {
                    visible: panel.imageUrl === "" && panel.type === "file" && panel.metadata !== ""
                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                    height: fileDetails.height + 8
                    gradient: Gradient {
                        GradientStop { position: 0; color: Theme.withAlpha(Theme.previewSurface, 0) }
                        GradientStop { position: 1; color: Theme.previewSurface }
                    }
                    Text {
                        id: fileDetails
                        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                        text: panel.metadata
                        font.pixelSize: Theme.captionSize
                        font.weight: Font.Medium
                        color: Theme.secondaryText
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                    }
                }

                Rectangle {
                    anchors.fill: parent
                    visible: panel.imageUrl !== ""
                    radius: 10
                    color: Theme.scrim26
                    Image {
                        objectName: "previewImage"
                        anchors { fill: parent; margins: 1 }
                        source: panel.imageUrl
                        asynchronous: true
                        fillMode: Image.PreserveAspectFit
                        sourceSize.width: Math.ceil(width * Screen.devicePixelRatio)
                        sourceSize.height: Math.ceil(height * Screen.devicePixelRatio)
                    }
                    Rectangle {
                        visible: panel.metadata !== ""
                        anchors { left: parent.left; bottom: parent.bottom; margins: 7 }
                        width: badgeText.width + 16
                        height: badgeText.height + 10
                        radius: height / 2
                        color: Theme.scrim42
                        Text {
                            id: badgeText
                            anchors.centerIn: parent
                            text: panel.metadata
                            font.pixelSize: Theme.captionSize
                            font.weight: Font.Medium
                            color: Theme.badgeSymbol
                            textFormat: Text.PlainText
                        }
                    }
                }
            }
        }
    }
}
