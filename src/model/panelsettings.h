#pragma once

#include <QString>

#include <array>
#include <optional>

class QDateTime;
class QSettings;

namespace brisklet {

enum class ClipboardItemFilter { all, text, links, files, images, code };
inline constexpr std::array allClipboardItemFilters{
    ClipboardItemFilter::all,   ClipboardItemFilter::text,   ClipboardItemFilter::links,
    ClipboardItemFilter::files, ClipboardItemFilter::images, ClipboardItemFilter::code};

enum class AutoCleanupInterval { oneHour, oneDay, oneWeek, oneMonth, never };
inline constexpr std::array allAutoCleanupIntervals{
    AutoCleanupInterval::oneHour, AutoCleanupInterval::oneDay, AutoCleanupInterval::oneWeek,
    AutoCleanupInterval::oneMonth, AutoCleanupInterval::never};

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
} // namespace settingskeys

// A stored Bool, or `fallback` when the key is missing or holds anything else.
bool loadBool(const QSettings &settings, const char *key, bool fallback);
AutoCleanupInterval loadAutoCleanupInterval(const QSettings &settings);

} // namespace brisklet
