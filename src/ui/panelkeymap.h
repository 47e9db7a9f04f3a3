// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QList>
#include <QString>
#include <Qt>

#include <optional>

namespace brisklet {

// What a key does in the panel.
enum class PanelKeyAction {
    paste,           // the selected item, or the multi-selection
    pasteNth,        // the item at `argument` (0-based) of the strip as shown
    escape,          // close settings, then the preview, the multi-selection, the search; else fold
    selectPrevious,  // Left
    selectNext,      // Right
    selectUp,        // the tile above, in the two-row layout
    selectDown,      // the tile below, in the two-row layout
    selectFirst,     // Home
    selectLast,      // End
    extendPrevious,  // Shift+Left: multi-select towards the start
    extendNext,      // Shift+Right: multi-select towards the end
    togglePreview,   // the larger preview of the selected tile
    deleteItem,      // take the selected item out of the history
    togglePin,       // pin or unpin the selected item
    startSearch,     // a typed character opens the search with it
    openSearch,      // Ctrl+F
    openContextMenu, // the selected tile's menu
    openSettings,    // Ctrl+comma
    focusNext,       // Tab
    focusPrevious,   // Shift+Tab
    activateFocused, // the focused button, switch or picker
};

// Where the keyboard is when a key is pressed; a binding applies in some of them.
enum PanelKeyContext : unsigned {
    inStrip = 1U << 0,    // the strip of tiles (or nothing in particular) on the clipboard row
    inSearch = 1U << 1,   // the search field
    inControl = 1U << 2,  // a button of the clipboard row (pin, settings, row toggle)
    inSettings = 1U << 3, // anywhere on the settings page
};

// One line of the key map. `key` is a Qt::Key, or anyPrintableKey for every key that
// types a visible character other than a space.
struct PanelKeyBinding {
    int key;
    Qt::KeyboardModifiers modifiers; // exactly these (the keypad flag is not looked at)
    unsigned contexts;
    PanelKeyAction action;
    int argument;
    const char *keys;        // as a person reads them: "Ctrl+P"
    const char *description; // what it does
};

inline constexpr int anyPrintableKey = -1;

// The panel's key map, the one place every key of the panel is named: the panel
// dispatches from it and the README shows it.
const QList<PanelKeyBinding> &panelKeyMap();

// The binding a key press takes in `context` (one PanelKeyContext), if any. `text` is
// what the key types.
std::optional<PanelKeyBinding> findPanelKeyBinding(int key, Qt::KeyboardModifiers modifiers, const QString &text,
                                                   PanelKeyContext context);

// The key map as a Markdown table (keys, where, what), as the README shows it.
QString panelKeyMapMarkdown();

} // namespace brisklet
