// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
.pragma library

// Every symbol the panel draws, by the name the views use, mapped once to its glyph in
// the Material Icons font (the font's ligature names).
const ligatures = {
    "pin": "push_pin",
    "pin.fill": "push_pin",
    "gearshape": "settings",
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
