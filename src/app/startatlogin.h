// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QString>

class QSettings;

namespace brisklet {

// Starting Brisklet with the desktop session, through the user's XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/com.quorvane.brisklet.desktop). The entry starts the
// program collapsed, without opening the panel. The entry itself is the setting: a
// user who removes it with the desktop's own tools has turned it off.
class StartAtLogin {
public:
    // `program` is what the entry runs (by default this program's absolute path).
    explicit StartAtLogin(QString program = {});

    static QString entryPath();
    bool isEnabled() const;
    // Creates or removes the entry; false when the file system refused.
    bool setEnabled(bool enabled) const;
    // On the first launch, a clipboard history that does not start with the session
    // records nothing until it is started by hand: the entry is made once, and from
    // then on only the user's choice changes it. Marks the choice as made in `settings`.
    void applyFirstLaunchDefault(QSettings &settings) const;
    // The user chose (tray, command line): remembered, so no later launch overrides it.
    bool choose(bool enabled, QSettings &settings) const;

private:
    QString m_program;
};

} // namespace brisklet
