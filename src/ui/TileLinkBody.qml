// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
import QtQuick

// A link tile's body: the site's glyph, its host and where the link was copied.
Item {
    id: body
    required property ClipboardStripTile tile
    objectName: "linkBody"
    Row {
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 10 }
        spacing: 8
        LinkSiteGlyph {
            id: site
            anchors.verticalCenter: parent.verticalCenter
            urlString: body.tile.previewText
            fallbackHost: body.tile.subtitle
            siteIcons: body.tile.siteIcons
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - site.width - parent.spacing
            spacing: 2
            Text {
                objectName: "linkHost"
                width: parent.width
                text: body.tile.linkHost !== "" ? body.tile.linkHost : body.tile.title
                font.pixelSize: Theme.footnoteSize
                font.weight: Font.DemiBold
                color: Theme.tileTitle
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            Text {
                width: parent.width
                text: body.tile.subtitle
                font.pixelSize: Theme.captionSize
                font.weight: Font.Medium
                color: Theme.secondaryText
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
        }
    }
}
