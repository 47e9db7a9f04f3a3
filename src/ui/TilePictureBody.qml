// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
import QtQuick

// An image tile's body, or a file's with a picture: the picture itself.
ClipboardImagePreview {
    id: body
    required property ClipboardStripTile tile
    objectName: "pictureBody"
    source: body.tile.previewImageUrl
    imageWidth: body.tile.imageWidth
    imageHeight: body.tile.imageHeight
    tileHeight: body.tile.tileHeight
}
