// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "settingstable.h"

#include <array>
#include <optional>

class QDateTime;
// Only declared: PanelSettings takes and keeps a QSettings by reference, which needs no complete
// type here.
class QSettings;

namespace brisklet {

// Turned into text and back by rawValue and clipboardItemFilterFromRaw below.
enum class ClipboardItemFilter { all, text, links, files, images, code };
// Every enumerator in declaration order, for code that walks all filters; the list is spelled out
// by hand, so a new enumerator appears here only once it is added here too.
inline constexpr std::array allClipboardItemFilters{ClipboardItemFilter::all,    ClipboardItemFilter::text,
                                                    ClipboardItemFilter::links,  ClipboardItemFilter::files,
                                                    ClipboardItemFilter::images, ClipboardItemFilter::code};

// Ordered shortest first, with never last; the text conversions are the rawValue and
// autoCleanupIntervalFromRaw overloads below.
enum class AutoCleanupInterval { oneHour, oneDay, oneWeek, oneMonth, never };
// Every interval in declaration order, listed by hand like allClipboardItemFilters, so it must be
// kept in step with the enum.
inline constexpr std::array allAutoCleanupIntervals{AutoCleanupInterval::oneHour, AutoCleanupInterval::oneDay,
                                                    AutoCleanupInterval::oneWeek, AutoCleanupInterval::oneMonth,
                                                    AutoCleanupInterval::never};

// One overload per enum: a filter and an interval share the name rawValue, so a call picks its
// overload by the argument's type.
QString rawValue(ClipboardItemFilter filter);
QString rawValue(AutoCleanupInterval interval);
// Nullopt for a string that names no filter, which leaves the choice of a fallback to the caller.
std::optional<ClipboardItemFilter> clipboardItemFilterFromRaw(const QString &raw);
std::optional<AutoCleanupInterval> autoCleanupIntervalFromRaw(const QString &raw);

// The moment before which unpinned items are deleted: `now` less the interval in the
// local calendar (one month before 31 March is the last day of February); nullopt
// for `never`.
std::optional<QDateTime> autoCleanupCutoff(AutoCleanupInterval interval, const QDateTime &now);

// The members of one setting of the table, by kind. A bool or choice is a property QML
// can write, and every write that changes it is stored at once; a setting of the
// configuration file only is read once, at start.
#define BRISKLET_SETTING_MEMBERS_bool(name)                                                                            \
    Q_PROPERTY(bool name READ name WRITE set_##name NOTIFY name##Changed)                                              \
public:                                                                                                                \
    bool name() const                                                                                                  \
    {                                                                                                                  \
        return m_##name;                                                                                               \
    }                                                                                                                  \
    void set_##name(bool value)                                                                                        \
    {                                                                                                                  \
        write(m_##name, value, #name, &PanelSettings::name##Changed);                                                  \
    }                                                                                                                  \
    Q_SIGNAL void name##Changed();                                                                                     \
                                                                                                                       \
private:                                                                                                               \
    bool m_##name = false;
// A choice is held as its raw string, not as an enum, so QML binds to text; C++ that needs the
// enum converts the string, with a function such as clipboardItemFilterFromRaw.
#define BRISKLET_SETTING_MEMBERS_choice(name)                                                                          \
    Q_PROPERTY(QString name READ name WRITE set_##name NOTIFY name##Changed)                                           \
public:                                                                                                                \
    QString name() const                                                                                               \
    {                                                                                                                  \
        return m_##name;                                                                                               \
    }                                                                                                                  \
    /* A value the table does not list is ignored. */                                                                  \
    void set_##name(const QString &value)                                                                              \
    {                                                                                                                  \
        write(m_##name, value, #name, &PanelSettings::name##Changed);                                                  \
    }                                                                                                                  \
    Q_SIGNAL void name##Changed();                                                                                     \
                                                                                                                       \
private:                                                                                                               \
    QString m_##name;
// A size in megabytes, read once and then constant: the property has no setter and no change
// signal, so QML can only show it. maximumItemBytes scales it, so 50 gives 50 × 1024 × 1024 =
// 52,428,800 bytes; the product is a qint64, so sizes of 2048 and more, past an int's range, still
// come out right.
#define BRISKLET_SETTING_MEMBERS_megabytes(name)                                                                       \
    Q_PROPERTY(qint64 name READ name CONSTANT)                                                                         \
public:                                                                                                                \
    qint64 name() const                                                                                                \
    {                                                                                                                  \
        return m_##name;                                                                                               \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    qint64 m_##name = 0;
// A list is returned by const reference, so a reader uses the stored list itself; like a megabytes
// setting it is constant after start.
#define BRISKLET_SETTING_MEMBERS_list(name)                                                                            \
    Q_PROPERTY(QStringList name READ name CONSTANT)                                                                    \
public:                                                                                                                \
    const QStringList &name() const                                                                                    \
    {                                                                                                                  \
        return m_##name;                                                                                               \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    QStringList m_##name;
// BRISKLET_SETTINGS calls this once per table row with six columns; only kind and name shape the
// members here, and kind is pasted onto the macro's name, so a kind other than bool, choice,
// megabytes or list does not compile.
#define BRISKLET_SETTING_MEMBERS(kind, name, key, fallback, bounds, where) BRISKLET_SETTING_MEMBERS_##kind(name)

// The stored settings (settingstable.h): read once at start, a bool or choice written at
// every change. A value the file holds that cannot be used reads as the table's
// fallback. The settings page binds to this object; C++ reads it and listens to its
// signals. Main thread only.
class PanelSettings final : public QObject {
    Q_OBJECT
    BRISKLET_SETTINGS(BRISKLET_SETTING_MEMBERS)

public:
    // Reads the settings from `settings` and keeps a reference to it: the QSettings must outlive
    // this object, since each later bool or choice write goes to it.
    explicit PanelSettings(QSettings &settings, QObject *parent = nullptr);
    // No copies: the object holds a reference to one QSettings and, as a QObject, has an identity
    // that its signal connections rely on.
    PanelSettings(const PanelSettings &) = delete;
    PanelSettings &operator=(const PanelSettings &) = delete;

    // The interval as an enum, for C++ that needs one where the choice properties hold strings; it
    // is the type autoCleanupCutoff takes.
    AutoCleanupInterval cleanupInterval() const;
    // The largest copy kept, in bytes: one copy must not fill memory or the disk.
    qint64 maximumItemBytes() const { return maximumItemSizeMB() * 1024 * 1024; }

private:
    // Every bool and choice setter funnels here with its field, the new value, the property's name
    // made by #name and its change signal; write gets that name, not the row's key column.
    template <typename T> void write(T &field, const T &value, const char *name, void (PanelSettings::*changed)());

    // Not owned; see the constructor.
    QSettings &m_settings;
};

#undef BRISKLET_SETTING_MEMBERS
#undef BRISKLET_SETTING_MEMBERS_bool
#undef BRISKLET_SETTING_MEMBERS_choice
#undef BRISKLET_SETTING_MEMBERS_megabytes
#undef BRISKLET_SETTING_MEMBERS_list

} // namespace brisklet
