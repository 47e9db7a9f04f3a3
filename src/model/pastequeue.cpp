// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "model/pastequeue.h"

#include "model/clipboardcapture.h"
#include "model/contentclassification.h"
#include "model/modellogging.h"
#include "platform/pasteboard.h"
#include "store/clipboardstore.h"

#include <QImage>

namespace brisklet {

// Holds the three references only: each must outlive the queue.
PasteQueue::PasteQueue(Pasteboard &pasteboard, ClipboardCapture &capture, const ClipboardStore &store)
    : m_pasteboard(pasteboard)
    , m_capture(capture)
    , m_store(store)
{
}

bool PasteQueue::writeItem(const ClipboardItem &item)
{
    qint64 written = 0;
    switch (item.type) {
    case ClipboardItemType::text:
    case ClipboardItemType::url:
    case ClipboardItemType::code: written = m_pasteboard.writeString(itemText(item)); break;
    case ClipboardItemType::image: {
        // No URL for the asset: false, with the clipboard left as it was, unlike the unreadable
        // file below, which clears it.
        const std::optional<QUrl> imageURL = m_store.assetFileURL(item.imagePath);
        if (!imageURL)
            return false;
        const QImage image(imageURL->toLocalFile());
        if (image.isNull()) {
            m_pasteboard.clear(); // the file is gone: the clipboard stays empty
            return false;
        }
        written = m_pasteboard.writeImage(image);
        break;
    }
    case ClipboardItemType::file: written = m_pasteboard.writeFileURLs(item.fileURLs); break;
    }
    m_capture.markOwnWrite(written);
    return true;
}

QString PasteQueue::itemText(const ClipboardItem &item) const
{
    auto text = m_store.fullText(item);
    // A read failure is logged and gives empty text; a result that holds no text gives an empty
    // string as well.
    if (!text) {
        qCWarning(lcModel) << "a long text could not be read:" << text.error().description();
        return {};
    }
    return text->value_or(QString());
}

QString PasteQueue::combinedPasteText(const QList<ClipboardItem> &items) const
{
    QStringList parts;
    for (const ClipboardItem &item : items) {
        // Images and files are left to writeItems, which sends them as file URLs.
        if (item.type == ClipboardItemType::image || item.type == ClipboardItemType::file)
            continue;
        const QString text = trimmedWhitespaceAndNewlines(itemText(item));
        // Blank parts are dropped, so items "  a\n", "" and "b" join to "a\nb" with no empty line.
        if (!text.isEmpty())
            parts << text;
    }
    return parts.join(QLatin1Char('\n'));
}

bool PasteQueue::writeItems(const QList<ClipboardItem> &items)
{
    QList<QUrl> objects;
    for (const ClipboardItem &item : items) {
        if (item.type == ClipboardItemType::image) {
            // An image whose asset has no URL is dropped without a word.
            if (const auto url = m_store.assetFileURL(item.imagePath))
                objects << *url;
        } else if (item.type == ClipboardItemType::file) {
            objects << item.fileURLs;
        }
    }
    QList<ClipboardPasteBatch> batches;
    // Text is queued before files, so a mixed paste sends its text first.
    if (const QString text = combinedPasteText(items); !text.isEmpty())
        batches.append({text});
    if (!objects.isEmpty())
        batches.append({objects});
    // False leaves any earlier pending batches as they were.
    if (batches.isEmpty())
        return false;
    write(batches.takeFirst());
    // Replaces any queue an earlier paste left behind.
    m_pending = std::move(batches);
    return true;
}

bool PasteQueue::writeNextBatch()
{
    if (m_pending.isEmpty())
        return false;
    // Batches go out in the order writeItems queued them, one per call.
    write(m_pending.takeFirst());
    return true;
}

void PasteQueue::write(const ClipboardPasteBatch &batch)
{
    // Image items reach the clipboard here as their asset files' URLs, not as pixels.
    const qint64 written = batch.isText() ? m_pasteboard.writeString(std::get<QString>(batch.content))
                                          : m_pasteboard.writeFileURLs(std::get<QList<QUrl>>(batch.content));
    m_capture.markOwnWrite(written);
}

} // namespace brisklet
