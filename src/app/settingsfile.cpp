// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "app/settingsfile.h"

#include <QDir>

namespace brisklet {

// With BRISKLET_CONFIG_DIR unset or empty, QSettings picks its usual per-user INI location for an
// organization and application both named Brisklet.
std::unique_ptr<QSettings> openSettings()
{
    const QString directory = qEnvironmentVariable("BRISKLET_CONFIG_DIR");
    if (directory.isEmpty())
        return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Brisklet"),
                                           QStringLiteral("Brisklet"));
    // mkpath also makes missing parents; its result is not checked, so a directory that cannot be
    // made only shows when QSettings fails to write.
    QDir().mkpath(directory);
    return std::make_unique<QSettings>(directory + QStringLiteral("/Brisklet.conf"), QSettings::IniFormat);
}

} // namespace brisklet
