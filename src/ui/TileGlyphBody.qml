// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
import QtQuick

// An image tile's body without a thumbnail: the image type's glyph.
Item {
    id: body
    required property ClipboardStripTile tile
    objectName: "glyphBody"
    ClipboardItemTypeIcon {
        anchors.centerIn: parent
        type: body.tile.type
        size: 48
    }
}
