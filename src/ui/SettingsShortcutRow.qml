// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
import QtQuick
import QtQuick.Controls.Basic

// The global shortcut that opens Brisklet: press the field, then the combination.
// Escape cancels, Backspace or the cross removes it.
SettingsRow {
    id: row
    property var recorder // ShortcutRecorder; absent in a Brisklet without shortcuts
    property color accent: Qt.rgba(0.24, 0.49, 0.97, 1)

    readonly property bool recording: row.recorder ? row.recorder.isRecording : false
    readonly property string current: row.recorder ? row.recorder.shortcutText : ""

    height: 68
    subtitle: row.recorder ? row.recorder.message : ""
    subtitleColor: Qt.rgba(1, 0.66, 0.36, 1)

    Row {
        spacing: 6
        AbstractButton {
            id: field
            objectName: "shortcutRecorder"
            height: 34
            leftPadding: 12
            rightPadding: 12
            implicitWidth: Math.max(132, implicitContentWidth + leftPadding + rightPadding)
            enabled: row.recorder !== null && row.recorder !== undefined
            focusPolicy: Qt.TabFocus
            Accessible.name: row.title
            Accessible.description: row.current
            background: Rectangle {
                radius: 12
                color: Qt.rgba(1, 1, 1, row.recording ? 0.1 : 0.06)
                border.width: row.recording ? 1.5 : 1
                border.color: row.recording ? row.accent : Qt.rgba(1, 1, 1, 0.08)
            }
            contentItem: Text {
                objectName: "shortcutText"
                text: row.recording ? (row.recorder.pendingText !== "" ? row.recorder.pendingText + "…"
                                                                       : qsTr("Type a shortcut…"))
                                    : (row.current !== "" ? row.current : qsTr("Record Shortcut"))
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: row.recording || row.current === "" ? Qt.rgba(1, 1, 1, 0.66) : "white"
            }
            FocusRing { shown: field.visualFocus; radius: 15 }
            onClicked: row.recording ? row.recorder.cancelRecording() : row.recorder.startRecording()
        }
        AbstractButton {
            id: clear
            objectName: "shortcutClear"
            visible: row.current !== "" && !row.recording
            width: 30
            height: 34
            focusPolicy: Qt.TabFocus
            Accessible.name: qsTr("Remove Shortcut")
            background: Item {}
            contentItem: Symbol {
                name: "xmark"
                size: 14
                font.weight: Font.DemiBold
                color: Qt.rgba(1, 1, 1, clear.hovered ? 0.9 : 0.56)
            }
            FocusRing { shown: clear.visualFocus; radius: 10 }
            onClicked: row.recorder.clearShortcut()
        }
    }

    // Leaving the page stops a recording and gives the old combination back.
    Component.onDestruction: {
        if (row.recorder)
            row.recorder.cancelRecording()
    }
}
