// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "panelsettings.h"

#include "settingstable.h"

#include <QDateTime>

#include <QSettings>
#include <algorithm>

namespace brisklet {

namespace {

constexpr std::array filterNames{"all", "text", "links", "files", "images", "code"};
constexpr std::array intervalNames{"one_hour", "one_day", "one_week", "one_month", "never"};

template <typename Enum, typename Names> std::optional<Enum> fromRaw(const QString &raw, const Names &names)
{
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (raw == QLatin1String(names[i]))
            return static_cast<Enum>(i);
    }
    return std::nullopt;
}

const QStringList shippedIgnoredApplications{
    "keepassxc-cli", "keepassxc", "keepassx", "pass",      "passage", "gopass",    "rbw",    "rbw-agent", "bw", "op",
    "lpass",         "kpcli",     "passmenu", "rofi-pass", "qtpass",  "1password", "enpass", "bitwarden"};

} // namespace

const QList<SettingDeclaration> &settingDeclarations()
{
    using namespace settingskeys;
    static const QList<SettingDeclaration> table{
        {deduplicateEntries, "bool", "true", "", "settings page"},
        {autoCleanupInterval, "choice", "never", "one_hour, one_day, one_week, one_month, never", "settings page"},
        {showDockIcon, "bool", "true", "", "settings page (Show in application menu)"},
        {automaticallyChecksForUpdates, "bool", "false", "", "settings page"},
        {usesTwoRowClipboardLayout, "bool", "false", "", "the row toggle of the panel"},
        {maximumItemSizeMB, "megabytes", "64", "1 to 1048576", "configuration file"},
        {keepClipboardAlive, "bool", "true", "", "configuration file"},
        {ignoredApplications, "list", "the password managers' programs", "", "configuration file"},
    };
    return table;
}

bool declaredBool(const char *key)
{
    for (const SettingDeclaration &setting : settingDeclarations()) {
        if (qstrcmp(setting.key, key) == 0) {
            Q_ASSERT(qstrcmp(setting.type, "bool") == 0);
            return qstrcmp(setting.fallback, "true") == 0;
        }
    }
    Q_ASSERT_X(false, "declaredBool", key);
    return false;
}

QString settingsMarkdown()
{
    QString text = QStringLiteral("| Key | Type | Default | Values | Changed on |\n|---|---|---|---|---|\n");
    for (const SettingDeclaration &s : settingDeclarations()) {
        text += QStringLiteral("| `%1` | %2 | %3 | %4 | %5 |\n")
                    .arg(QLatin1String(s.key), QLatin1String(s.type), QLatin1String(s.fallback),
                         *s.bounds ? QLatin1String(s.bounds) : QLatin1String("any"), QLatin1String(s.where));
    }
    return text;
}

QString rawValue(ClipboardItemFilter filter)
{
    return QLatin1String(filterNames[std::size_t(filter)]);
}

QString rawValue(AutoCleanupInterval interval)
{
    return QLatin1String(intervalNames[std::size_t(interval)]);
}

std::optional<ClipboardItemFilter> clipboardItemFilterFromRaw(const QString &raw)
{
    return fromRaw<ClipboardItemFilter>(raw, filterNames);
}

std::optional<AutoCleanupInterval> autoCleanupIntervalFromRaw(const QString &raw)
{
    return fromRaw<AutoCleanupInterval>(raw, intervalNames);
}

std::optional<QDateTime> autoCleanupCutoff(AutoCleanupInterval interval, const QDateTime &now)
{
    const QDateTime local = now.toLocalTime();
    switch (interval) {
    case AutoCleanupInterval::oneHour: return local.addSecs(-3600);
    case AutoCleanupInterval::oneDay: return local.addDays(-1);
    case AutoCleanupInterval::oneWeek: return local.addDays(-7);
    case AutoCleanupInterval::oneMonth: return local.addMonths(-1); // clamps to the end of a shorter month
    case AutoCleanupInterval::never: return std::nullopt;
    }
    Q_UNREACHABLE();
}

bool loadBool(const QSettings &settings, const char *key, bool fallback)
{
    const QVariant value = settings.value(QLatin1String(key));
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // Text-based settings files keep a Bool as the word true or false.
    if (value.typeId() == QMetaType::QString) {
        if (value.toString() == QLatin1String("true"))
            return true;
        if (value.toString() == QLatin1String("false"))
            return false;
    }
    return fallback;
}

AutoCleanupInterval loadAutoCleanupInterval(const QSettings &settings)
{
    const QVariant value = settings.value(QLatin1String(settingskeys::autoCleanupInterval));
    if (value.typeId() != QMetaType::QString)
        return AutoCleanupInterval::never;
    return autoCleanupIntervalFromRaw(value.toString()).value_or(AutoCleanupInterval::never);
}

qint64 loadMaximumItemBytes(const QSettings &settings)
{
    constexpr qint64 megabyte = 1024 * 1024;
    constexpr qint64 fallback = 64;
    const QVariant value = settings.value(QLatin1String(settingskeys::maximumItemSizeMB));
    bool ok = false;
    // Text-based settings files keep a number as its digits.
    const qint64 megabytes = value.isValid() ? value.toLongLong(&ok) : fallback;
    if (!ok || megabytes < 1)
        return fallback * megabyte;
    return std::min(megabytes, qint64(1024 * 1024)) * megabyte;
}

QStringList loadIgnoredApplications(const QSettings &settings)
{
    const QVariant value = settings.value(QLatin1String(settingskeys::ignoredApplications));
    if (!value.isValid()) {
        return shippedIgnoredApplications;
    }
    // A list of one is read as a plain string.
    QStringList names;
    for (const QString &name : value.toStringList()) {
        if (!name.trimmed().isEmpty())
            names << name.trimmed();
    }
    return names;
}

PanelSettings::PanelSettings(QSettings &settings)
    : m_settings(settings)
    , m_deduplicateEntries(
          loadBool(settings, settingskeys::deduplicateEntries, declaredBool(settingskeys::deduplicateEntries)))
    , m_autoCleanupInterval(loadAutoCleanupInterval(settings))
    , m_automaticallyChecksForUpdates(loadBool(settings, settingskeys::automaticallyChecksForUpdates,
                                               declaredBool(settingskeys::automaticallyChecksForUpdates)))
    , m_usesTwoRowClipboardLayout(loadBool(settings, settingskeys::usesTwoRowClipboardLayout,
                                           declaredBool(settingskeys::usesTwoRowClipboardLayout)))
    , m_showDockIcon(loadBool(settings, settingskeys::showDockIcon, declaredBool(settingskeys::showDockIcon)))
    , m_maximumItemBytes(loadMaximumItemBytes(settings))
    , m_keepClipboardAlive(
          loadBool(settings, settingskeys::keepClipboardAlive, declaredBool(settingskeys::keepClipboardAlive)))
    , m_ignoredApplications(loadIgnoredApplications(settings))
{
}

template <typename T> bool PanelSettings::update(T &field, T value, const char *key, const QVariant &persisted)
{
    if (field == value)
        return false;
    field = value;
    m_settings.setValue(QLatin1String(key), persisted);
    return true;
}

bool PanelSettings::setDeduplicateEntries(bool on)
{
    return update(m_deduplicateEntries, on, settingskeys::deduplicateEntries, on);
}

bool PanelSettings::setAutoCleanupInterval(AutoCleanupInterval interval)
{
    return update(m_autoCleanupInterval, interval, settingskeys::autoCleanupInterval, rawValue(interval));
}

bool PanelSettings::setAutomaticallyChecksForUpdates(bool on)
{
    return update(m_automaticallyChecksForUpdates, on, settingskeys::automaticallyChecksForUpdates, on);
}

bool PanelSettings::setUsesTwoRowClipboardLayout(bool on)
{
    return update(m_usesTwoRowClipboardLayout, on, settingskeys::usesTwoRowClipboardLayout, on);
}

bool PanelSettings::setShowDockIcon(bool on)
{
    return update(m_showDockIcon, on, settingskeys::showDockIcon, on);
}

} // namespace brisklet
