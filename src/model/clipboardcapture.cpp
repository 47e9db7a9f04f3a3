// Reading the clipboard into a new history item: file references, then an image,
// then text.
#include "model/clipboardpanelmodel.h"
#include "model/contentclassification.h"
#include "model/imageassets.h"
#include "platform/pasteboard.h"
#include "platform/workspace.h"

#include <QFileInfo>
#include <QUuid>

namespace brisklet {

namespace {

QString newItemID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

// The last path component, also of a directory reference ending in '/'.
QString lastPathComponent(const QUrl &url)
{
    QString path = url.path();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash >= 0 && path.size() > 1 ? path.mid(slash + 1) : path;
}

} // namespace

QString ClipboardPanelModel::lastHashComponent(const QString &dedupedValue) const
{
    return m_deduplicateEntries ? dedupedValue : newItemID();
}

std::optional<NewClipboardItem> ClipboardPanelModel::makeNewClipboardItem()
{
    // A password manager's secret is never stored, not even for a moment.
    if (m_pasteboard.isConcealed())
        return std::nullopt;

    NewClipboardItem item;
    item.sourceApp = m_workspace.frontmostApplicationId();
    item.createdAt = wholeSecondsSince1970(m_clock.now());

    if (const QList<QUrl> urls = m_pasteboard.readFileURLs(); !urls.isEmpty())
        return makeFileItem(urls, item);
    if (const QImage image = m_pasteboard.readImage(); !image.isNull())
        return makeImageItem(image, item);

    const std::optional<QString> string = m_pasteboard.readString();
    if (!string)
        return std::nullopt;
    const QString text = trimmedWhitespaceAndNewlines(*string);
    if (text.isEmpty())
        return std::nullopt;
    item.id = newItemID();
    item.type = classifyText(text);
    item.textContent = text;
    item.contentHash = makeContentHash(item, lastHashComponent(QString()));
    return item;
}

std::optional<NewClipboardItem> ClipboardPanelModel::makeFileItem(const QList<QUrl> &urls,
                                                                  NewClipboardItem item)
{
    item.id = newItemID();
    item.type = ClipboardItemType::file;
    item.fileURLs = urls;

    QStringList names;
    std::optional<qint64> total;
    for (const QUrl &url : urls) {
        names << lastPathComponent(url);
        const QFileInfo info(url.toLocalFile());
        if (info.isFile())
            total = total.value_or(0) + info.size();
    }
    item.textContent = names.join(QStringLiteral(", "));
    item.sizeBytes = total;

    // Only the first reference that looks like an image is tried; folders never.
    QString previewHash;
    if (const std::optional<QUrl> candidate = previewCandidate(urls)) {
        std::optional<PreparedImage> prepared = m_pasteboard.readFilePreview();
        if (!prepared)
            prepared = prepareImageFile(candidate->toLocalFile()); // nobody prepared it
        const PreparedImage &preview = *prepared;
        if (!preview.image.isNull()) {
            if (auto stored = storeImage(m_store, preview.image, item.id, preview.png)) {
                const QSize pixels = pixelDimensions(preview.image);
                item.width = pixels.width();
                item.height = pixels.height();
                item.imagePath = stored->locations.imagePath;
                item.thumbnailPath = stored->locations.thumbnailPath;
                item.imageTextStatus = ClipboardImageTextStatus::pending;
                previewHash = stored->imageContentHash;
            }
        }
    }
    item.contentHash = makeContentHash(item, lastHashComponent(previewHash));
    return item;
}

std::optional<NewClipboardItem> ClipboardPanelModel::makeImageItem(const QImage &image,
                                                                   NewClipboardItem item)
{
    item.id = newItemID();
    item.type = ClipboardItemType::image;
    auto stored = storeImage(m_store, image, item.id, m_pasteboard.readImagePNG());
    if (!stored)
        return std::nullopt; // an image that cannot be stored is not captured at all
    const QSize pixels = pixelDimensions(image);
    item.width = pixels.width();
    item.height = pixels.height();
    item.sizeBytes = stored->imageData.size();
    item.imagePath = stored->locations.imagePath;
    item.thumbnailPath = stored->locations.thumbnailPath;
    item.imageTextStatus = ClipboardImageTextStatus::pending;
    item.contentHash = makeContentHash(item, lastHashComponent(stored->imageContentHash));
    return item;
}

} // namespace brisklet
