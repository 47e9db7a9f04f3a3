#pragma once

#include "model/panelsettings.h"
#include "platform/scheduler.h"
#include "store/clipboardstore.h"

#include <QMimeData>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>

class QSettings;

namespace brisklet {

class ImageTextRecognizing;
class InputPermission;
class InputSynthesizer;
class Pasteboard;
class Workspace;

// One pasteboard write of a multi-item paste: a text, or file URLs.
struct ClipboardPasteBatch {
    std::variant<QString, QList<QUrl>> content;
    bool isText() const { return std::holds_alternative<QString>(content); }
    bool operator==(const ClipboardPasteBatch &) const = default;
};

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
};

// The observable model behind the panel: the history items it shows, search, filter,
// selection and multi-selection, the persisted settings, capture of every clipboard
// change, paste and copy-back, and whether synthetic input is allowed. Main thread only.
class ClipboardPanelModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isShowingSettings READ isShowingSettings WRITE setShowingSettings NOTIFY isShowingSettingsChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString activeFilter READ activeFilterRaw WRITE setActiveFilterRaw NOTIFY activeFilterChanged)
    Q_PROPERTY(QString selectedItemID READ selectedItemIDText WRITE setSelectedItemIDBinding NOTIFY selectedItemIDChanged)
    Q_PROPERTY(int selectionNavigationVersion READ selectionNavigationVersion WRITE setSelectionNavigationVersion NOTIFY selectionNavigationVersionChanged)
    Q_PROPERTY(bool isMultiSelectActive READ isMultiSelectActive WRITE setMultiSelectActive NOTIFY isMultiSelectActiveChanged)
    Q_PROPERTY(QStringList multiSelectedItemIDs READ multiSelectedItemIDList NOTIFY multiSelectedItemIDsChanged)
    Q_PROPERTY(bool didClearHistoryToEmpty READ didClearHistoryToEmpty NOTIFY didClearHistoryToEmptyChanged)
    Q_PROPERTY(bool accessibilityAccessGranted READ accessibilityAccessGranted NOTIFY accessibilityAccessGrantedChanged)
    Q_PROPERTY(bool deduplicateEntries READ deduplicateEntries WRITE setDeduplicateEntries NOTIFY deduplicateEntriesChanged)
    Q_PROPERTY(QString autoCleanupInterval READ autoCleanupIntervalRaw WRITE setAutoCleanupIntervalRaw NOTIFY autoCleanupIntervalChanged)
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates WRITE setAutomaticallyChecksForUpdates NOTIFY automaticallyChecksForUpdatesChanged)
    Q_PROPERTY(bool usesTwoRowClipboardLayout READ usesTwoRowClipboardLayout WRITE setUsesTwoRowClipboardLayout NOTIFY usesTwoRowClipboardLayoutChanged)
    Q_PROPERTY(bool showDockIcon READ showDockIcon WRITE setShowDockIcon NOTIFY showDockIconChanged)

public:
    static constexpr std::chrono::milliseconds pollInterval{600};
    static constexpr std::chrono::milliseconds accessRecheckInterval{250};
    static constexpr int accessRecheckAttempts = 120;
    static constexpr int listLimit = 100;

    // Loads the settings, ages out old items, loads the list, captures what is on the
    // clipboard now and starts polling.
    explicit ClipboardPanelModel(const PanelModelServices &services, QObject *parent = nullptr);
    ~ClipboardPanelModel() override;

    // --- state ------------------------------------------------------------------
    const QList<ClipboardItem> &items() const { return m_items; }
    QList<ClipboardItem> visibleItems() const;
    std::optional<ClipboardItem> selectedItem() const;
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
    bool accessibilityAccessGranted() const { return m_accessibilityAccessGranted; }

    bool deduplicateEntries() const { return m_deduplicateEntries; }
    void setDeduplicateEntries(bool on);
    AutoCleanupInterval autoCleanupInterval() const { return m_autoCleanupInterval; }
    void setAutoCleanupInterval(AutoCleanupInterval interval);
    bool automaticallyChecksForUpdates() const { return m_automaticallyChecksForUpdates; }
    void setAutomaticallyChecksForUpdates(bool on);
    bool usesTwoRowClipboardLayout() const { return m_usesTwoRowClipboardLayout; }
    void setUsesTwoRowClipboardLayout(bool on);
    bool showDockIcon() const { return m_showDockIcon; }
    void setShowDockIcon(bool on);

    // --- operations ----------------------------------------------------------------
    // Reloads the list (the search result, or the latest items) and keeps or moves
    // the selection, preferring `preferred` when it is listed.
    void refreshItems(const std::optional<QString> &preferred = std::nullopt);
    void reconcileSelection(const std::optional<QString> &preferred);
    Q_INVOKABLE void selectItem(const QString &id);
    Q_INVOKABLE void moveSelection(int step);
    Q_INVOKABLE void toggleMultiSelection(const QString &id);
    Q_INVOKABLE void clearMultiSelection();
    Q_INVOKABLE void togglePinForSelectedItem();
    Q_INVOKABLE void clearHistory();
    Q_INVOKABLE void clearUnpinnedHistory();
    void runAutoCleanup(const QDateTime &now);

    // --- capture -------------------------------------------------------------------
    qint64 pasteboardChangeCount() const { return m_pasteboardChangeCount; }
    std::optional<qint64> ignoredPasteboardChangeCount() const { return m_ignoredPasteboardChangeCount; }
    void startPollTimer();
    void pollPasteboard();
    void capturePasteboard();
    // Reads the clipboard (file references, then an image, then text) and builds the
    // item to insert; nullopt when there is nothing to keep.
    std::optional<NewClipboardItem> makeNewClipboardItem();

    // --- paste and copy-back ----------------------------------------------------------
    QList<ClipboardPasteBatch> &pendingPasteBatches() { return m_pendingPasteBatches; }
    // Writes the selected item to the clipboard; true when it was written.
    Q_INVOKABLE bool copySelectedItemToPasteboard();
    // Writes the first batch of the multi-selection and queues the rest; true when
    // the first batch was written.
    Q_INVOKABLE bool prepareMultiSelectionPaste();
    // Writes one batch as the clipboard's content and marks the change as ours.
    bool writePasteBatch(const ClipboardPasteBatch &batch);
    static QString combinedPasteText(const QList<ClipboardItem> &items);
    void postPasteKeystroke();
    std::optional<QUrl> imageFileURL(const ClipboardItem &item) const;
    std::optional<QUrl> thumbnailFileURL(const ClipboardItem &item) const;
    // What a tile dragged out of the panel carries; null when it carries nothing.
    std::unique_ptr<QMimeData> dragItemProvider(const ClipboardItem &item) const;

    // --- image text recognition --------------------------------------------------------
    // Recognises the text of the item's image unless that is done already; the result
    // is written to the item and the list refreshed.
    void startImageTextRecognitionIfNeeded(const ClipboardItem &item);
    // Recognitions not finished yet write nothing more (a failed one still writes
    // `failed`).
    void cancelImageTextRecognitionTasks();
    qsizetype imageTextRecognitionTaskCount() const { return m_imageTextRecognitionTasks.size(); }

    // --- synthetic input permission -------------------------------------------------------
    void refreshAccessibilityAccess();
    void startAccessibilityRefresh();
    Q_INVOKABLE void requestAccessibilityAccess();
    void openAccessibilitySettings();
    // Watches Brisklet and other applications coming to the front.
    void installActivationObservers();
    // Brisklet itself became the active application.
    void handleApplicationBecameActive();
    // Another application came to the front: a check burst when it is the desktop's
    // settings or Brisklet.
    void handleApplicationActivated(const std::optional<QString> &applicationId);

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
    void deduplicateEntriesChanged();
    void autoCleanupIntervalChanged();
    void automaticallyChecksForUpdatesChanged();
    void usesTwoRowClipboardLayoutChanged();
    void showDockIconChanged();
    // A capture stored (or found again) this item.
    void itemCaptured(const brisklet::ClipboardItem &item);

private:
    QString selectedItemIDText() const { return m_selectedItemID.value_or(QString()); }
    void setSelectedItemIDBinding(const QString &id);
    QStringList multiSelectedItemIDList() const;
    QString activeFilterRaw() const { return rawValue(m_activeFilter); }
    void setActiveFilterRaw(const QString &raw);
    QString autoCleanupIntervalRaw() const { return rawValue(m_autoCleanupInterval); }
    void setAutoCleanupIntervalRaw(const QString &raw);

    void setItems(QList<ClipboardItem> items);
    void setSelectedItemID(const std::optional<QString> &id);
    void setMultiSelectedItemIDs(QSet<QString> ids);
    void setDidClearHistoryToEmpty(bool value);
    void persist(const char *key, const QVariant &value);
    bool admits(const ClipboardItem &item) const;
    void markUsedAndRefresh(const QList<ClipboardItem> &items, const QString &preferred);
    void clearWith(bool keepingPinned);

    std::optional<NewClipboardItem> makeFileItem(const QList<QUrl> &urls, NewClipboardItem item);
    std::optional<NewClipboardItem> makeImageItem(const QImage &image, NewClipboardItem item);
    QString lastHashComponent(const QString &dedupedValue) const;
    void runImageTextRecognition(const ClipboardItem &item, const QUrl &imageFile,
                                 const std::shared_ptr<bool> &cancelled);
    void writeImageTextStatus(const ClipboardItem &item, ClipboardImageTextStatus status);
    void refreshAfterRecognition(const QString &itemID);

    ClipboardStore &m_store;
    Pasteboard &m_pasteboard;
    Workspace &m_workspace;
    QSettings &m_settings;
    Scheduler &m_scheduler;
    Clock &m_clock;
    InputSynthesizer &m_inputSynthesizer;
    InputPermission &m_inputPermission;
    ImageTextRecognizing &m_imageTextRecognizer;

    bool m_isShowingSettings = false;
    QString m_searchText;
    ClipboardItemFilter m_activeFilter = ClipboardItemFilter::all;
    QList<ClipboardItem> m_items;
    std::optional<QString> m_selectedItemID;
    int m_selectionNavigationVersion = 0;
    bool m_isMultiSelectActive = false;
    QSet<QString> m_multiSelectedItemIDs;
    bool m_didClearHistoryToEmpty = false;
    bool m_accessibilityAccessGranted = false;
    bool m_deduplicateEntries = true;
    AutoCleanupInterval m_autoCleanupInterval = AutoCleanupInterval::never;
    bool m_automaticallyChecksForUpdates = false;
    bool m_usesTwoRowClipboardLayout = false;
    bool m_showDockIcon = true;

    qint64 m_pasteboardChangeCount = 0;
    std::optional<qint64> m_ignoredPasteboardChangeCount;
    ScheduledTask m_pollTask;
    ScheduledTask m_accessibilityRefreshTask;
    QList<ClipboardPasteBatch> m_pendingPasteBatches;
    QList<std::shared_ptr<bool>> m_imageTextRecognitionTasks; // each task's cancellation flag
};

} // namespace brisklet
