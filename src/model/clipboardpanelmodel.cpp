#include "clipboardpanelmodel.h"

#include "model/contentclassification.h"
#include "platform/pasteboard.h"

#include <QPointer>

namespace brisklet {

ClipboardPanelModel::ClipboardPanelModel(ClipboardStore &store, Pasteboard &pasteboard,
                                         Workspace &workspace, Scheduler &scheduler, Clock &clock,
                                         QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_pasteboard(pasteboard)
    , m_workspace(workspace)
    , m_scheduler(scheduler)
    , m_clock(clock)
    , m_pasteboardChangeCount(pasteboard.changeCount())
{
    refreshItems();
    capturePasteboard();
    startPollTimer();
    // A fresh snapshot need not wait for the next tick.
    connect(&m_pasteboard, &Pasteboard::contentChanged, this, &ClipboardPanelModel::pollPasteboard);
}

ClipboardPanelModel::~ClipboardPanelModel()
{
    m_pollTask.cancel();
}

void ClipboardPanelModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    refreshItems();
}

void ClipboardPanelModel::setDeduplicateEntries(bool on)
{
    if (on == m_deduplicateEntries)
        return;
    m_deduplicateEntries = on;
    emit deduplicateEntriesChanged();
}

void ClipboardPanelModel::setSelectedItemID(const std::optional<QString> &id)
{
    if (id == m_selectedItemID)
        return;
    m_selectedItemID = id;
    emit selectedItemIDChanged();
}

void ClipboardPanelModel::refreshItems(const std::optional<QString> &preferred)
{
    auto result = trimmedWhitespaceAndNewlines(m_searchText).isEmpty()
                      ? m_store.recentItems(listLimit)
                      : m_store.searchItems(m_searchText, listLimit);
    if (!result)
        return; // the list stays as it was
    if (*result != m_items) {
        m_items = std::move(result).value();
        emit itemsChanged();
    }
    reconcileSelection(preferred);
}

void ClipboardPanelModel::reconcileSelection(const std::optional<QString> &preferred)
{
    QSet<QString> listed;
    for (const ClipboardItem &item : std::as_const(m_items))
        listed.insert(item.id);
    m_multiSelectedItemIDs.intersect(listed);
    if (preferred && listed.contains(*preferred))
        setSelectedItemID(preferred);
    else if (!m_selectedItemID || !listed.contains(*m_selectedItemID))
        setSelectedItemID(m_items.isEmpty() ? std::nullopt : std::optional(m_items.first().id));
}

void ClipboardPanelModel::startPollTimer()
{
    m_pollTask.cancel();
    m_pollTask = m_scheduler.after(pollInterval, [self = QPointer(this)] {
        if (!self)
            return;
        self->pollPasteboard();
        self->startPollTimer();
    });
}

void ClipboardPanelModel::pollPasteboard()
{
    const qint64 count = m_pasteboard.changeCount();
    if (count == m_pasteboardChangeCount)
        return;
    m_pasteboardChangeCount = count;
    if (m_ignoredPasteboardChangeCount == count) {
        m_ignoredPasteboardChangeCount.reset(); // the change our own write produced
        return;
    }
    capturePasteboard();
}

void ClipboardPanelModel::capturePasteboard()
{
    const std::optional<NewClipboardItem> item = makeNewClipboardItem();
    if (!item)
        return;
    auto inserted = m_store.insertItem(*item);
    if (!inserted) {
        // The files this capture wrote have no row: remove the image, then (if that
        // worked) the thumbnail.
        if (item->imagePath && !item->imagePath->isEmpty() &&
            m_store.removeFileIfExists(m_store.assetFileURL(item->imagePath)))
            (void)m_store.removeFileIfExists(m_store.assetFileURL(item->thumbnailPath));
        return;
    }
    refreshItems(inserted->id);
    emit itemCaptured(*inserted);
}

} // namespace brisklet
