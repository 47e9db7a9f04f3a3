// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
//
// The model's side of a paste: which items go, their use recorded, and what a dragged
// tile carries. The clipboard writes themselves are PasteQueue's.
#include "model/clipboardpanelmodel.h"
#include "model/contentclassification.h"
#include "platform/input.h"
#include "platform/pasteboard.h"

#include "model/modellogging.h"

#include <QFile>
#include <QImage>

namespace brisklet {

// Null when the item has no image path or an empty one; otherwise the store turns the stored path
// into a URL.
std::optional<QUrl> ClipboardPanelModel::imageFileURL(const ClipboardItem &item) const
{
    if (!item.imagePath || item.imagePath->isEmpty())
        return std::nullopt;
    return m_store.assetFileURL(item.imagePath);
}

std::optional<QUrl> ClipboardPanelModel::thumbnailFileURL(const ClipboardItem &item) const
{
    if (!item.thumbnailPath || item.thumbnailPath->isEmpty())
        return std::nullopt;
    return m_store.assetFileURL(item.thumbnailPath);
}

void ClipboardPanelModel::markUsedAndRefresh(const QList<ClipboardItem> &items, const QString &preferred)
{
    // One timestamp is read and used for every item, so a multi-item paste records the same time
    // of use on each.
    const QDateTime now = m_clock.now();
    for (const ClipboardItem &item : items) {
        if (auto marked = m_store.markItemUsed(item.id, now); !marked) {
            qCWarning(lcModel) << "a pasted item's use could not be recorded:" << marked.error().description();
            // The loop stops at the first failure, so items before it stay marked as used while
            // the rest are not, and the list is not refreshed.
            return; // the paste stands; the list is simply not refreshed
        }
    }
    refreshItems(preferred);
}

bool ClipboardPanelModel::copySelectedItemToPasteboard()
{
    const std::optional<ClipboardItem> item = selectedItem();
    // Without a selection nothing is written; a failed write also skips recording the use.
    if (!item || !m_paste.writeItem(*item))
        return false;
    markUsedAndRefresh({*item}, item->id);
    return true;
}

bool ClipboardPanelModel::prepareMultiSelectionPaste()
{
    // The sort puts the newest item first. For example, two items with equal createdAt and ids "b"
    // and "a" end up as "a" then "b".
    QList<ClipboardItem> chosen = multiSelectedItems();
    // Newest first whatever the clicking order; equal times by id.
    std::sort(chosen.begin(), chosen.end(), [](const ClipboardItem &a, const ClipboardItem &b) {
        return a.createdAt != b.createdAt ? a.createdAt > b.createdAt : a.id < b.id;
    });
    // The empty check comes before writeItems, so an empty multi-selection never reaches the paste
    // queue.
    if (chosen.isEmpty() || !m_paste.writeItems(chosen))
        return false;
    // The newest chosen item becomes the preferred selection after the refresh.
    markUsedAndRefresh(chosen, chosen.first().id);
    return true;
}

void ClipboardPanelModel::postPasteKeystroke(const QString &targetClass)
{
    const QKeyCombination chord = m_pasteKeys.chordFor(targetClass);
    // The primary selection is filled before the keystroke is posted, so a target that pastes from
    // it finds the content already there.
    if (PasteKeys::readsPrimarySelection(chord))
        m_pasteboard.copyToPrimarySelection();
    m_inputSynthesizer.postPasteKeystroke(chord);
}

std::unique_ptr<QMimeData> ClipboardPanelModel::dragItemProvider(const ClipboardItem &item) const
{
    auto data = std::make_unique<QMimeData>();
    switch (item.type) {
    case ClipboardItemType::url: {
        const QString text = trimmedWhitespaceAndNewlines(m_paste.itemText(item));
        if (text.isEmpty())
            return nullptr;
        // A URL is attached only when the text parses strictly with a scheme; "example.com" has no
        // scheme and travels as text alone.
        if (const QUrl url(text, QUrl::StrictMode); url.isValid() && !url.scheme().isEmpty())
            data->setUrls({url});
        data->setText(text);
        return data;
    }
    case ClipboardItemType::image: {
        const std::optional<QUrl> url = imageFileURL(item);
        if (!url)
            return nullptr;
        data->setUrls({*url});
        QFile file(url->toLocalFile());
        // If the file cannot be opened, the data still carries the file URL, just without PNG
        // bytes.
        if (file.open(QIODevice::ReadOnly))
            data->setData(QStringLiteral("image/png"), file.readAll());
        return data;
    }
    case ClipboardItemType::file:
        if (item.fileURLs.isEmpty())
            return nullptr;
        // Only the first file URL goes with the drag.
        data->setUrls({item.fileURLs.first()});
        return data;
    case ClipboardItemType::text:
    case ClipboardItemType::code: {
        const QString text = trimmedWhitespaceAndNewlines(m_paste.itemText(item));
        if (text.isEmpty())
            return nullptr;
        data->setText(text);
        return data;
    }
    }
    // Reached only for a type value outside the cases handled above.
    return nullptr;
}

} // namespace brisklet
