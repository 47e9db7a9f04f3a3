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
    property color accent: Qt.rgba(0.24, 0.49, 0.97, 1)
    property color secondaryText: Qt.rgba(1, 1, 1, 0.58)

    readonly property color surface: Qt.rgba(0.072, 0.074, 0.08, 1)
    readonly property string metadata: typeof panel.metadataLine === "string" ? panel.metadataLine : ""
    readonly property var typeLook: ({
        "url": [qsTr("Link"), panel.accent],
        "code": [qsTr("Code"), Qt.rgba(1, 0.68, 0.26, 1)],
        "image": [qsTr("Image"), Qt.rgba(0.65, 0.78, 1, 1)],
        "file": [qsTr("File"), Qt.rgba(0.78, 0.84, 0.9, 1)]
    })[panel.type] ?? [qsTr("Text"), Qt.rgba(0.35, 0.87, 0.48, 1)]

    // The desktop's own font, for texts that are not code.
    Text {
        id: systemFont
        visible: false
    }

    Rectangle {
        id: card
        anchors.fill: parent
        radius: 14
        color: Qt.rgba(panel.surface.r, panel.surface.g, panel.surface.b, 0.98)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.1)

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
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                    color: Qt.rgba(panel.typeLook[1].r, panel.typeLook[1].g, panel.typeLook[1].b, 0.95)
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: header.width - typeWord.width - 6 - 2 * header.spacing
                    text: panel.title
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                    color: Qt.rgba(1, 1, 1, 0.82)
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
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: Qt.rgba(1, 1, 1, 0.88)
                        selectionColor: panel.accent
                    }
                }
                // A file's details over the bottom edge, the text fading out under them.
                Rectangle {
                    visible: panel.imageUrl === "" && panel.type === "file" && panel.metadata !== ""
                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                    height: fileDetails.height + 8
                    gradient: Gradient {
                        GradientStop { position: 0; color: Qt.rgba(panel.surface.r, panel.surface.g, panel.surface.b, 0) }
                        GradientStop { position: 1; color: panel.surface }
                    }
                    Text {
                        id: fileDetails
                        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                        text: panel.metadata
                        font.pixelSize: 9
                        font.weight: Font.Medium
                        color: panel.secondaryText
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                    }
                }

                Rectangle {
                    anchors.fill: parent
                    visible: panel.imageUrl !== ""
                    radius: 10
                    color: Qt.rgba(0, 0, 0, 0.26)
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
                        color: Qt.rgba(0, 0, 0, 0.42)
                        Text {
                            id: badgeText
                            anchors.centerIn: parent
                            text: panel.metadata
                            font.pixelSize: 9
                            font.weight: Font.Medium
                            color: Qt.rgba(1, 1, 1, 0.72)
                            textFormat: Text.PlainText
                        }
                    }
                }
            }
        }
    }
}
