// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
pragma ComponentBehavior: Bound

import QtQuick
import QtQml

// The panel's content: a transparent cap over the notch when collapsed; when expanded,
// the page hanging from the top edge with a strip of tiles, the selection highlighted.
Item {
    id: root

    required property var items          // ClipboardItemListModel
    required property var panelModel     // ClipboardPanelModel
    required property var controller     // NotchOverlayController
    property bool isExpanded: false
    property real collapsedCapHeight: 34

    readonly property color pageColor: "#161618"
    readonly property color tileColor: "#2a2a2e"
    readonly property color selectedTileColor: "#3d5afe"
    readonly property color textColor: "#f2f2f2"
    readonly property color secondaryTextColor: "#a0a0a8"

    // The cap: the same black as a notch, so the collapsed strip reads as part of it.
    Rectangle {
        visible: !root.isExpanded
        anchors.fill: parent
        color: "#000000"
        radius: 10
        Rectangle { anchors { left: parent.left; right: parent.right; top: parent.top } height: 10; color: parent.color }
    }

    Rectangle {
        id: page
        visible: root.isExpanded
        anchors.fill: parent
        color: root.pageColor
        radius: 18
        // Square top corners: the page hangs from the screen's edge.
        Rectangle { anchors { left: parent.left; right: parent.right; top: parent.top } height: 18; color: parent.color }

        Text {
            id: heading
            anchors { left: parent.left; top: parent.top; leftMargin: 20; topMargin: 8 }
            text: root.panelModel.isShowingSettings ? qsTr("Settings") : qsTr("Clipboard")
            color: root.secondaryTextColor
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }

        Text {
            anchors.centerIn: parent
            visible: strip.count === 0 && !root.panelModel.isShowingSettings
            text: qsTr("Copy something to see it here")
            color: root.secondaryTextColor
            font.pixelSize: 14
        }

        ListView {
            id: strip
            visible: !root.panelModel.isShowingSettings
            anchors { left: parent.left; right: parent.right; top: heading.bottom; bottom: parent.bottom
                      leftMargin: 16; rightMargin: 16; topMargin: 8; bottomMargin: 14 }
            orientation: ListView.Horizontal
            spacing: 10
            clip: true
            model: root.items
            currentIndex: -1

            delegate: Rectangle {
                id: tile
                required property string itemId
                required property string title
                required property string subtitle
                required property string type
                readonly property bool isSelected: itemId === root.panelModel.selectedItemID
                readonly property bool isMultiSelected: root.panelModel.multiSelectedItemIDs.indexOf(itemId) >= 0

                width: 150
                height: strip.height
                radius: 12
                color: isSelected ? root.selectedTileColor : root.tileColor
                border.width: isMultiSelected ? 2 : 0
                border.color: "#ffd54f"

                Text {
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
                    text: tile.title
                    color: root.textColor
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                }
                Text {
                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 10 }
                    text: tile.subtitle
                    color: tile.isSelected ? "#e0e6ff" : root.secondaryTextColor
                    font.pixelSize: 11
                    elide: Text.ElideRight
                }

                MouseArea {
                    anchors.fill: parent
                    onClicked: (mouse) => {
                        if (mouse.modifiers & Qt.ControlModifier)
                            root.panelModel.toggleMultiSelection(tile.itemId)
                        else
                            root.panelModel.selectItem(tile.itemId)
                    }
                    onDoubleClicked: {
                        root.panelModel.selectItem(tile.itemId)
                        root.controller.performPaste()
                    }
                }
            }

            Connections {
                target: root.panelModel
                function onSelectionNavigationVersionChanged() {
                    for (let i = 0; i < strip.count; ++i) {
                        if (strip.itemAtIndex(i) && strip.itemAtIndex(i).itemId === root.panelModel.selectedItemID) {
                            strip.positionViewAtIndex(i, ListView.Contain)
                            return
                        }
                    }
                }
            }
        }
    }
}
