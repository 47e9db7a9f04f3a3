// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QHash>
#include <QKeyCombination>
#include <QString>

class QSettings;

namespace brisklet {

// Which keystroke pastes in a window, by the window's class: Ctrl+V in most
// applications, Ctrl+Shift+V in terminals (where Ctrl+V is a control character),
// Shift+Insert in xterm and urxvt, which paste the primary selection with it. The
// configuration file's [pasteKeys] section adds classes or replaces shipped ones
// (`XTerm=Shift+Insert`).
class PasteKeys final {
public:
    static constexpr QKeyCombination defaultChord{Qt::ControlModifier, Qt::Key_V};
    static constexpr QKeyCombination primarySelectionChord{Qt::ShiftModifier, Qt::Key_Insert};
    static constexpr const char *settingsGroup = "pasteKeys";

    // The shipped table.
    PasteKeys();
    // The shipped table with the configuration file's entries over it; an entry that
    // names no keystroke is logged and ignored.
    explicit PasteKeys(const QSettings &settings);

    // The keystroke for a window of class `windowClass` (compared without regard to
    // case); Ctrl+V for a class not in the table or an unknown one (empty).
    QKeyCombination chordFor(const QString &windowClass) const;
    // Whether a paste with `chord` reads the primary selection instead of the clipboard.
    static bool readsPrimarySelection(QKeyCombination chord) { return chord == primarySelectionChord; }

private:
    QHash<QString, QKeyCombination> m_chords; // by lower-cased class
};

} // namespace brisklet
