// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "ui/panelkeymap.h"

#include <QStringList>

namespace brisklet {

namespace {

// These are bit masks of PanelKeyContext values, tested against the single context of a key press.
constexpr unsigned row = inStrip | inSearch | inControl; // the clipboard row, wherever its focus is
constexpr unsigned everywhere = row | inSettings;

// Lookup stops at the first match, so a binding here wins over a later one for the same key and
// context. Return and Space avoid clashes by using disjoint contexts, for example Space activating
// in inControl | inSettings and toggling the preview in inStrip.
QList<PanelKeyBinding> makeKeyMap()
{
    using A = PanelKeyAction;
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    QList<PanelKeyBinding> map{
        {Qt::Key_Return, none, inStrip | inSearch, A::paste, 0, "Return",
         "Paste the selected item (or every multi-selected one) into the window you were working in"},
        {Qt::Key_Enter, none, inStrip | inSearch, A::paste, 0, "Enter (keypad)", "Paste, as Return does"},
        // Ctrl is often still held from the Ctrl+clicks that made the multi-selection.
        {Qt::Key_Return, Qt::ControlModifier, inStrip | inSearch, A::paste, 0, "Ctrl+Return", "Paste, as Return does"},
        {Qt::Key_Enter, Qt::ControlModifier, inStrip | inSearch, A::paste, 0, "Ctrl+Enter (keypad)",
         "Paste, as Return does"},
        {Qt::Key_Return, Qt::ShiftModifier, inStrip | inSearch, A::paste, 0, "Shift+Return", "Paste, as Return does"},
        {Qt::Key_Return, none, inControl | inSettings, A::activateFocused, 0, "Return",
         "Activate the focused button, switch or picker"},
        {Qt::Key_Enter, none, inControl | inSettings, A::activateFocused, 0, "Enter (keypad)",
         "Activate the focused button, switch or picker"},
        {Qt::Key_Space, none, inControl | inSettings, A::activateFocused, 0, "Space",
         "Activate the focused button, switch or picker"},
        {Qt::Key_Space, none, inStrip, A::togglePreview, 0, "Space",
         "Show or hide the larger preview of the selected tile (it follows the selection)"},
        {Qt::Key_Escape, none, everywhere, A::escape, 0, "Escape",
         "Leave the settings page; else hide the preview, clear the multi-selection, clear the search, "
         "one at a time; else fold the panel"},
        {Qt::Key_Left, none, inStrip | inControl, A::selectPrevious, 0, "Left", "Select the previous item"},
        {Qt::Key_Right, none, inStrip | inControl, A::selectNext, 0, "Right", "Select the next item"},
        {Qt::Key_Up, none, row, A::selectUp, 0, "Up", "Select the item above (two rows)"},
        {Qt::Key_Down, none, row, A::selectDown, 0, "Down", "Select the item below (two rows)"},
        {Qt::Key_Home, none, inStrip | inControl, A::selectFirst, 0, "Home", "Select the first item"},
        {Qt::Key_End, none, inStrip | inControl, A::selectLast, 0, "End", "Select the last item"},
        {Qt::Key_Left, Qt::ShiftModifier, inStrip | inControl, A::extendPrevious, 0, "Shift+Left",
         "Extend the multi-selection towards the start"},
        {Qt::Key_Right, Qt::ShiftModifier, inStrip | inControl, A::extendNext, 0, "Shift+Right",
         "Extend the multi-selection towards the end"},
        {Qt::Key_Delete, none, inStrip | inControl, A::deleteItem, 0, "Delete",
         "Remove the selected item from the history"},
        {Qt::Key_P, Qt::ControlModifier, row, A::togglePin, 0, "Ctrl+P", "Pin or unpin the selected item"},
        {Qt::Key_F, Qt::ControlModifier, row, A::openSearch, 0, "Ctrl+F", "Open the search field"},
        {anyPrintableKey, none, inStrip | inControl, A::startSearch, 0, "any character but Space",
         "Start a search with that character"},
        {Qt::Key_Menu, none, inStrip, A::openContextMenu, 0, "Menu",
         "Open the selected tile's menu: Paste, Copy, Pin or Unpin, Delete"},
        {Qt::Key_F10, Qt::ShiftModifier, inStrip, A::openContextMenu, 0, "Shift+F10", "Open the selected tile's menu"},
        {Qt::Key_Comma, Qt::ControlModifier, row, A::openSettings, 0, "Ctrl+,", "Open the settings page"},
        {Qt::Key_Tab, none, everywhere, A::focusNext, 0, "Tab",
         "Move to the next control (search, strip, pin, settings, row toggle; every control of the settings page)"},
        {Qt::Key_Backtab, Qt::ShiftModifier, everywhere, A::focusPrevious, 0, "Shift+Tab",
         "Move to the previous control"},
    };
    // Entry i labels Alt+(i+1); its argument i is the 0-based item index pasteNth uses.
    static const char *const digits[][2] = {{"Alt+1", "Paste the first item of the strip as shown"},
                                            {"Alt+2", "Paste the second item"},
                                            {"Alt+3", "Paste the third item"},
                                            {"Alt+4", "Paste the fourth item"},
                                            {"Alt+5", "Paste the fifth item"},
                                            {"Alt+6", "Paste the sixth item"},
                                            {"Alt+7", "Paste the seventh item"},
                                            {"Alt+8", "Paste the eighth item"},
                                            {"Alt+9", "Paste the ninth item"}};
    for (int i = 0; i < 9; ++i)
        map.append({Qt::Key_1 + i, Qt::AltModifier, row, A::pasteNth, i, digits[i][0], digits[i][1]});
    return map;
}

// A key that types something to search for: a visible character, with Shift at most
// (AltGr reaches further characters on many layouts and reports no modifier of its own).
bool typesSearchText(const QString &text, Qt::KeyboardModifiers modifiers)
{
    // Ctrl, Alt or Meta means a shortcut, never search text. Shift alone passes, so capitals and
    // shifted symbols start a search. The caller has already dropped the keypad and group-switch
    // flags.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    // Only the first character is checked. A leading space is refused, so Space in the strip keeps
    // its preview binding.
    return !text.isEmpty() && !text.front().isSpace() && text.front().isPrint();
}

QString contextNames(unsigned contexts)
{
    // Whole sets are named before single contexts. Example: row | inSettings gives "everywhere",
    // and inStrip | inControl gives "strip, row buttons".
    if ((contexts & everywhere) == everywhere)
        return QStringLiteral("everywhere");
    if ((contexts & row) == row)
        return QStringLiteral("clipboard row");
    QStringList names;
    if (contexts & inStrip)
        names << QStringLiteral("strip");
    if (contexts & inSearch)
        names << QStringLiteral("search field");
    if (contexts & inControl)
        names << QStringLiteral("row buttons");
    if (contexts & inSettings)
        names << QStringLiteral("settings page");
    // The names keep the order of the context bits.
    return names.join(QStringLiteral(", "));
}

} // namespace

const QList<PanelKeyBinding> &panelKeyMap()
{
    // The map is built on the first call only; C++ makes the initialisation of this local static
    // thread-safe.
    static const QList<PanelKeyBinding> map = makeKeyMap();
    return map;
}

std::optional<PanelKeyBinding> findPanelKeyBinding(int key, Qt::KeyboardModifiers modifiers, const QString &text,
                                                   PanelKeyContext context)
{
    // The keypad flag tells keypad Enter apart from nothing else worth telling apart
    // here; a layout switch (AltGr on some X servers) is no modifier of the key map.
    modifiers &= ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    // This is a linear scan in map order, and findPanelKeyBinding depends on that order.
    for (const PanelKeyBinding &binding : panelKeyMap()) {
        // `context` is one bit, so any binding listing it applies.
        if (!(binding.contexts & context))
            continue;
        // For anyPrintableKey the key code is ignored and only the text and modifiers decide. The
        // others need exactly the same modifiers, so Shift+Left never matches Left, and
        // Ctrl+Shift+P matches nothing.
        if (binding.key == anyPrintableKey ? typesSearchText(text, modifiers)
                                           : binding.key == key && binding.modifiers == modifiers)
            return binding;
    }
    return std::nullopt;
}

QString panelKeyMapMarkdown()
{
    // The header and separator rows come first, then one row per binding in map order.
    QString table = QStringLiteral("| Keys | Where | What it does |\n|---|---|---|\n");
    for (const PanelKeyBinding &binding : panelKeyMap()) {
        // A single arg call with three strings fills %1 to %3 in one pass, so a percent sign
        // inside a key name or description is not read as another placeholder.
        table += QStringLiteral("| %1 | %2 | %3 |\n")
                     .arg(QString::fromUtf8(binding.keys), contextNames(binding.contexts),
                          QString::fromUtf8(binding.description));
    }
    return table;
}

} // namespace brisklet
