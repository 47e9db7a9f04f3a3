// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "ui/panelkeymap.h"

#include <QObject>

#include <functional>
#include <optional>

class QKeyEvent;
class QQuickItem;
class QQuickWindow;

namespace brisklet {

class ClipboardPanelModel;
class HoverPreview;

// What the panel's keys do: finds each key press in the key map and carries out its
// action on the model, the preview, the focus of the panel's window, or through the
// callbacks (paste, fold) and the signals the QML page answers (search, tile menu).
class PanelKeyboard final : public QObject {
    Q_OBJECT

public:
    PanelKeyboard(ClipboardPanelModel &model, HoverPreview &preview, QObject *parent = nullptr);

    // A key press in the panel window; true when the key map took it (the window then
    // passes it on to nobody).
    bool handleKeyPress(const QKeyEvent &event, QQuickWindow &window);
    // The same, with the item that has the keyboard (null: nothing in particular).
    bool handleKey(int key, Qt::KeyboardModifiers modifiers, const QString &text, QQuickItem *focus);
    // Where the keyboard is; none inside a pop-up menu, which keeps its own keys.
    std::optional<PanelKeyContext> contextFor(const QQuickItem *focus) const;
    // Ctrl pressed or let go: held, clicks multi-select; let go, a multi-selection stays
    // until Escape or a plain click clears it.
    void handleControlModifier(bool held);

    // Paste the selected item or the multi-selection (the overlay's paste).
    std::function<void()> onPaste;
    // Fold the panel.
    std::function<void()> onFold;

signals:
    // The search field opens and takes the keyboard (the typed text is in the model).
    void searchRequested();
    // The tile of the item shows its menu.
    void contextMenuRequested(const QString &itemId);

private:
    void perform(const PanelKeyBinding &binding, const QString &text, QQuickItem *focus);
    void escape();
    void selectVertically(int step);
    void moveFocus(QQuickItem *focus, bool forward);

    ClipboardPanelModel &m_model;
    HoverPreview &m_preview;
    QQuickItem *m_rootItem = nullptr;
};

} // namespace brisklet
