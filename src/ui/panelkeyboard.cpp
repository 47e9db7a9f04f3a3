// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "ui/panelkeyboard.h"

#include "model/clipboardpanelmodel.h"
#include "ui/hoverpreview.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace brisklet {

PanelKeyboard::PanelKeyboard(ClipboardPanelModel &model, HoverPreview &preview, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_preview(preview)
{
}

bool PanelKeyboard::handleKeyPress(const QKeyEvent &event, QQuickWindow &window)
{
    // The content item is kept so that Tab has somewhere to start when no item has focus.
    m_rootItem = window.contentItem();
    return handleKey(event.key(), event.modifiers(), event.text(), window.activeFocusItem());
}

std::optional<PanelKeyContext> PanelKeyboard::contextFor(const QQuickItem *focus) const
{
    // An ancestor that is a pop-up's item gives no context. The key then goes unhandled and the
    // menu gets it. The classes are matched by name through QObject::inherits.
    for (const QQuickItem *item = focus; item; item = item->parentItem()) {
        if (item->inherits("QQuickPopupItem"))
            return std::nullopt;
    }
    // The settings page is checked before the kind of focused item, so a text field or button on
    // that page counts as inSettings.
    if (m_model.isShowingSettings())
        return inSettings;
    if (focus && focus->inherits("QQuickTextInput"))
        return inSearch;
    if (focus && focus->inherits("QQuickAbstractButton"))
        return inControl;
    // A null focus lands here as well.
    return inStrip;
}

bool PanelKeyboard::handleKey(int key, Qt::KeyboardModifiers modifiers, const QString &text, QQuickItem *focus)
{
    const std::optional<PanelKeyContext> context = contextFor(focus);
    if (!context)
        return false;
    // The first matching binding in the key map's order wins.
    const std::optional<PanelKeyBinding> binding = findPanelKeyBinding(key, modifiers, text, *context);
    if (!binding)
        return false;
    perform(*binding, text, focus);
    return true;
}

void PanelKeyboard::handleControlModifier(bool held)
{
    // Releasing Ctrl turns multi-select off only when nothing was multi-selected, so a press with
    // no clicks leaves no trace.
    if (held)
        m_model.setMultiSelectActive(true);
    else if (m_model.multiSelectedItemIDs().isEmpty())
        m_model.setMultiSelectActive(false);
}

void PanelKeyboard::perform(const PanelKeyBinding &binding, const QString &text, QQuickItem *focus)
{
    // Both callbacks may be unset; the key still counts as taken.
    const auto call = [](const std::function<void()> &callback) {
        if (callback)
            callback();
    };
    // The visible list and the selection are read once, before the action runs.
    const QList<ClipboardItem> visible = m_model.visibleItems();
    const std::optional<ClipboardItem> selected = m_model.selectedItem();
    switch (binding.action) {
    case PanelKeyAction::paste: call(onPaste); break;
    case PanelKeyAction::pasteNth:
        // The argument is 0..8 from Alt+1..Alt+9. With fewer visible items the key is still taken
        // but does nothing.
        if (binding.argument >= visible.size())
            break;
        m_model.setMultiSelectActive(false); // this one item, not a multi-selection
        m_model.selectItem(visible[binding.argument].id);
        call(onPaste);
        break;
    case PanelKeyAction::escape: escape(); break;
    case PanelKeyAction::selectPrevious: m_model.moveSelection(-1); break;
    case PanelKeyAction::selectNext: m_model.moveSelection(1); break;
    case PanelKeyAction::selectUp: selectVertically(-1); break;
    case PanelKeyAction::selectDown: selectVertically(1); break;
    // The whole visible count is at least the distance from any item to the first, and likewise to
    // the last below.
    case PanelKeyAction::selectFirst: m_model.moveSelection(-int(visible.size())); break;
    case PanelKeyAction::selectLast: m_model.moveSelection(int(visible.size())); break;
    case PanelKeyAction::extendPrevious: m_model.extendSelection(-1); break;
    case PanelKeyAction::extendNext: m_model.extendSelection(1); break;
    case PanelKeyAction::togglePreview: m_preview.toggleFollowingSelection(); break;
    case PanelKeyAction::deleteItem:
        if (selected)
            m_model.deleteItem(selected->id);
        break;
    case PanelKeyAction::togglePin: m_model.togglePinForSelectedItem(); break;
    case PanelKeyAction::startSearch:
        // The typed character is added to the search text before the page is asked to open the
        // field.
        m_model.setSearchText(m_model.searchText() + text);
        emit searchRequested();
        break;
    case PanelKeyAction::openSearch: emit searchRequested(); break;
    case PanelKeyAction::openContextMenu:
        if (selected)
            emit contextMenuRequested(selected->id);
        break;
    case PanelKeyAction::openSettings: m_model.setShowingSettings(true); break;
    case PanelKeyAction::focusNext: moveFocus(focus, true); break;
    case PanelKeyAction::focusPrevious: moveFocus(focus, false); break;
    case PanelKeyAction::activateFocused:
        // Buttons, switches and the pickers of the page all take Space as a click: Return
        // and keypad Enter are given to them as Space, pressed and let go.
        if (focus && focus->inherits("QQuickAbstractButton")) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            // Both events are delivered at once to the focused item, press before release.
            QCoreApplication::sendEvent(focus, &press);
            QCoreApplication::sendEvent(focus, &release);
        }
        break;
    }
}

void PanelKeyboard::escape()
{
    // Each press undoes one thing, in this order; the panel folds only when none of them apply.
    if (m_model.isShowingSettings()) {
        m_model.setShowingSettings(false);
    } else if (!m_preview.followedItemID().isEmpty()) {
        m_preview.clear();
    } else if (!m_model.multiSelectedItemIDs().isEmpty()) {
        m_model.setMultiSelectActive(false); // and the multi-selection with it
    } else if (!m_model.searchText().isEmpty()) {
        m_model.setSearchText({});
    } else if (onFold) {
        onFold();
    }
}

void PanelKeyboard::selectVertically(int step)
{
    // The two-row strip fills its columns top to bottom: the tile above is the one
    // before, the tile below the one after, within the same column.
    if (!m_model.settings()->usesTwoRowClipboardLayout())
        return;
    const QList<ClipboardItem> visible = m_model.visibleItems();
    // The index stays -1 when the selected item is not among the visible ones.
    qsizetype index = -1;
    for (qsizetype i = 0; i < visible.size(); ++i) {
        if (visible[i].id == m_model.selectedItemID())
            index = i;
    }
    // An even index is the top of its column. Example: from 3 (bottom), Up moves to 2; from 4
    // (top), Up does nothing; from 4, Down moves to 5 only if there is one. With no selected item,
    // the step given is 0.
    const bool onTop = index % 2 == 0;
    if (index < 0 || (step < 0 && !onTop) || (step > 0 && onTop && index + 1 < visible.size()))
        m_model.moveSelection(index < 0 ? 0 : step);
}

void PanelKeyboard::moveFocus(QQuickItem *focus, bool forward)
{
    // With no handleKeyPress yet, m_rootItem is null and Tab with no focus does nothing.
    QQuickItem *from = focus ? focus : m_rootItem;
    if (!from)
        return;
    QQuickItem *next = from->nextItemInFocusChain(forward);
    // Focus stays where it is unless the next item in the chain is another item that takes Tab
    // focus.
    if (next && next != from && next->activeFocusOnTab())
        next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

} // namespace brisklet
