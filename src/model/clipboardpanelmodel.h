// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "model/clipboardcapture.h"
#include "model/inputpermissiontracker.h"
#include "model/listloader.h"
#include "model/panelsettings.h"
#include "model/pastekeys.h"
#include "model/pastequeue.h"
#include "model/recognitionqueue.h"
#include "platform/scheduler.h"
#include "store/clipboardstore.h"

#include <QMimeData>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>

class QSettings;

namespace brisklet {

class ImageTextRecognizing;
class InputPermission;
class InputSynthesizer;
class Pasteboard;
class Workspace;

// What the model needs from the system, passed in by the composition root.
struct PanelModelServices {
    ClipboardStore &store;
    Pasteboard &pasteboard;
    Workspace &workspace;
    QSettings &settings;
    Scheduler &scheduler;
    Clock &clock;
    InputSynthesizer &inputSynthesizer;
    InputPermission &inputPermission;
    ImageTextRecognizing &imageTextRecognizer;
    ListLoading listLoading = ListLoading::onItsOwnThread;
};

// The observable model behind the panel, the one object the interface and the overlay
// talk to: the history items it shows, search, filter, selection and multi-selection.
// Settings, capture, paste, text recognition and input permission are parts of their
// own (PanelSettings, ClipboardCapture, PasteQueue, RecognitionQueue,
// InputPermissionTracker) that it owns and publishes. Main thread only.
class ClipboardPanelModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isShowingSettings READ isShowingSettings WRITE setShowingSettings NOTIFY isShowingSettingsChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString activeFilter READ activeFilterRaw WRITE setActiveFilterRaw NOTIFY activeFilterChanged)
    Q_PROPERTY(
        QString selectedItemID READ selectedItemIDText WRITE setSelectedItemIDBinding NOTIFY selectedItemIDChanged)
    Q_PROPERTY(int selectionNavigationVersion READ selectionNavigationVersion WRITE setSelectionNavigationVersion NOTIFY
                   selectionNavigationVersionChanged)
    Q_PROPERTY(
        bool isMultiSelectActive READ isMultiSelectActive WRITE setMultiSelectActive NOTIFY isMultiSelectActiveChanged)
    Q_PROPERTY(QStringList multiSelectedItemIDs READ multiSelectedItemIDList NOTIFY multiSelectedItemIDsChanged)
    Q_PROPERTY(bool didClearHistoryToEmpty READ didClearHistoryToEmpty NOTIFY didClearHistoryToEmptyChanged)
    Q_PROPERTY(bool accessibilityAccessGranted READ accessibilityAccessGranted NOTIFY accessibilityAccessGrantedChanged)
    // What the access card says is missing and where to allow it, for this desktop.
    Q_PROPERTY(QStringList accessGuidance READ accessGuidance NOTIFY accessibilityAccessGrantedChanged)
    // The stored settings, which the settings page and the row toggle change.
    Q_PROPERTY(brisklet::PanelSettings *settings READ settings CONSTANT)
    // The pin button's state: whether the selected item is pinned.
    Q_PROPERTY(bool selectedItemIsPinned READ selectedItemIsPinned NOTIFY selectedItemStateChanged)

public:
    static constexpr int listLimit = 100;
    // Recognitions a quit or crash interrupted are resumed at start, this many at most.
    static constexpr int resumedRecognitionLimit = 50;
    // Between two steps of a search-index refill the event loop runs for this long.
    static constexpr std::chrono::milliseconds searchRefillPause{10};
    // The age clean-up runs at start and then this often, whatever else happens.
    static constexpr std::chrono::milliseconds autoCleanupPeriod{std::chrono::hours(1)};

    // Loads the settings, ages out old items, loads the list, captures what is on the
    // clipboard now and starts polling.
    explicit ClipboardPanelModel(const PanelModelServices &services, QObject *parent = nullptr);
    ~ClipboardPanelModel() override;

    // --- state ------------------------------------------------------------------
    const QList<ClipboardItem> &items() const { return m_items; }
    QList<ClipboardItem> visibleItems() const;
    std::optional<ClipboardItem> selectedItem() const;
    bool selectedItemIsPinned() const
    {
        const std::optional<ClipboardItem> item = selectedItem();
        return item && item->isPinned;
    }
    QList<ClipboardItem> multiSelectedItems() const;

    bool isShowingSettings() const { return m_isShowingSettings; }
    void setShowingSettings(bool showing);
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    ClipboardItemFilter activeFilter() const { return m_activeFilter; }
    void setActiveFilter(ClipboardItemFilter filter);
    const std::optional<QString> &selectedItemID() const { return m_selectedItemID; }
    int selectionNavigationVersion() const { return m_selectionNavigationVersion; }
    void setSelectionNavigationVersion(int version);
    bool isMultiSelectActive() const { return m_isMultiSelectActive; }
    void setMultiSelectActive(bool active);
    const QSet<QString> &multiSelectedItemIDs() const { return m_multiSelectedItemIDs; }
    bool didClearHistoryToEmpty() const { return m_didClearHistoryToEmpty; }
    bool accessibilityAccessGranted() const { return m_permission.isGranted(); }
    QStringList accessGuidance() const { return m_permission.guidance(); }

    PanelSettings *settings() { return &m_settings; }
    const PanelSettings &settings() const { return m_settings; }

    // --- operations ----------------------------------------------------------------
    // Reloads the list (the search result, or the latest items) and keeps or moves
    // the selection, preferring `preferred` when it is listed. The list is read off
    // the main thread and applied when it arrives; a newer refresh supersedes one still
    // under way (a preferred selection carries over to it).
    void refreshItems(const std::optional<QString> &preferred = std::nullopt);
    // Whether a refresh has not been applied yet.
    bool isRefreshing() const { return m_loader->isLoading(); }
    ListLoader &listLoader() { return *m_loader; }
    // Gives back the pages SQLite keeps cached and the memory they held.
    void releaseReadPages();
    void reconcileSelection(const std::optional<QString> &preferred);
    Q_INVOKABLE void selectItem(const QString &id);
    Q_INVOKABLE void moveSelection(int step);
    Q_INVOKABLE void toggleMultiSelection(const QString &id);
    // Whether the item is in the multi-selection; a binding that calls it also reads
    // multiSelectedItemIDs, which tells it when to ask again.
    Q_INVOKABLE bool isMultiSelected(const QString &id) const { return m_multiSelectedItemIDs.contains(id); }
    // Moves the selection by `step` as moveSelection() does and multi-selects every
    // visible item from where the extension started to the new selection (Shift+arrow),
    // keeping what was multi-selected before it started.
    Q_INVOKABLE void extendSelection(int step);
    Q_INVOKABLE void clearMultiSelection();
    Q_INVOKABLE void togglePinForSelectedItem();
    Q_INVOKABLE void clearHistory();
    Q_INVOKABLE void clearUnpinnedHistory();
    // Takes one item out of the history as a clear does (its files and texts go); the
    // selection moves to the item after it, or before it when it was the last.
    Q_INVOKABLE void deleteItem(const QString &id);
    void runAutoCleanup(const QDateTime &now);

    // --- capture (ClipboardCapture) ---------------------------------------------------
    qint64 pasteboardChangeCount() const { return m_capture.changeCount(); }
    std::optional<qint64> ignoredPasteboardChangeCount() const { return m_capture.ignoredChangeCount(); }
    void pollPasteboard() { m_capture.poll(); }
    // A quit has begun (ClipboardCapture::beginQuit).
    void beginQuit(std::chrono::steady_clock::time_point deadline) { m_capture.beginQuit(deadline); }
    // Copies read but not stored yet (a long text being prepared, a locked history).
    qsizetype capturesWaiting() const { return m_capture.waitingCount(); }
    qsizetype capturesPreparing() const { return m_capture.preparingCount(); }
    qsizetype capturesQueued() const { return m_capture.queuedCount(); }
    qsizetype capturesFinishing() const { return m_capture.finishingCount(); }

    // --- paste and copy-back (PasteQueue) ------------------------------------------------
    // Writes the selected item to the clipboard; true when it was written.
    Q_INVOKABLE bool copySelectedItemToPasteboard();
    // Writes the first batch of the multi-selection and queues the rest; true when
    // the first batch was written.
    Q_INVOKABLE bool prepareMultiSelectionPaste();
    bool hasPendingPasteBatch() const { return m_paste.hasPendingBatch(); }
    const QList<ClipboardPasteBatch> &pendingPasteBatches() const { return m_paste.pendingBatches(); }
    // Writes the next queued batch as our own change; false when none is queued.
    bool writeNextPasteBatch() { return m_paste.writeNextBatch(); }
    void discardPendingPasteBatches() { m_paste.discardPending(); }
    // The paste keystroke of a window of class `targetClass` (PasteKeys; Ctrl+V for an
    // unknown one). For a target that pastes the primary selection, the clipboard's
    // content is offered there too.
    void postPasteKeystroke(const QString &targetClass = {});
    std::optional<QUrl> imageFileURL(const ClipboardItem &item) const;
    std::optional<QUrl> thumbnailFileURL(const ClipboardItem &item) const;
    // What a tile dragged out of the panel carries; null when it carries nothing.
    std::unique_ptr<QMimeData> dragItemProvider(const ClipboardItem &item) const;

    // --- image text recognition (RecognitionQueue) -----------------------------------------
    void startImageTextRecognitionIfNeeded(const ClipboardItem &item)
    {
        m_recognition.startIfNeeded(item, imageFileURL(item));
    }
    void cancelImageTextRecognitionTasks() { m_recognition.cancelAll(); }
    qsizetype imageTextRecognitionTaskCount() const { return m_recognition.taskCount(); }

    // --- synthetic input permission (InputPermissionTracker) --------------------------------
    void refreshAccessibilityAccess() { m_permission.refresh(); }
    void startAccessibilityRefresh() { m_permission.startRefreshBurst(); }
    Q_INVOKABLE void requestAccessibilityAccess() { m_permission.request(); }
    void openAccessibilitySettings() { m_permission.openSettings(); }
    void handleApplicationBecameActive() { m_permission.handleApplicationBecameActive(); }
    void handleApplicationActivated(const std::optional<QString> &applicationId)
    {
        m_permission.handleApplicationActivated(applicationId);
    }

signals:
    void itemsChanged();
    void isShowingSettingsChanged();
    void searchTextChanged();
    void activeFilterChanged();
    void selectedItemIDChanged();
    void selectionNavigationVersionChanged();
    void isMultiSelectActiveChanged();
    void multiSelectedItemIDsChanged();
    void didClearHistoryToEmptyChanged();
    void accessibilityAccessGrantedChanged();
    void selectedItemStateChanged();
    // A capture stored (or found again) this item.
    void itemCaptured(const brisklet::ClipboardItem &item);
    // A copy could not be kept (a full disk, a database that rejects writes).
    void captureFailed(const QString &reason);

private:
    QString selectedItemIDText() const { return m_selectedItemID.value_or(QString()); }
    void setSelectedItemIDBinding(const QString &id);
    QStringList multiSelectedItemIDList() const;
    QString activeFilterRaw() const { return rawValue(m_activeFilter); }
    void setActiveFilterRaw(const QString &raw);

    void setItems(QList<ClipboardItem> items);
    void applyList(Result<QList<ClipboardItem>> result);
    void scheduleAutoCleanup();
    void setSelectedItemID(const std::optional<QString> &id);
    void setMultiSelectedItemIDs(QSet<QString> ids);
    void setDidClearHistoryToEmpty(bool value);
    bool admits(const ClipboardItem &item) const;
    void markUsedAndRefresh(const QList<ClipboardItem> &items, const QString &preferred);
    void clearWith(bool keepingPinned);
    void handleCaptured(const ClipboardItem &item);
    void resumeInterruptedRecognitions();
    // Schedules the next step of a search-index refill the store has under way.
    void continueSearchRefill();

    ClipboardStore &m_store;
    Clock &m_clock;
    Scheduler &m_scheduler;
    ScheduledTask m_searchRefill;
    ScheduledTask m_autoCleanup;
    std::unique_ptr<ListLoader> m_loader;
    // What the refreshes not applied yet asked for: the selection to prefer, and
    // whether a clear waits to learn if it left the list empty.
    std::optional<QString> m_pendingPreferred;
    bool m_pendingClearCheck = false;
    InputSynthesizer &m_inputSynthesizer;
    Pasteboard &m_pasteboard;
    PasteKeys m_pasteKeys;
    PanelSettings m_settings;
    ClipboardCapture m_capture;
    PasteQueue m_paste;
    RecognitionQueue m_recognition;
    InputPermissionTracker m_permission;

    bool m_isShowingSettings = false;
    QString m_searchText;
    ClipboardItemFilter m_activeFilter = ClipboardItemFilter::all;
    QList<ClipboardItem> m_items;
    std::optional<QString> m_selectedItemID;
    int m_selectionNavigationVersion = 0;
    bool m_isMultiSelectActive = false;
    QSet<QString> m_multiSelectedItemIDs;
    // Where a Shift+arrow extension started, and what was multi-selected before it.
    std::optional<QString> m_extensionAnchorID;
    QSet<QString> m_extensionBase;
    bool m_didClearHistoryToEmpty = false;
};

} // namespace brisklet
