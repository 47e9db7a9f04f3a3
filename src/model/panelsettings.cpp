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
#define BRISKLET_SETTING_DECLARATION(kind, name, key, fallback, bounds, where)                                         \
    {#name, key, #kind, fallback, bounds, where},
    static const QList<SettingDeclaration> table{BRISKLET_SETTINGS(BRISKLET_SETTING_DECLARATION)};
#undef BRISKLET_SETTING_DECLARATION
    return table;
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

namespace {

const SettingDeclaration &declaration(const char *name)
{
    for (const SettingDeclaration &setting : settingDeclarations()) {
        if (qstrcmp(setting.name, name) == 0)
            return setting;
    }
    Q_UNREACHABLE();
}

QStringList words(const char *list)
{
    return QString::fromLatin1(list)
        .split(QLatin1Char(','), Qt::SkipEmptyParts)
        .replaceInStrings(QStringLiteral(" "), QString());
}

bool load_bool(const QSettings &settings, const SettingDeclaration &setting)
{
    const QVariant value = settings.value(QLatin1String(setting.key));
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // Text-based settings files keep a Bool as the word true or false.
    if (value.typeId() == QMetaType::QString) {
        if (value.toString() == QLatin1String("true"))
            return true;
        if (value.toString() == QLatin1String("false"))
            return false;
    }
    return qstrcmp(setting.fallback, "true") == 0;
}

QString load_choice(const QSettings &settings, const SettingDeclaration &setting)
{
    const QVariant value = settings.value(QLatin1String(setting.key));
    // Exact words only: "One_Day" is not one_day.
    if (value.typeId() == QMetaType::QString && words(setting.bounds).contains(value.toString()))
        return value.toString();
    return QLatin1String(setting.fallback);
}

qint64 load_megabytes(const QSettings &settings, const SettingDeclaration &setting)
{
    const QStringList bounds = QString::fromLatin1(setting.bounds).split(QStringLiteral(" to "));
    Q_ASSERT(bounds.size() == 2);
    const qint64 fallback = QByteArray(setting.fallback).toLongLong();
    const QVariant value = settings.value(QLatin1String(setting.key));
    bool ok = false;
    // Text-based settings files keep a number as its digits.
    const qint64 megabytes = value.isValid() ? value.toLongLong(&ok) : fallback;
    if (!ok || megabytes < bounds[0].toLongLong())
        return fallback;
    return std::min(megabytes, bounds[1].toLongLong());
}

QStringList load_list(const QSettings &settings, const SettingDeclaration &setting)
{
    const QVariant value = settings.value(QLatin1String(setting.key));
    if (!value.isValid()) {
        Q_ASSERT(qstrcmp(setting.name, "ignoredApplications") == 0); // the one list there is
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

bool accepts(const SettingDeclaration &, bool)
{
    return true;
}

bool accepts(const SettingDeclaration &setting, const QString &value)
{
    return words(setting.bounds).contains(value);
}

} // namespace

PanelSettings::PanelSettings(QSettings &settings, QObject *parent) : QObject(parent), m_settings(settings)
{
#define BRISKLET_SETTING_LOAD(kind, name, key, fallback, bounds, where)                                                \
    m_##name = load_##kind(settings, declaration(#name));
    BRISKLET_SETTINGS(BRISKLET_SETTING_LOAD)
#undef BRISKLET_SETTING_LOAD
}

AutoCleanupInterval PanelSettings::cleanupInterval() const
{
    return autoCleanupIntervalFromRaw(m_autoCleanupInterval).value_or(AutoCleanupInterval::never);
}

template <typename T>
void PanelSettings::write(T &field, const T &value, const char *name, void (PanelSettings::*changed)())
{
    const SettingDeclaration &setting = declaration(name);
    if (field == value || !accepts(setting, value))
        return;
    field = value;
    m_settings.setValue(QLatin1String(setting.key), value);
    emit(this->*changed)();
}

template void PanelSettings::write(bool &, const bool &, const char *, void (PanelSettings::*)());
template void PanelSettings::write(QString &, const QString &, const char *, void (PanelSettings::*)());

} // namespace brisklet
