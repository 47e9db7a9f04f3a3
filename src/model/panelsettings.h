// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <optional>

class QDateTime;
class QSettings;

namespace brisklet {

enum class ClipboardItemFilter { all, text, links, files, images, code };
inline constexpr std::array allClipboardItemFilters{ClipboardItemFilter::all,    ClipboardItemFilter::text,
                                                    ClipboardItemFilter::links,  ClipboardItemFilter::files,
                                                    ClipboardItemFilter::images, ClipboardItemFilter::code};

enum class AutoCleanupInterval { oneHour, oneDay, oneWeek, oneMonth, never };
inline constexpr std::array allAutoCleanupIntervals{AutoCleanupInterval::oneHour, AutoCleanupInterval::oneDay,
                                                    AutoCleanupInterval::oneWeek, AutoCleanupInterval::oneMonth,
                                                    AutoCleanupInterval::never};

QString rawValue(ClipboardItemFilter filter);
QString rawValue(AutoCleanupInterval interval);
std::optional<ClipboardItemFilter> clipboardItemFilterFromRaw(const QString &raw);
std::optional<AutoCleanupInterval> autoCleanupIntervalFromRaw(const QString &raw);

// The moment before which unpinned items are deleted: `now` less the interval in the
// local calendar (one month before 31 March is the last day of February); nullopt
// for `never`.
std::optional<QDateTime> autoCleanupCutoff(AutoCleanupInterval interval, const QDateTime &now);

// The persisted settings and their keys, defaults and loading rules.
namespace settingskeys {
inline constexpr const char *deduplicateEntries = "settings.deduplicateEntries";
inline constexpr const char *autoCleanupInterval = "settings.autoCleanupInterval";
inline constexpr const char *automaticallyChecksForUpdates = "settings.automaticallyChecksForUpdates";
inline constexpr const char *usesTwoRowClipboardLayout = "settings.usesTwoRowClipboardLayout";
inline constexpr const char *showDockIcon = "settings.showDockIcon";
// Not on the settings page: the configuration file only.
inline constexpr const char *maximumItemSizeMB = "settings.maximumItemSizeMB";
inline constexpr const char *keepClipboardAlive = "settings.keepClipboardAlive";
inline constexpr const char *ignoredApplications = "ignore/applications";
} // namespace settingskeys

// A stored Bool, or `fallback` when the key is missing or holds anything else.
bool loadBool(const QSettings &settings, const char *key, bool fallback);
AutoCleanupInterval loadAutoCleanupInterval(const QSettings &settings);
qint64 loadMaximumItemBytes(const QSettings &settings);
// The programs whose copies are never kept: the file's list when it has one (an empty
// one keeps everything), else the password managers that copy from the command line.
QStringList loadIgnoredApplications(const QSettings &settings);

// The five persisted settings: read once at start, written at every change. Each
// setter returns true when the value changed (and was written).
class PanelSettings final {
public:
    explicit PanelSettings(QSettings &settings);
    PanelSettings(const PanelSettings &) = delete;
    PanelSettings &operator=(const PanelSettings &) = delete;

    bool deduplicateEntries() const { return m_deduplicateEntries; }
    bool setDeduplicateEntries(bool on);
    AutoCleanupInterval autoCleanupInterval() const { return m_autoCleanupInterval; }
    bool setAutoCleanupInterval(AutoCleanupInterval interval);
    bool automaticallyChecksForUpdates() const { return m_automaticallyChecksForUpdates; }
    bool setAutomaticallyChecksForUpdates(bool on);
    bool usesTwoRowClipboardLayout() const { return m_usesTwoRowClipboardLayout; }
    bool setUsesTwoRowClipboardLayout(bool on);
    bool showDockIcon() const { return m_showDockIcon; }
    bool setShowDockIcon(bool on);
    // The largest copy kept, in bytes (the configuration file's megabytes, 64 by
    // default, at least 1): one copy must not fill memory or the disk.
    qint64 maximumItemBytes() const { return m_maximumItemBytes; }
    // Whether the last copy is served from the history once the application that
    // copied it exits (configuration file only).
    bool keepClipboardAlive() const { return m_keepClipboardAlive; }
    // Programs whose copies are secrets, never stored (configuration file only).
    const QStringList &ignoredApplications() const { return m_ignoredApplications; }

private:
    template <typename T> bool update(T &field, T value, const char *key, const QVariant &persisted);

    QSettings &m_settings;
    bool m_deduplicateEntries;
    AutoCleanupInterval m_autoCleanupInterval;
    bool m_automaticallyChecksForUpdates;
    bool m_usesTwoRowClipboardLayout;
    bool m_showDockIcon;
    qint64 m_maximumItemBytes;
    bool m_keepClipboardAlive;
    QStringList m_ignoredApplications;
};

} // namespace brisklet
