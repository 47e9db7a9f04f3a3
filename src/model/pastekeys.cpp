// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "model/pastekeys.h"

#include "model/modellogging.h"

#include <QKeySequence>
#include <QSettings>

namespace brisklet {

namespace {

constexpr QKeyCombination controlShiftV{Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_V};

// WM_CLASS classes, lower-cased.
constexpr const char *shiftInsertClasses[] = {"xterm", "uxterm", "urxvt", "rxvt", "urxvt-unicode"};
// All lower case: chordFor and the configuration entries lower-case a class before it reaches the
// table, so an entry with a capital here would never match.
constexpr const char *controlShiftVClasses[] = {
    // VTE terminals
    "gnome-terminal", "xfce4-terminal", "tilix", "terminator", "mate-terminal", "lxterminal", "guake", "sakura", "kgx",
    "io.elementary.terminal",
    // others with their own paste keystroke
    "konsole", "yakuake", "kitty", "alacritty", "foot", "footclient", "org.wezfurlong.wezterm", "qterminal",
    "st-256color", "terminology"};

} // namespace

PasteKeys::PasteKeys()
{
    for (const char *windowClass : shiftInsertClasses)
        m_chords.insert(QLatin1String(windowClass), primarySelectionChord);
    // Filled after the Shift+Insert list: QHash::insert replaces, so a class in both lists would
    // end up with Ctrl+Shift+V.
    for (const char *windowClass : controlShiftVClasses)
        m_chords.insert(QLatin1String(windowClass), controlShiftV);
}

// Delegating first puts the shipped table in place, so a configuration entry for the same class
// replaces the shipped one.
PasteKeys::PasteKeys(const QSettings &settings) : PasteKeys()
{
    // childKeys() needs a group: read the keys under the section's prefix instead, so
    // the settings stay untouched.
    const QString prefix = QLatin1String(settingsGroup) + QLatin1Char('/');
    // allKeys spans the whole file, so keys outside the section are skipped below.
    for (const QString &key : settings.allKeys()) {
        if (!key.startsWith(prefix))
            continue;
        const QString windowClass = key.mid(prefix.size());
        const QString value = settings.value(key).toString().trimmed();
        const QKeySequence sequence = QKeySequence::fromString(value, QKeySequence::PortableText);
        // Rejects an empty class, text that names no key, and a sequence of more than one step
        // such as "Ctrl+K, Ctrl+V", whose count is 2.
        if (windowClass.isEmpty() || sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown) {
            qCWarning(lcModel).noquote() << "[pasteKeys]" << windowClass << "names no keystroke:" << value;
            continue;
        }
        // Lower-cased, so "XTerm" overrides the shipped "xterm".
        m_chords.insert(windowClass.toLower(), sequence[0]);
    }
}

QKeyCombination PasteKeys::chordFor(const QString &windowClass) const
{
    return m_chords.value(windowClass.toLower(), defaultChord);
}

} // namespace brisklet
