// Writing history items back to the clipboard for a paste, and what a dragged tile
// carries.
#include "model/clipboardpanelmodel.h"
#include "model/contentclassification.h"
#include "platform/input.h"
#include "platform/pasteboard.h"

#include <QFile>
#include <QImage>

namespace brisklet {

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
    const QDateTime now = m_clock.now();
    for (const ClipboardItem &item : items) {
        if (!m_store.markItemUsed(item.id, now))
            return; // the paste stands; the list is simply not refreshed
    }
    refreshItems(preferred);
}

bool ClipboardPanelModel::copySelectedItemToPasteboard()
{
    const std::optional<ClipboardItem> item = selectedItem();
    if (!item)
        return false;
    const std::optional<QUrl> imageURL = imageFileURL(*item);
    if (item->type == ClipboardItemType::image && !imageURL)
        return false;

    qint64 written = 0;
    switch (item->type) {
    case ClipboardItemType::text:
    case ClipboardItemType::url:
    case ClipboardItemType::code:
        written = m_pasteboard.writeString(item->textContent.value_or(QString()));
        break;
    case ClipboardItemType::image: {
        const QImage image(imageURL->toLocalFile());
        if (image.isNull()) {
            m_pasteboard.clear(); // the file is gone: the clipboard stays empty
            return false;
        }
        written = m_pasteboard.writeImage(image);
        break;
    }
    case ClipboardItemType::file:
        written = m_pasteboard.writeFileURLs(item->fileURLs);
        break;
    }
    m_ignoredPasteboardChangeCount = written;
    markUsedAndRefresh({*item}, item->id);
    return true;
}

QString ClipboardPanelModel::combinedPasteText(const QList<ClipboardItem> &items)
{
    QStringList parts;
    for (const ClipboardItem &item : items) {
        if (item.type == ClipboardItemType::image || item.type == ClipboardItemType::file)
            continue;
        const QString text = trimmedWhitespaceAndNewlines(item.textContent.value_or(QString()));
        if (!text.isEmpty())
            parts << text;
    }
    return parts.join(QLatin1Char('\n'));
}

bool ClipboardPanelModel::writePasteBatch(const ClipboardPasteBatch &batch)
{
    const qint64 written = batch.isText() ? m_pasteboard.writeString(std::get<QString>(batch.content))
                                          : m_pasteboard.writeFileURLs(std::get<QList<QUrl>>(batch.content));
    m_ignoredPasteboardChangeCount = written;
    return true;
}

bool ClipboardPanelModel::prepareMultiSelectionPaste()
{
    QList<ClipboardItem> chosen = multiSelectedItems();
    // Newest first whatever the clicking order; equal times by id.
    std::sort(chosen.begin(), chosen.end(), [](const ClipboardItem &a, const ClipboardItem &b) {
        return a.createdAt != b.createdAt ? a.createdAt > b.createdAt : a.id < b.id;
    });
    if (chosen.isEmpty())
        return false;

    QList<QUrl> objects;
    for (const ClipboardItem &item : chosen) {
        if (item.type == ClipboardItemType::image) {
            if (const auto url = imageFileURL(item))
                objects << *url;
        } else if (item.type == ClipboardItemType::file) {
            objects << item.fileURLs;
        }
    }
    QList<ClipboardPasteBatch> batches;
    if (const QString text = combinedPasteText(chosen); !text.isEmpty())
        batches.append({text});
    if (!objects.isEmpty())
        batches.append({objects});
    if (batches.isEmpty())
        return false;

    if (!writePasteBatch(batches.takeFirst()))
        return false;
    m_pendingPasteBatches = batches;
    markUsedAndRefresh(chosen, chosen.first().id);
    return true;
}

void ClipboardPanelModel::postPasteKeystroke()
{
    m_inputSynthesizer.postPasteKeystroke();
}

std::unique_ptr<QMimeData> ClipboardPanelModel::dragItemProvider(const ClipboardItem &item) const
{
    auto data = std::make_unique<QMimeData>();
    switch (item.type) {
    case ClipboardItemType::url: {
        const QString text = trimmedWhitespaceAndNewlines(item.textContent.value_or(QString()));
        if (text.isEmpty())
            return nullptr;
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
        if (file.open(QIODevice::ReadOnly))
            data->setData(QStringLiteral("image/png"), file.readAll());
        return data;
    }
    case ClipboardItemType::file:
        if (item.fileURLs.isEmpty())
            return nullptr;
        data->setUrls({item.fileURLs.first()});
        return data;
    case ClipboardItemType::text:
    case ClipboardItemType::code: {
        const QString text = trimmedWhitespaceAndNewlines(item.textContent.value_or(QString()));
        if (text.isEmpty())
            return nullptr;
        data->setText(text);
        return data;
    }
    }
    return nullptr;
}

} // namespace brisklet
