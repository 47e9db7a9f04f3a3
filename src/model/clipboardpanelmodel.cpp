#include "clipboardpanelmodel.h"

#include "model/contentclassification.h"
#include "platform/input.h"
#include "platform/pasteboard.h"
#include "platform/workspace.h"

#include <QGuiApplication>
#include <QPointer>
#include <QSettings>

namespace brisklet {

namespace {

// The desktop's settings applications: coming back from one may mean input was allowed.
const QStringList settingsApplications{QStringLiteral("org.gnome.Settings"),
                                       QStringLiteral("gnome-control-center"),
                                       QStringLiteral("Gnome-control-center"),
                                       QStringLiteral("systemsettings"),
                                       QStringLiteral("org.kde.systemsettings"),
                                       QStringLiteral("xfce4-settings-manager")};
const QString ownApplicationId = QStringLiteral("com.quorvane.brisklet");

} // namespace

ClipboardPanelModel::ClipboardPanelModel(const PanelModelServices &services, QObject *parent)
    : QObject(parent)
    , m_store(services.store)
    , m_pasteboard(services.pasteboard)
    , m_workspace(services.workspace)
    , m_settings(services.settings)
    , m_scheduler(services.scheduler)
    , m_clock(services.clock)
    , m_inputSynthesizer(services.inputSynthesizer)
    , m_inputPermission(services.inputPermission)
    , m_imageTextRecognizer(services.imageTextRecognizer)
    , m_accessibilityAccessGranted(services.inputPermission.isGranted())
    , m_pasteboardChangeCount(services.pasteboard.changeCount())
{
    m_deduplicateEntries = loadBool(m_settings, settingskeys::deduplicateEntries, true);
    m_autoCleanupInterval = loadAutoCleanupInterval(m_settings);
    m_automaticallyChecksForUpdates = loadBool(m_settings, settingskeys::automaticallyChecksForUpdates, false);
    m_usesTwoRowClipboardLayout = loadBool(m_settings, settingskeys::usesTwoRowClipboardLayout, false);
    m_showDockIcon = loadBool(m_settings, settingskeys::showDockIcon, true);

    runAutoCleanup(m_clock.now());
    refreshItems();
    capturePasteboard();
    startPollTimer();
    // A fresh snapshot need not wait for the next tick.
    connect(&m_pasteboard, &Pasteboard::contentChanged, this, &ClipboardPanelModel::pollPasteboard);
    installActivationObservers();
}

ClipboardPanelModel::~ClipboardPanelModel()
{
    m_pollTask.cancel();
    m_accessibilityRefreshTask.cancel();
    cancelImageTextRecognitionTasks();
    m_workspace.setActivationHandler({});
}

// --- published fields ---------------------------------------------------------------

namespace {
template <typename T, typename Signal>
bool assign(ClipboardPanelModel *model, T &field, const T &value, Signal signal)
{
    if (field == value)
        return false;
    field = value;
    emit(model->*signal)();
    return true;
}
} // namespace

void ClipboardPanelModel::setShowingSettings(bool showing)
{
    assign(this, m_isShowingSettings, showing, &ClipboardPanelModel::isShowingSettingsChanged);
}

void ClipboardPanelModel::setSearchText(const QString &text)
{
    if (assign(this, m_searchText, text, &ClipboardPanelModel::searchTextChanged))
        refreshItems();
}

void ClipboardPanelModel::setActiveFilter(ClipboardItemFilter filter)
{
    if (assign(this, m_activeFilter, filter, &ClipboardPanelModel::activeFilterChanged))
        reconcileSelection(m_selectedItemID);
}

void ClipboardPanelModel::setActiveFilterRaw(const QString &raw)
{
    if (const auto filter = clipboardItemFilterFromRaw(raw))
        setActiveFilter(*filter);
}

void ClipboardPanelModel::setSelectedItemID(const std::optional<QString> &id)
{
    assign(this, m_selectedItemID, id, &ClipboardPanelModel::selectedItemIDChanged);
}

void ClipboardPanelModel::setSelectedItemIDBinding(const QString &id)
{
    setSelectedItemID(id.isEmpty() ? std::nullopt : std::optional(id));
}

void ClipboardPanelModel::setSelectionNavigationVersion(int version)
{
    assign(this, m_selectionNavigationVersion, version,
           &ClipboardPanelModel::selectionNavigationVersionChanged);
}

void ClipboardPanelModel::setMultiSelectActive(bool active)
{
    assign(this, m_isMultiSelectActive, active, &ClipboardPanelModel::isMultiSelectActiveChanged);
    if (!active)
        clearMultiSelection();
}

void ClipboardPanelModel::setMultiSelectedItemIDs(QSet<QString> ids)
{
    assign(this, m_multiSelectedItemIDs, ids, &ClipboardPanelModel::multiSelectedItemIDsChanged);
}

QStringList ClipboardPanelModel::multiSelectedItemIDList() const
{
    QStringList ids;
    for (const ClipboardItem &item : multiSelectedItems())
        ids << item.id;
    return ids;
}

void ClipboardPanelModel::setDidClearHistoryToEmpty(bool value)
{
    assign(this, m_didClearHistoryToEmpty, value, &ClipboardPanelModel::didClearHistoryToEmptyChanged);
}

void ClipboardPanelModel::setItems(QList<ClipboardItem> items)
{
    assign(this, m_items, items, &ClipboardPanelModel::itemsChanged);
}

// --- settings -----------------------------------------------------------------------

void ClipboardPanelModel::persist(const char *key, const QVariant &value)
{
    m_settings.setValue(QLatin1String(key), value);
}

void ClipboardPanelModel::setDeduplicateEntries(bool on)
{
    if (assign(this, m_deduplicateEntries, on, &ClipboardPanelModel::deduplicateEntriesChanged))
        persist(settingskeys::deduplicateEntries, on);
}

void ClipboardPanelModel::setAutoCleanupInterval(AutoCleanupInterval interval)
{
    if (!assign(this, m_autoCleanupInterval, interval, &ClipboardPanelModel::autoCleanupIntervalChanged))
        return;
    persist(settingskeys::autoCleanupInterval, rawValue(interval));
    runAutoCleanup(m_clock.now());
    refreshItems(m_selectedItemID);
}

void ClipboardPanelModel::setAutoCleanupIntervalRaw(const QString &raw)
{
    if (const auto interval = autoCleanupIntervalFromRaw(raw))
        setAutoCleanupInterval(*interval);
}

void ClipboardPanelModel::setAutomaticallyChecksForUpdates(bool on)
{
    if (assign(this, m_automaticallyChecksForUpdates, on,
               &ClipboardPanelModel::automaticallyChecksForUpdatesChanged))
        persist(settingskeys::automaticallyChecksForUpdates, on);
}

void ClipboardPanelModel::setUsesTwoRowClipboardLayout(bool on)
{
    if (assign(this, m_usesTwoRowClipboardLayout, on, &ClipboardPanelModel::usesTwoRowClipboardLayoutChanged))
        persist(settingskeys::usesTwoRowClipboardLayout, on);
}

void ClipboardPanelModel::setShowDockIcon(bool on)
{
    if (assign(this, m_showDockIcon, on, &ClipboardPanelModel::showDockIconChanged))
        persist(settingskeys::showDockIcon, on);
}

// --- list and selection ----------------------------------------------------------------

bool ClipboardPanelModel::admits(const ClipboardItem &item) const
{
    switch (m_activeFilter) {
    case ClipboardItemFilter::all: return true;
    case ClipboardItemFilter::text: return item.type == ClipboardItemType::text;
    case ClipboardItemFilter::links: return item.type == ClipboardItemType::url;
    case ClipboardItemFilter::files: return item.type == ClipboardItemType::file;
    case ClipboardItemFilter::images: return item.type == ClipboardItemType::image;
    case ClipboardItemFilter::code: return item.type == ClipboardItemType::code;
    }
    return false;
}

QList<ClipboardItem> ClipboardPanelModel::visibleItems() const
{
    QList<ClipboardItem> visible;
    for (const ClipboardItem &item : m_items) {
        if (admits(item))
            visible.append(item);
    }
    return visible;
}

std::optional<ClipboardItem> ClipboardPanelModel::selectedItem() const
{
    if (!m_selectedItemID)
        return std::nullopt;
    for (const ClipboardItem &item : m_items) {
        if (item.id == *m_selectedItemID && admits(item))
            return item;
    }
    return std::nullopt;
}

QList<ClipboardItem> ClipboardPanelModel::multiSelectedItems() const
{
    QList<ClipboardItem> chosen;
    for (const ClipboardItem &item : visibleItems()) {
        if (m_multiSelectedItemIDs.contains(item.id))
            chosen.append(item);
    }
    return chosen;
}

void ClipboardPanelModel::refreshItems(const std::optional<QString> &preferred)
{
    runAutoCleanup(m_clock.now());
    auto result = trimmedWhitespaceAndNewlines(m_searchText).isEmpty()
                      ? m_store.recentItems(listLimit)
                      : m_store.searchItems(m_searchText, listLimit);
    if (!result)
        return; // the list stays as it was
    setItems(std::move(result).value());
    if (!m_items.isEmpty())
        setDidClearHistoryToEmpty(false);
    reconcileSelection(preferred);
}

void ClipboardPanelModel::reconcileSelection(const std::optional<QString> &preferred)
{
    const QList<ClipboardItem> visible = visibleItems();
    QSet<QString> listed;
    for (const ClipboardItem &item : visible)
        listed.insert(item.id);
    setMultiSelectedItemIDs(QSet<QString>(m_multiSelectedItemIDs).intersect(listed));
    if (preferred && listed.contains(*preferred))
        setSelectedItemID(preferred);
    else if (!m_selectedItemID || !listed.contains(*m_selectedItemID))
        setSelectedItemID(visible.isEmpty() ? std::nullopt : std::optional(visible.first().id));
}

void ClipboardPanelModel::selectItem(const QString &id)
{
    if (m_selectedItemID == id)
        return;
    setDidClearHistoryToEmpty(false);
    setSelectedItemID(id);
}

void ClipboardPanelModel::moveSelection(int step)
{
    const QList<ClipboardItem> visible = visibleItems();
    if (visible.isEmpty())
        return;
    qsizetype target = 0;
    for (qsizetype i = 0; i < visible.size(); ++i) {
        if (visible[i].id == m_selectedItemID) {
            target = std::clamp<qsizetype>(i + step, 0, visible.size() - 1);
            break;
        }
    }
    selectItem(visible[target].id);
    setSelectionNavigationVersion(m_selectionNavigationVersion + 1);
}

void ClipboardPanelModel::toggleMultiSelection(const QString &id)
{
    const QList<ClipboardItem> visible = visibleItems();
    if (std::none_of(visible.begin(), visible.end(), [&](const ClipboardItem &i) { return i.id == id; }))
        return;
    QSet<QString> ids = m_multiSelectedItemIDs;
    if (!ids.remove(id))
        ids.insert(id);
    setMultiSelectedItemIDs(std::move(ids));
}

void ClipboardPanelModel::clearMultiSelection()
{
    setMultiSelectedItemIDs({});
}

void ClipboardPanelModel::togglePinForSelectedItem()
{
    const std::optional<ClipboardItem> item = selectedItem();
    if (!item)
        return;
    if (m_store.setItemPinned(item->id, !item->isPinned, m_clock.now()))
        refreshItems(item->id);
}

void ClipboardPanelModel::clearWith(bool keepingPinned)
{
    if (!m_store.clearItems(keepingPinned)) {
        setDidClearHistoryToEmpty(false);
        return;
    }
    refreshItems(keepingPinned ? m_selectedItemID : std::nullopt);
    setDidClearHistoryToEmpty(m_items.isEmpty());
}

void ClipboardPanelModel::clearHistory()
{
    clearWith(false);
}

void ClipboardPanelModel::clearUnpinnedHistory()
{
    clearWith(true);
}

void ClipboardPanelModel::runAutoCleanup(const QDateTime &now)
{
    if (const auto cutoff = autoCleanupCutoff(m_autoCleanupInterval, now))
        (void)m_store.deleteUnpinnedItems(wholeSecondsSince1970(*cutoff));
}

// --- polling ---------------------------------------------------------------------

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
    refreshAccessibilityAccess();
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
    startImageTextRecognitionIfNeeded(*inserted);
    emit itemCaptured(*inserted);
}

// --- synthetic input permission -----------------------------------------------------------

void ClipboardPanelModel::refreshAccessibilityAccess()
{
    assign(this, m_accessibilityAccessGranted, m_inputPermission.isGranted(),
           &ClipboardPanelModel::accessibilityAccessGrantedChanged);
}

void ClipboardPanelModel::startAccessibilityRefresh()
{
    m_accessibilityRefreshTask.cancel();
    // The first check runs at once; then one every 250 ms until allowed, 120 at most.
    auto check = std::make_shared<std::function<void(int)>>();
    *check = [self = QPointer(this), weakCheck = std::weak_ptr(check)](int attempt) {
        if (!self)
            return;
        self->refreshAccessibilityAccess();
        if (self->m_accessibilityAccessGranted || attempt + 1 >= accessRecheckAttempts)
            return;
        if (auto next = weakCheck.lock()) {
            self->m_accessibilityRefreshTask =
                self->m_scheduler.after(accessRecheckInterval, [next, attempt] { (*next)(attempt + 1); });
        }
    };
    m_accessibilityRefreshTask = m_scheduler.after(std::chrono::milliseconds(0), [check] { (*check)(0); });
}

void ClipboardPanelModel::openAccessibilitySettings()
{
    m_inputPermission.openSettings();
}

void ClipboardPanelModel::requestAccessibilityAccess()
{
    openAccessibilitySettings();
    refreshAccessibilityAccess();
    startAccessibilityRefresh();
}

void ClipboardPanelModel::installActivationObservers()
{
    m_workspace.setActivationHandler([self = QPointer(this)](const std::optional<QString> &id) {
        if (self)
            self->handleApplicationActivated(id);
    });
    // Without a GUI application (tests, tools) there is no application state to watch.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                handleApplicationBecameActive();
        });
    }
}

void ClipboardPanelModel::handleApplicationBecameActive()
{
    refreshAccessibilityAccess();
    startAccessibilityRefresh();
}

void ClipboardPanelModel::handleApplicationActivated(const std::optional<QString> &applicationId)
{
    if (applicationId && (*applicationId == ownApplicationId || settingsApplications.contains(*applicationId)))
        handleApplicationBecameActive();
}

} // namespace brisklet
