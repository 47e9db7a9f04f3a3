// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
import QtQuick

// A picture in a tile, decoded at the tile's size off the main thread, with rounded
// corners. Pictures much wider than the tile show their left part at full height;
// others fill the tile. Until the file is read, or when it cannot be, a placeholder
// with the photo symbol shows.
Item {
    id: preview
    property string source     // a file URL
    property var imageWidth    // the item's pixel size, when known
    property var imageHeight
    property real tileHeight   // the strip's, which pictures are decoded for

    readonly property real aspect: preview.imageWidth > 0 && preview.imageHeight > 0
                                   ? preview.imageWidth / preview.imageHeight : 0
    // Wider than 1.6 tile shapes: 2.94 for a regular tile, 1.77 for a portrait one.
    readonly property bool cropsLeft: preview.aspect > 1.6 * preview.width / preview.tileHeight
    readonly property bool isLoaded: picture.status === Image.Ready
    readonly property string path: {
        const text = preview.source
        return text.startsWith("file://") ? decodeURIComponent(text.substring(7)) : ""
    }

    Rectangle {
        anchors.fill: parent
        visible: !preview.isLoaded
        radius: Theme.cardRadius
        color: Theme.wash4
        Symbol {
            anchors.centerIn: parent
            name: "photo"
            size: 20
            font.weight: Font.DemiBold
            color: Theme.emptyPreviewSymbol
        }
    }

    Image {
        id: picture
        objectName: "picture"
        anchors.fill: parent
        source: preview.path !== "" && preview.width > 0
                ? "image://tileimages/" + (preview.cropsLeft ? "left/" : "fill/") + encodeURIComponent(preview.path) : ""
        asynchronous: true
        // The provider keeps the decoded tiles; a second cache would hold them twice.
        cache: false
        sourceSize.width: Math.ceil(preview.width * Screen.devicePixelRatio)
        sourceSize.height: Math.ceil(preview.height * Screen.devicePixelRatio)
    }
}
