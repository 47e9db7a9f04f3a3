// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "model/clipboardcapture.h"

#include "model/contentclassification.h"
#include "model/imageassets.h"
#include "model/modellogging.h"
#include "model/panelsettings.h"
#include "platform/pasteboard.h"
#include "platform/workspace.h"

#include <QFileInfo>
#include <QPointer>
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

ClipboardCapture::ClipboardCapture(const Services &services, QObject *parent)
    : QObject(parent)
    , m_store(services.store)
    , m_pasteboard(services.pasteboard)
    , m_workspace(services.workspace)
    , m_scheduler(services.scheduler)
    , m_clock(services.clock)
    , m_settings(services.settings)
    , m_changeCount(services.pasteboard.changeCount())
{
}

ClipboardCapture::~ClipboardCapture()
{
    m_pollTask.cancel();
    m_retryTask.cancel();
    // Last try for what still waits: a copy is lost only when the lock outlives us.
    for (Waiting &waiting : m_waiting) {
        if (!m_store.insertItem(waiting.item)) {
            qCWarning(lcModel) << "a copy could not be stored before quitting";
            discardFiles(waiting.item);
        }
    }
}

void ClipboardCapture::start()
{
    captureNow();
    schedulePoll();
    // A fresh snapshot need not wait for the next tick.
    connect(&m_pasteboard, &Pasteboard::contentChanged, this, &ClipboardCapture::poll, Qt::UniqueConnection);
}

void ClipboardCapture::schedulePoll()
{
    m_pollTask.cancel();
    m_pollTask = m_scheduler.after(pollInterval, [self = QPointer(this)] {
        if (!self)
            return;
        self->poll();
        self->schedulePoll();
    });
}

void ClipboardCapture::poll()
{
    emit polled();
    const qint64 count = m_pasteboard.changeCount();
    if (count == m_changeCount)
        return;
    m_changeCount = count;
    if (m_ignoredChangeCount == count) {
        m_ignoredChangeCount.reset(); // the change our own write produced
        return;
    }
    captureNow();
}

void ClipboardCapture::captureNow()
{
    if (m_store.isReadOnly())
        return; // a newer Brisklet's history: no files, no rows
    std::optional<NewClipboardItem> item = makeNewClipboardItem();
    if (!item)
        return;
    m_waiting.push_back({std::move(*item)});
    if (m_waiting.size() == 1)
        storeWaiting();
}

void ClipboardCapture::storeWaiting()
{
    while (!m_waiting.empty()) {
        Waiting &next = m_waiting.front();
        auto inserted = m_store.insertItem(next.item);
        if (!inserted && inserted.error().isBusy() && ++next.attempts < storeAttempts) {
            if (next.attempts == 1)
                qCWarning(lcModel) << "the history is locked by another program; the copy is kept and written"
                                      " when it is free";
            m_retryTask.cancel();
            m_retryTask = m_scheduler.after(storeRetryInterval, [self = QPointer(this)] {
                if (self)
                    self->storeWaiting();
            });
            return;
        }
        const NewClipboardItem item = std::move(next.item);
        m_waiting.pop_front();
        if (!inserted) {
            qCWarning(lcModel) << "a copy could not be stored:" << inserted.error().description();
            discardFiles(item);
            continue;
        }
        emit captured(*inserted);
    }
}

void ClipboardCapture::discardFiles(const NewClipboardItem &item)
{
    // The files this capture wrote have no row: remove the image, then (if that worked)
    // the thumbnail.
    if (!item.imagePath || item.imagePath->isEmpty())
        return;
    auto removed = m_store.removeFileIfExists(m_store.assetFileURL(item.imagePath));
    if (removed)
        removed = m_store.removeFileIfExists(m_store.assetFileURL(item.thumbnailPath));
    if (!removed)
        qCWarning(lcModel) << "an unstored copy's image files stay behind:" << removed.error().description();
}

QString ClipboardCapture::lastHashComponent(const QString &dedupedValue) const
{
    return m_settings.deduplicateEntries() ? dedupedValue : newItemID();
}

std::optional<NewClipboardItem> ClipboardCapture::makeNewClipboardItem()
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
    // NUL characters are dropped: SQLite's text matching (LIKE, the trigram index)
    // stops at the first one, so the words after it could never be found.
    const QString text = trimmedWhitespaceAndNewlines(QString(*string).remove(QChar(u'\0')));
    if (text.isEmpty())
        return std::nullopt;
    item.id = newItemID();
    item.type = classifyText(text);
    item.textContent = text;
    item.contentHash = makeContentHash(item, lastHashComponent(QString()));
    return item;
}

std::optional<NewClipboardItem> ClipboardCapture::makeFileItem(const QList<QUrl> &urls, NewClipboardItem item)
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

std::optional<NewClipboardItem> ClipboardCapture::makeImageItem(const QImage &image, NewClipboardItem item)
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
