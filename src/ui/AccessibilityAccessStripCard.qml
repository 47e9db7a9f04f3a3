// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic

// The first card of the strip while Brisklet cannot press keys for the user (no XTEST,
// or a Wayland desktop that has not allowed it): what is missing, and a button to the
// help page.
Rectangle {
    id: card

    signal openSettings()
    // Three short lines: what is missing on this desktop and where to allow it.
    property var guidance: []

    height: 74
    radius: 18
    color: Theme.rowSurface
    border.width: 1
    border.color: Theme.chromeStroke

    Row {
        anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
        spacing: 14

        Image {
            anchors.verticalCenter: parent.verticalCenter
            width: 62
            height: 62
            source: card.visible ? "WelcomeDog.svg" : ""
            sourceSize.width: 124
            sourceSize.height: 124
            fillMode: Image.PreserveAspectFit
            cache: false // drawn rarely; the pixmap cache would keep it for the whole run
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: 230
            Text {
                objectName: "accessTitle"
                text: qsTr("Brisklet needs access")
                font.pixelSize: Theme.headlineSize
                font.weight: Font.DemiBold
                color: Theme.primaryText
                elide: Text.ElideRight
                width: parent.width
            }
            Text {
                text: qsTr("Allow Brisklet to paste to any app.")
                font.pixelSize: Theme.subheadSize
                color: Theme.secondaryText
                elide: Text.ElideRight
                width: parent.width
            }
        }
        AbstractButton {
            id: open
            objectName: "openSettingsButton"
            anchors.verticalCenter: parent.verticalCenter
            width: 172
            height: 44
            focusPolicy: Qt.TabFocus
            Accessible.name: qsTr("Open Settings")
            Accessible.description: qsTr("Allow Brisklet to paste to any app.")
            Accessible.ignored: !open.visible
            Accessible.onPressAction: open.clicked() // a screen reader's "Press"
            background: Rectangle {
                radius: 14
                color: Theme.withAlpha(Theme.accessYellow, open.down ? 0.85 : 1)
                border.width: 1
                border.color: Theme.wash28
            }
            contentItem: Row {
                leftPadding: 18
                rightPadding: 18
                spacing: 6
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Open Settings")
                    font.pixelSize: Theme.headlineSize
                    font.weight: Font.DemiBold
                    color: Theme.textOnYellow
                }
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "chevron.right"
                    size: 13
                    color: Theme.textOnYellow
                }
            }
            FocusRing { shown: open.visualFocus; radius: 17 }
            onClicked: card.openSettings()
        }
        // Where to look, in three short lines; the help page says the rest.
        Row {
            anchors.verticalCenter: parent.verticalCenter
            width: 280
            spacing: 10
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 42
                height: 42
                radius: 14
                color: Theme.wash5
                Symbol {
                    anchors.centerIn: parent
                    name: "gearshape"
                    size: 22
                    font.weight: Font.Medium
                    color: Theme.mutedSymbol
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Repeater {
                    model: card.guidance
                    Text {
                        required property string modelData
                        text: modelData
                        font.pixelSize: Theme.footnoteSize
                        font.weight: Font.Medium
                        color: Theme.secondaryText
                    }
                }
            }
        }
    }
}
