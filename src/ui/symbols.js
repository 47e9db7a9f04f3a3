// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
.pragma library

// Every symbol the panel draws, by the name the views use, mapped once to its glyph in
// the Material Icons font (the font's ligature names).
const ligatures = {
    "pin": "push_pin",
    "pin.fill": "push_pin",
    "gearshape": "settings",
    "gearshape.fill": "settings",
    "square.on.square": "content_copy",
    "calendar.badge.clock": "event_repeat",
    "keyboard": "keyboard",
    "dock.rectangle": "web_asset",
    "arrow.triangle.2.circlepath": "sync",
    "arrow.up.circle": "arrow_circle_up",
    "chevron.up.chevron.down": "unfold_more",
    "trash": "delete",
    "pin.slash": "push_pin",
    "chevron.up": "expand_less",
    "chevron.down": "expand_more",
    "chevron.right": "chevron_right",
    "link": "link",
    "photo": "photo",
    "doc": "description",
    "folder.fill": "folder",
    "checkmark": "check",
    "textformat": "text_fields",
    "chevron.left.forwardslash.chevron.right": "code",
    "magnifyingglass": "search",
    "xmark": "close",
    "square.stack": "layers"
}

function glyph(name) {
    return ligatures[name] || ""
}
