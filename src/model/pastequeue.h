// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "store/clipboarditem.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

namespace brisklet {

class ClipboardCapture;
class ClipboardStore;
class Pasteboard;

// One pasteboard write of a multi-item paste: a text, or file URLs.
struct ClipboardPasteBatch {
    std::variant<QString, QList<QUrl>> content;
    bool isText() const { return std::holds_alternative<QString>(content); }
    bool operator==(const ClipboardPasteBatch &) const = default;
};

// Writes history items back to the clipboard for a paste, each write marked as our own
// change so it is not captured again, and holds the batches of a multi-item paste that
// wait for the paste before them to be delivered.
class PasteQueue final {
public:
    PasteQueue(Pasteboard &pasteboard, ClipboardCapture &capture, const ClipboardStore &store);
    PasteQueue(const PasteQueue &) = delete;
    PasteQueue &operator=(const PasteQueue &) = delete;

    // Writes one item as the clipboard's content; false when there is nothing to write
    // (an image whose file is gone leaves the clipboard empty).
    bool writeItem(const ClipboardItem &item);
    // Writes the first batch of these items (their joined text, else their files) and
    // queues the rest; false when they hold nothing to paste.
    bool writeItems(const QList<ClipboardItem> &items);
    bool hasPendingBatch() const { return !m_pending.isEmpty(); }
    const QList<ClipboardPasteBatch> &pendingBatches() const { return m_pending; }
    // Writes the next queued batch; false when none is queued.
    bool writeNextBatch();
    void discardPending() { m_pending.clear(); }

    // The texts of the items that have one (not images or files), trimmed, joined by
    // line feeds.
    QString combinedPasteText(const QList<ClipboardItem> &items) const;
    // The whole text of a text, link or code item, read from its file when it is long;
    // empty when it cannot be read (logged).
    QString itemText(const ClipboardItem &item) const;

private:
    void write(const ClipboardPasteBatch &batch);

    Pasteboard &m_pasteboard;
    ClipboardCapture &m_capture;
    const ClipboardStore &m_store;
    QList<ClipboardPasteBatch> m_pending;
};

} // namespace brisklet
