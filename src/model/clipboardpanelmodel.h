#pragma once

#include "platform/scheduler.h"
#include "store/clipboardstore.h"

#include <QObject>
#include <QSet>

#include <optional>

namespace brisklet {

class Pasteboard;
class Workspace;

// The observable model behind the panel: the history items it shows, the selection,
// and the capture of every clipboard change into the history.
class ClipboardPanelModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString selectedItemID READ selectedItemIDText NOTIFY selectedItemIDChanged)
    Q_PROPERTY(bool deduplicateEntries READ deduplicateEntries WRITE setDeduplicateEntries NOTIFY
                   deduplicateEntriesChanged)

public:
    static constexpr std::chrono::milliseconds pollInterval{600};
    static constexpr int listLimit = 100;

    // Loads the list, captures what is on the clipboard now, and starts polling.
    ClipboardPanelModel(ClipboardStore &store, Pasteboard &pasteboard, Workspace &workspace,
                        Scheduler &scheduler, Clock &clock, QObject *parent = nullptr);
    ~ClipboardPanelModel() override;

    const QList<ClipboardItem> &items() const { return m_items; }
    const std::optional<QString> &selectedItemID() const { return m_selectedItemID; }
    QString selectedItemIDText() const { return m_selectedItemID.value_or(QString()); }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    bool deduplicateEntries() const { return m_deduplicateEntries; }
    void setDeduplicateEntries(bool on);

    qint64 pasteboardChangeCount() const { return m_pasteboardChangeCount; }
    std::optional<qint64> ignoredPasteboardChangeCount() const { return m_ignoredPasteboardChangeCount; }
    // Our own write produced this change count: the poll that sees it captures nothing.
    void ignorePasteboardChange(qint64 changeCount) { m_ignoredPasteboardChangeCount = changeCount; }

    // Reloads the list (the search result, or the latest items) and keeps or moves
    // the selection, preferring `preferred` when it is listed.
    void refreshItems(const std::optional<QString> &preferred = std::nullopt);
    void reconcileSelection(const std::optional<QString> &preferred);

    void startPollTimer();
    void pollPasteboard();
    void capturePasteboard();
    // Reads the clipboard (file references, then an image, then text) and builds the
    // item to insert; nullopt when there is nothing to keep.
    std::optional<NewClipboardItem> makeNewClipboardItem();

signals:
    void itemsChanged();
    void selectedItemIDChanged();
    void searchTextChanged();
    void deduplicateEntriesChanged();
    // A capture stored (or found again) this item.
    void itemCaptured(const brisklet::ClipboardItem &item);

private:
    std::optional<NewClipboardItem> makeFileItem(const QList<QUrl> &urls, NewClipboardItem item);
    std::optional<NewClipboardItem> makeImageItem(const QImage &image, NewClipboardItem item);
    QString lastHashComponent(const QString &dedupedValue) const;
    void setSelectedItemID(const std::optional<QString> &id);

    ClipboardStore &m_store;
    Pasteboard &m_pasteboard;
    Workspace &m_workspace;
    Scheduler &m_scheduler;
    Clock &m_clock;

    QList<ClipboardItem> m_items;
    std::optional<QString> m_selectedItemID;
    QSet<QString> m_multiSelectedItemIDs;
    QString m_searchText;
    bool m_deduplicateEntries = true;

    qint64 m_pasteboardChangeCount = 0;
    std::optional<qint64> m_ignoredPasteboardChangeCount;
    ScheduledTask m_pollTask;
};

} // namespace brisklet
