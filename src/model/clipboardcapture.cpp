// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "model/clipboardcapture.h"

#include "model/contentclassification.h"
#include "model/imageassets.h"
#include "model/modellogging.h"
#include "model/panelsettings.h"
#include "platform/pasteboard.h"
#include "platform/pooltask.h"
#include "platform/workspace.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QScopeGuard>
#include <QUuid>

#include <algorithm>

#include <malloc.h>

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

// A file list's text names its files up to about this many characters.
constexpr qsizetype maximumFileNamesLength = 4096;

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
    // One long text at a time: they are stored in order anyway, and each may need a few
    // hundred megabytes while it is prepared.
    m_workers.setMaxThreadCount(1);
    m_finishers.setMaxThreadCount(1);
    m_pasteboard.setContentLimit(m_settings.maximumItemBytes());
    m_pasteboard.setConcealingPrograms(m_settings.ignoredApplications());
}

ClipboardCapture::~ClipboardCapture()
{
    m_pollTask.cancel();
    m_retryTask.cancel();
    // A quit: the copies whose preparation has not begun are written down for the next
    // start rather than prepared now; the one being prepared has a moment to finish.
    for (Waiting &waiting : m_waiting) {
        auto queued = PrepareState::queued;
        if (waiting.state && waiting.state->compare_exchange_strong(queued, PrepareState::abandoned))
            writePending(waiting);
    }
    auto preparationTime = quitPreparationTime;
    if (m_quitDeadline)
        preparationTime =
            std::clamp(std::chrono::ceil<std::chrono::milliseconds>(*m_quitDeadline - std::chrono::steady_clock::now()),
                       std::chrono::milliseconds(0), quitPreparationTime);
    if (!m_workers.waitForDone(int(preparationTime.count()))) {
        for (Waiting &waiting : m_waiting) {
            if (waiting.preparing.valid() &&
                waiting.preparing.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                writePending(waiting);
        }
        m_workers.waitForDone();
    }
    // The thumbnail being made is finished; those not begun are not made (their
    // images show without one).
    m_finishers.clear();
    m_finishers.waitForDone();
    // Written down without a word to the model, which is going too.
    blockSignals(true);
    applyFinishedImages();
    // Last try for what still waits: a copy is lost only when the lock outlives us.
    for (Waiting &waiting : m_waiting) {
        if (waiting.preparing.valid())
            waiting.item = waiting.preparing.get().item;
        if (!waiting.item)
            continue;
        if (!m_store.insertItem(*waiting.item)) {
            qCWarning(lcModel) << "a copy could not be stored before quitting";
            discardFiles(*waiting.item);
            continue;
        }
        removePendingRecord(waiting);
    }
}

void ClipboardCapture::writePending(Waiting &waiting)
{
    if (!waiting.record.isEmpty())
        return; // on disk already
    if (!waiting.content ||
        (waiting.content->image.isNull() && waiting.content->fileURLs.isEmpty() && !waiting.content->text)) {
        qCWarning(lcModel) << "a long text still being prepared is lost at the quit";
        return;
    }
    QString error;
    waiting.record =
        writePendingCapture(QFileInfo(m_store.databaseURL().toLocalFile()).path(), *waiting.content, &error);
    if (waiting.record.isEmpty())
        qCWarning(lcModel).noquote() << "a copy could not be kept for the next start:" << error;
}

bool ClipboardCapture::keepForTheNextStart(const ClipboardItem &item)
{
    // A text whose row did not fit: its record takes a block, where the row and its
    // log took several. (Files, pictures and long texts have files of their own, which
    // a full disk did not take either.)
    const bool plainText = item.fileURLs.isEmpty() && !item.imagePath && !item.textPath && item.textContent;
    if (!plainText)
        return false;
    m_store.truncateLog(); // the room the failed write took
    Waiting waiting;
    waiting.content = std::make_shared<CopiedContent>();
    waiting.content->item = item;
    waiting.content->item.textContent.reset();
    waiting.content->text = item.textContent;
    writePending(waiting);
    return !waiting.record.isEmpty();
}

void ClipboardCapture::removePendingRecord(const Waiting &waiting)
{
    if (!waiting.record.isEmpty() && !QFile::remove(waiting.record) && QFile::exists(waiting.record))
        qCWarning(lcModel) << "a finished pending copy's record stays behind:" << waiting.record;
}

void ClipboardCapture::resumePendingCaptures()
{
    for (const QString &record : pendingCaptureRecords(QFileInfo(m_store.databaseURL().toLocalFile()).path()))
        prepareOnWorker(nullptr, record);
}

void ClipboardCapture::start()
{
    if (!m_store.isReadOnly())
        resumePendingCaptures(); // copies a quit left unstored come first, in their order
    captureNow();
    // Where the clipboard reports its changes, Brisklet sleeps until one comes.
    if (!m_pasteboard.notifiesChanges())
        schedulePoll();
    // A fresh snapshot need not wait for the next tick.
    connect(&m_pasteboard, &Pasteboard::contentChanged, this, &ClipboardCapture::poll, Qt::UniqueConnection);
}

void ClipboardCapture::schedulePoll()
{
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
    std::optional<Snapshot> snapshot = readSnapshot();
    if (!snapshot || (!snapshot->item && !snapshot->content))
        return;
    // An image or file list still queued behind another's preparation was on the
    // clipboard for less time than that takes: this newer copy supersedes it.
    for (Waiting &waiting : m_waiting) {
        auto queued = PrepareState::queued;
        if (waiting.supersedable && waiting.state)
            waiting.state->compare_exchange_strong(queued, PrepareState::superseded);
    }
    if (snapshot->content && m_quitDeadline) {
        // Arrived during the quit: there is no time to prepare it, and it waits for the
        // next start as it came.
        Waiting waiting;
        waiting.content = std::move(snapshot->content);
        waiting.changeCount = m_changeCount;
        writePending(waiting);
        return;
    }
    if (snapshot->content) {
        prepareOnWorker(std::move(snapshot->content));
        return;
    }
    m_waiting.push_back({.item = std::move(snapshot->item), .changeCount = m_changeCount});
    if (m_waiting.size() == 1)
        storeWaiting();
}

void ClipboardCapture::prepareOnWorker(std::shared_ptr<CopiedContent> content, const QString &record)
{
    // Trimming, hashing and writing a text of many megabytes, encoding an image and
    // its thumbnail, checking a long file list: seconds, on a worker, while the panel
    // stays responsive. Its worker stores it (and any copies queued behind it) when done.
    auto state = std::make_shared<std::atomic<PrepareState>>(PrepareState::queued);
    auto prepare = std::make_shared<std::packaged_task<Prepared()>>(
        [content, record, state, &store = m_store,
         options = PrepareOptions{freshHashComponent(), m_settings.maximumItemBytes()}]() mutable {
            auto queued = PrepareState::queued;
            if (!state->compare_exchange_strong(queued, PrepareState::begun))
                return Prepared{}; // superseded, or left to the next start
            if (!content) {
                QString error;
                if (auto read = readPendingCapture(record, options.maximumBytes, &error)) {
                    content = std::make_shared<CopiedContent>(std::move(*read));
                } else {
                    qCWarning(lcModel).noquote() << "a copy left from the last run cannot be read:" << error;
                    return Prepared{};
                }
            }
            CopiedContent own = *content; // shares the pixels and references
            // The text is taken, not shared: trimming it in place must not copy it.
            own.text = std::exchange(content->text, std::nullopt);
            content.reset();
            return prepareContent(std::move(own), store, options);
        });
    Waiting waiting;
    waiting.preparing = prepare->get_future().share();
    waiting.state = state;
    waiting.supersedable = content && !content->text;
    waiting.content = std::move(content);
    waiting.record = record;
    waiting.changeCount = m_changeCount;
    m_waiting.push_back(std::move(waiting));
    startPoolTask(m_workers, [this, prepare] {
        (*prepare)();
        // The capture outlives its workers (its destructor waits for them).
        QMetaObject::invokeMethod(this, &ClipboardCapture::storeWaiting, Qt::QueuedConnection);
    });
}

ClipboardCapture::Prepared ClipboardCapture::prepareContent(CopiedContent content, const ClipboardStore &store,
                                                            const PrepareOptions &options)
{
    if (!content.fileURLs.isEmpty()) {
        const qsizetype count = std::max(content.fileCount, content.fileURLs.size());
        return makeFileItem(std::move(content.fileURLs), count, content.filePreview, std::move(content.item), store,
                            options.freshHash);
    }
    if (!content.image.isNull()) {
        const CopiedImage image = convertedImage(std::move(content.image));
        if (image.isNull()) {
            qCWarning(lcModel) << "a copied image could not be read and is not kept";
            return {};
        }
        return makeImageItem(image, content.item, store, options.freshHash);
    }
    Prepared prepared;
    prepared.item = makeTextItem(std::move(content.text).value_or(QString()), std::move(content.item),
                                 options.freshHash.value_or(QString()), store, options.maximumBytes, &prepared.failure);
    return prepared;
}

qsizetype ClipboardCapture::preparingCount() const
{
    return std::count_if(m_waiting.begin(), m_waiting.end(),
                         [](const Waiting &waiting) { return waiting.preparing.valid(); });
}

qsizetype ClipboardCapture::queuedCount() const
{
    return std::count_if(m_waiting.begin(), m_waiting.end(), [](const Waiting &waiting) {
        return waiting.preparing.valid() && waiting.state && waiting.state->load() == PrepareState::queued;
    });
}

void ClipboardCapture::storeWaiting()
{
    while (!m_waiting.empty()) {
        Waiting &next = m_waiting.front();
        if (next.preparing.valid()) {
            if (next.preparing.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                return; // its worker calls again when done
            const Prepared prepared = next.preparing.get();
            next.item = prepared.item;
            next.pixels = prepared.pixels;
            next.preparing = {};
            if (next.content) {
                next.content.reset();
                // A picture, a long list or a long text leaves its many megabytes in the
                // allocator's free lists (mostly in the arenas of the threads that read and
                // prepared it): they go back to the system, on the worker.
                startPoolTask(m_workers, [] { ::malloc_trim(0); });
            }
            if (!prepared.failure.isEmpty())
                fail(prepared.failure);
            if (!next.item) {
                if (next.state && next.state->load() != PrepareState::abandoned)
                    removePendingRecord(next); // superseded, unreadable, or nothing to keep after all
                m_waiting.pop_front();         // nothing to keep after all (blank, too large)
                continue;
            }
        }
        auto inserted = m_store.insertItem(*next.item);
        if (!inserted && inserted.error().isBusy() && ++next.attempts < storeAttempts) {
            if (next.attempts == 1)
                qCWarning(lcModel) << "the history is locked by another program; the copy is kept and written"
                                      " when it is free";
            m_retryTask = m_scheduler.after(storeRetryInterval, [self = QPointer(this)] {
                if (self)
                    self->storeWaiting();
            });
            return;
        }
        const ClipboardItem item = std::move(*next.item);
        const Waiting stored = std::move(next);
        m_waiting.pop_front();
        removePendingRecord(stored);
        if (!inserted && inserted.error().isFull() && keepForTheNextStart(item)) {
            fail(tr("The disk is full: a copy waits beside your history and is kept when Brisklet starts next."));
            continue;
        }
        if (!inserted) {
            fail(tr("A copy could not be stored: %1").arg(inserted.error().description()));
            discardFiles(item);
            continue;
        }
        keepAlive(stored, *inserted);
        // An image's thumbnail, or a file list's preview's, is made now that its row
        // exists (a duplicate found again has its own already).
        if (needsThumbnail(item) && inserted->imagePath == item.imagePath)
            finishImage(*inserted, stored.pixels);
        emit captured(*inserted);
    }
}

void ClipboardCapture::keepAlive(const Waiting &stored, const ClipboardItem &item)
{
    if (!m_settings.keepClipboardAlive())
        return;
    // What is served is what the history holds, read from its files when asked for.
    KeptContent content;
    if (item.type == ClipboardItemType::file) {
        content.fileURLs = item.fileURLs;
    } else if (item.type == ClipboardItemType::image) {
        if (const auto image = m_store.assetFileURL(item.imagePath))
            content.imageFile = image->toLocalFile();
    } else if (item.textPath) {
        if (const auto text = m_store.assetFileURL(item.textPath))
            content.textFile = text->toLocalFile();
    } else {
        content.text = item.textContent;
    }
    m_pasteboard.keepAlive(stored.changeCount, std::move(content));
}

void ClipboardCapture::fail(const QString &reason)
{
    qCWarning(lcModel).noquote() << reason;
    emit storeFailed(reason);
}

void ClipboardCapture::discardFiles(const ClipboardItem &item)
{
    // The files this capture wrote have no row: remove the image, then (if that worked)
    // the thumbnail; and a long text's file.
    Result<void> removed;
    if (item.imagePath && !item.imagePath->isEmpty()) {
        removed = m_store.removeFileIfExists(m_store.assetFileURL(item.imagePath));
        if (removed)
            removed = m_store.removeFileIfExists(m_store.assetFileURL(item.thumbnailPath));
    }
    if (removed && item.textPath)
        removed = m_store.removeFileIfExists(m_store.assetFileURL(item.textPath));
    if (!removed)
        qCWarning(lcModel) << "an unstored copy's files stay behind:" << removed.error().description();
}

std::optional<QString> ClipboardCapture::sourceApplication() const
{
    // The active window's application made the copy only when the copying process is
    // that window's; a copy made on the command line (xclip, scrot) belongs to the
    // program that made it, or to the terminal of the shell it was typed in.
    const std::optional<CopyingProgram> program = m_pasteboard.copyingProgram();
    if (!program)
        return m_workspace.frontmostApplicationId();
    if (m_workspace.frontmostProcessId() == program->processId) {
        if (std::optional<QString> application = m_workspace.frontmostApplicationId())
            return application;
    }
    return program->name;
}

QString ClipboardCapture::lastHashComponent(const QString &dedupedValue) const
{
    return m_settings.deduplicateEntries() ? dedupedValue : newItemID();
}

std::optional<QString> ClipboardCapture::freshHashComponent() const
{
    return m_settings.deduplicateEntries() ? std::nullopt : std::optional(newItemID());
}

std::optional<ClipboardCapture::Snapshot> ClipboardCapture::readSnapshot()
{
    // A password manager's secret is never stored, not even for a moment.
    if (m_pasteboard.isConcealed())
        return std::nullopt;
    // What is read here is all the capture needs: the back end need not keep its copy.
    const auto release = qScopeGuard([this] { m_pasteboard.releaseContent(); });

    ClipboardItem item;
    item.id = newItemID();
    item.sourceApp = sourceApplication();
    item.createdAt = wholeSecondsSince1970(m_clock.now());

    // What is read here is shared with the back end's copy, never converted here.
    if (QList<QUrl> urls = m_pasteboard.readFileURLs(); !urls.isEmpty()) {
        auto content = std::make_shared<CopiedContent>(CopiedContent{.item = std::move(item)});
        content->fileURLs = std::move(urls);
        content->filePreview = m_pasteboard.readFilePreview();
        return Snapshot{.content = std::move(content)};
    }
    if (CopiedImage image = m_pasteboard.readImage(); !image.isNull()) {
        auto content = std::make_shared<CopiedContent>(CopiedContent{.item = std::move(item)});
        content->image = std::move(image);
        return Snapshot{.content = std::move(content)};
    }

    std::optional<QString> string = m_pasteboard.readString();
    if (!string)
        return std::nullopt;
    if (string->size() > ClipboardStore::inlineTextLength) {
        auto content = std::make_shared<CopiedContent>(CopiedContent{.item = std::move(item)});
        content->text = std::move(string);
        return Snapshot{.content = std::move(content)};
    }
    QString failure;
    std::optional<ClipboardItem> text = makeTextItem(std::move(*string), std::move(item), lastHashComponent(QString()),
                                                     m_store, m_settings.maximumItemBytes(), &failure);
    if (!failure.isEmpty())
        fail(failure);
    return Snapshot{.item = std::move(text)};
}

std::optional<ClipboardItem> ClipboardCapture::makeTextItem(QString text, ClipboardItem item,
                                                            const QString &hashComponent, const ClipboardStore &store,
                                                            qint64 maximumBytes, QString *failure)
{
    // NUL characters are dropped: SQLite's text matching (LIKE, the trigram index)
    // stops at the first one, so the words after it could never be found.
    if (text.contains(QChar(u'\0')))
        text.remove(QChar(u'\0'));
    // Trimmed in place: a long text is not copied for it.
    qsizetype end = text.size();
    while (end > 0 && isTrimmedAtTheEnds(text[end - 1]))
        --end;
    qsizetype begin = 0;
    while (begin < end && isTrimmedAtTheEnds(text[begin]))
        ++begin;
    text.truncate(end);
    text.remove(0, begin);
    if (text.isEmpty())
        return std::nullopt;

    const bool isLong = text.size() > ClipboardStore::inlineTextLength;
    if (isLong) {
        qint64 bytes = 0; // as UTF-8: a surrogate pair is four bytes, two per half
        for (const QChar c : std::as_const(text))
            bytes += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 || c.isSurrogate() ? 2 : 3;
        if (bytes > maximumBytes) {
            qCWarning(lcModel).nospace() << "a copied text of " << bytes / (1024 * 1024) << " MB is over the "
                                         << maximumBytes / (1024 * 1024)
                                         << " MB limit (settings.maximumItemSizeMB) and is not kept";
            return std::nullopt;
        }
    }
    item.type = classifyText(text);
    item.contentHash = makeContentHash(item, hashComponent, text);
    if (!isLong) {
        item.textContent = std::move(text);
        return item;
    }
    auto path = store.writeTextFile(item.id, text);
    if (!path) {
        *failure = tr("A long copied text could not be stored: %1").arg(path.error().description());
        return std::nullopt;
    }
    item.textPath = *path;
    item.textContent = ClipboardStore::inlineTextStart(text);
    return item;
}

ClipboardCapture::Prepared ClipboardCapture::makeFileItem(QList<QUrl> urls, qsizetype count,
                                                          const std::optional<CopiedImage> &readyPreview,
                                                          ClipboardItem item, const ClipboardStore &store,
                                                          const std::optional<QString> &freshHash)
{
    Prepared prepared;
    item.type = ClipboardItemType::file;
    // A list of many thousand files keeps its first references; the text names as
    // many of them as fit a line of a few thousand characters, and the count of all.
    if (urls.size() > maximumFileReferences) {
        urls.resize(maximumFileReferences);
        urls.squeeze();
    }

    QStringList names;
    qsizetype namesLength = 0;
    std::optional<qint64> total;
    for (const QUrl &url : std::as_const(urls)) {
        if (namesLength < maximumFileNamesLength) {
            names << lastPathComponent(url);
            namesLength += names.last().size() + 2;
        }
        const QFileInfo info(url.toLocalFile());
        if (info.isFile())
            total = total.value_or(0) + info.size();
    }
    QString text = names.join(QStringLiteral(", "));
    if (const qsizetype unnamed = count - names.size(); unnamed > 0)
        text += tr(", and %1 more").arg(QLocale().toString(unnamed));
    item.textContent = std::move(text);
    item.sizeBytes = total;

    // Only the first reference that looks like an image is tried; folders never.
    QString previewHash;
    if (const std::optional<QUrl> candidate = previewCandidate(urls)) {
        const CopiedImage preview =
            convertedImage(readyPreview ? *readyPreview : prepareImageFile(candidate->toLocalFile()));
        if (!preview.isNull()) {
            // As for a copied image, the thumbnail is made once the row exists, and a
            // PNG is stored as it is, decoded only then.
            auto stored = storeImageFile(store, preview.png, item.id);
            if (stored) {
                item.width = preview.size.width();
                item.height = preview.size.height();
                item.imagePath = stored->locations.imagePath;
                item.thumbnailPath.reset();
                item.imageTextStatus = ClipboardImageTextStatus::pending;
                previewHash = stored->imageContentHash;
                prepared.pixels = preview.image;
            } else {
                // The files are kept without their preview.
                prepared.failure =
                    tr("The preview of copied files could not be stored: %1").arg(stored.error().description());
            }
        }
    }
    item.fileURLs = std::move(urls);
    // Two long lists that begin alike are told apart by their length.
    if (count > maximumFileReferences)
        previewHash += QStringLiteral("::%1").arg(count);
    item.contentHash = makeContentHash(item, freshHash.value_or(previewHash));
    prepared.item = std::move(item);
    return prepared;
}

ClipboardCapture::Prepared ClipboardCapture::makeImageItem(const CopiedImage &image, ClipboardItem item,
                                                           const ClipboardStore &store,
                                                           const std::optional<QString> &freshHash)
{
    // The row needs the PNG's file, its hash and its size; the thumbnail is made once
    // the row exists.
    Prepared prepared;
    item.type = ClipboardItemType::image;
    const QByteArray png = image.png.isEmpty() ? encodeLosslessPNG(image.image) : image.png;
    auto stored = storeImageFile(store, png, item.id);
    if (!stored) {
        // An image that cannot be stored is not captured at all.
        prepared.failure = tr("A copied image could not be stored: %1").arg(stored.error().description());
        return prepared;
    }
    item.width = image.size.width();
    item.height = image.size.height();
    item.sizeBytes = stored->imageData.size();
    item.imagePath = stored->locations.imagePath;
    item.thumbnailPath.reset();
    item.imageTextStatus = ClipboardImageTextStatus::pending;
    // Over the bytes stored: a PNG as it came, any other image as encodeLosslessPNG
    // encoded it.
    item.contentHash = makeContentHash(item, freshHash.value_or(stored->imageContentHash));
    prepared.item = std::move(item);
    prepared.pixels = image.image;
    return prepared;
}

void ClipboardCapture::finishImage(const ClipboardItem &item, QImage pixels)
{
    const std::optional<QUrl> imageFile = m_store.assetFileURL(item.imagePath);
    // The thumbnail is named after the image's file, which a revived row keeps.
    const QString baseName = QFileInfo(*item.imagePath).completeBaseName();
    auto locations = m_store.makeImageAssetLocations(baseName);
    if (!imageFile || !locations) {
        fail(tr("The thumbnail of a copied image could not be stored: %1")
                 .arg(locations ? QStringLiteral("its file is missing") : locations.error().description()));
        return;
    }
    FinishedImage job{.itemID = item.id,
                      .imagePath = *item.imagePath,
                      .thumbnailPath = locations->thumbnailPath,
                      .thumbnailURL = locations->thumbnailURL,
                      .isFilePreview = item.type == ClipboardItemType::file};
    ++m_finishing;
    startPoolTask(m_finishers, [this, job = std::move(job), pixels = std::move(pixels), file = *imageFile]() mutable {
        FinishedImage done = makeThumbnail(std::move(job), std::move(pixels), file);
        {
            const std::lock_guard lock(m_finishedLock);
            m_finished.append(std::move(done));
        }
        // The capture outlives its finishers (its destructor waits for them).
        QMetaObject::invokeMethod(this, &ClipboardCapture::applyFinishedImages, Qt::QueuedConnection);
    });
}

ClipboardCapture::FinishedImage ClipboardCapture::makeThumbnail(FinishedImage image, QImage pixels,
                                                                const QUrl &imageFile)
{
    const bool decoded = pixels.isNull();
    if (decoded) {
        QFile file(imageFile.toLocalFile());
        if (file.open(QIODevice::ReadOnly))
            pixels = decodeImage(file.readAll());
        if (pixels.isNull()) {
            // Whole chunks whose picture still cannot be decoded (its compressed data
            // is broken), or the item was deleted meanwhile and its file with it.
            image.outcome = file.exists() ? FinishedImage::Outcome::undecodable : FinishedImage::Outcome::gone;
            return image;
        }
    }
    if (auto written = writeThumbnail(pixels, image.thumbnailURL); !written) {
        image.outcome = FinishedImage::Outcome::unwritten;
        image.error = written.error().description();
    }
    if (decoded) {
        // A picture decoded here leaves its many megabytes in this thread's arena.
        pixels = QImage();
        ::malloc_trim(0);
    }
    return image;
}

void ClipboardCapture::applyFinishedImages()
{
    QList<FinishedImage> finished;
    {
        const std::lock_guard lock(m_finishedLock);
        finished.swap(m_finished);
    }
    for (const FinishedImage &image : std::as_const(finished)) {
        --m_finishing;
        switch (image.outcome) {
        case FinishedImage::Outcome::written: {
            // A row cleared, deleted or found again meanwhile takes no thumbnail.
            auto attached = m_store.attachThumbnail(image.itemID, image.imagePath, image.thumbnailPath);
            if (!attached)
                qCWarning(lcModel) << "an image's thumbnail could not be named in its row:"
                                   << attached.error().description();
            if (!attached || !*attached) {
                if (auto removed = m_store.removeFileIfExists(image.thumbnailURL); !removed)
                    qCWarning(lcModel) << "an unused thumbnail stays behind:" << removed.error().description();
                continue;
            }
            emit itemUpdated(image.itemID);
            break;
        }
        case FinishedImage::Outcome::gone: break;
        case FinishedImage::Outcome::unwritten:
            // The image is kept; its tile shows the image type's glyph.
            fail(tr("The thumbnail of a copied image could not be stored: %1").arg(image.error));
            break;
        case FinishedImage::Outcome::undecodable:
            if (image.isFilePreview) {
                // The files are kept; only their preview goes.
                auto detached = m_store.detachImage(image.itemID, image.imagePath);
                if (!detached)
                    qCWarning(lcModel) << "an undecodable preview could not be taken from its row:"
                                       << detached.error().description();
                if (!detached || !*detached)
                    break; // a row cleared or deleted meanwhile took its files with it
                if (auto removed = m_store.removeFileIfExists(m_store.assetFileURL(image.imagePath)); !removed)
                    qCWarning(lcModel) << "an undecodable preview stays behind:" << removed.error().description();
                qCWarning(lcModel) << "the preview of copied files could not be read and is not kept";
                emit itemUpdated(image.itemID);
                break;
            }
            // A PNG whose chunks are whole but whose picture cannot be decoded is no
            // image to keep: it goes as a deleted item goes.
            if (auto cleared = m_store.clearItem(image.itemID); !cleared)
                qCWarning(lcModel) << "an undecodable image could not be cleared:" << cleared.error().description();
            fail(tr("A copied image could not be read and is not kept."));
            emit itemUpdated(image.itemID);
            break;
        }
    }
}

} // namespace brisklet
