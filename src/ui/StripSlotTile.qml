// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
pragma ComponentBehavior: Bound

import QtQuick

// The tile of one slot of the strip, bound to the slot's item and the page's state.
ClipboardStripTile {
    id: tile

    required property var slot                  // the slot delegate: its item's roles and isNearView
    required property ExpandedClipboardView view

    // While its row goes (a search, a clear, a new list) the slot's roles read as
    // undefined for a moment before the slot itself goes: the tile keeps plain values.
    objectName: "tile:" + tile.slot.model.itemId
    showsBody: tile.slot.isNearView
    visible: tile.slot.isNearView // no scene graph nodes far off screen
    itemId: tile.slot.model.itemId ?? ""
    type: tile.slot.model.type ?? "text"
    title: tile.slot.model.title ?? ""
    previewText: tile.slot.model.previewText ?? ""
    subtitle: tile.slot.model.subtitle ?? ""
    metadataLine: tile.slot.model.metadataLine
    timestampLine: tile.slot.model.timestampLine
    imageUrl: tile.slot.model.imageUrl ?? ""
    thumbnailUrl: tile.slot.model.thumbnailUrl ?? ""
    imageWidth: tile.slot.model.imageWidth
    imageHeight: tile.slot.model.imageHeight
    fileUrl: tile.slot.model.fileUrl ?? ""
    isDirectory: tile.slot.model.isDirectory ?? false
    fileIconName: tile.slot.model.fileIconName ?? ""
    linkHost: tile.slot.model.linkHost ?? ""
    isPinned: tile.slot.model.isPinned ?? false
    isFocused: tile.slot.model.itemId === tile.view.panelModel.selectedItemID
    isMultiSelectActive: tile.view.panelModel.isMultiSelectActive
    isMultiSelected: tile.view.panelModel.multiSelectedItemIDs.indexOf(tile.slot.model.itemId) >= 0
    accessibleName: tile.slot.model.accessibleName ?? ""
    accessibleDescription: tile.slot.model.accessibleDescription ?? ""
    hasKeyboard: tile.view.stripHasKeyboard
    // Tiles far along the strip are not drawn but stay in the list a screen reader reads.
    isShown: tile.slot.visible
    regularWidth: tile.view.layout.regularTileWidth
    portraitWidth: tile.view.layout.portraitTileWidth
    tileHeight: tile.view.layout.tileHeight
    cornerRadius: tile.view.layout.tileCornerRadius
    siteIcons: tile.view.siteIcons
    pressHandler: tile.view.accessGranted ? tile.view.layout.pressItem : null

    onActivated: tile.view.activateTile(tile.itemId)
    onDoubleActivated: tile.view.chooseTile(tile.itemId)
    onDragRequested: tile.view.dragTile(tile.itemId, tile)
    onHoverReported: (hovered) => tile.view.reportTileHover(tile.itemId, hovered)
    onContextRequested: tile.view.openTileMenuFromPointer(tile.itemId)
    onAccessibleFocusTaken: tile.view.layout.announceFocus(tile)
}
