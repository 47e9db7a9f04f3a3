// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "startatlogin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

namespace brisklet {

namespace {
// Becomes true once the entry was made by the first-launch default or the user chose; from then on
// applyFirstLaunchDefault leaves the entry alone.
constexpr const char *decidedKey = "settings.startAtLoginDecided";

// An Exec= argument: quoted, with the characters the desktop entry format escapes.
QString quotedArgument(QString argument)
{
    // Backslashes go first, each becoming four: once escaped for the quoted argument and once more
    // for the string value, and before the next step adds backslashes of its own that must not be
    // doubled again. Example: a$b is written as "a\\$b".
    argument.replace(QLatin1Char('\\'), QStringLiteral("\\\\\\\\"));
    for (const char *special : {"\"", "`", "$"})
        argument.replace(QLatin1String(special), QStringLiteral("\\\\") + QLatin1String(special));
    return QLatin1Char('"') + argument + QLatin1Char('"');
}
} // namespace

// An empty program, the default, means this executable's absolute path.
StartAtLogin::StartAtLogin(QString program)
    : m_program(program.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(program))
{
}

QString StartAtLogin::entryPath()
{
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset or relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask, and
    // ~/.config is used.
    if (!QDir::isAbsolutePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return configHome + QStringLiteral("/autostart/com.quorvane.brisklet.desktop");
}

bool StartAtLogin::isEnabled() const
{
    return QFileInfo(entryPath()).isFile();
}

bool StartAtLogin::setEnabled(bool enabled) const
{
    const QString path = entryPath();
    if (!enabled)
        return !QFileInfo::exists(path) || QFile::remove(path);
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    // QSaveFile writes aside and replaces the file only on commit, so a failed write leaves any
    // earlier entry as it was.
    QSaveFile entry(path);
    if (!entry.open(QIODevice::WriteOnly))
        return false;
    entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Brisklet\n"
                               "Comment=Clipboard history at the top of your screen\n"
                               "Exec=%1\nIcon=com.quorvane.brisklet\nTerminal=false\nNoDisplay=true\n"
                               "X-GNOME-Autostart-enabled=true\n")
                    .arg(quotedArgument(m_program))
                    .toUtf8());
    return entry.commit();
}

void StartAtLogin::applyFirstLaunchDefault(QSettings &settings) const
{
    if (settings.value(QLatin1String(decidedKey)).toBool())
        return;
    // The choice is marked as made only when the entry was written, so a failure is tried again at
    // the next launch.
    if (setEnabled(true))
        settings.setValue(QLatin1String(decidedKey), true);
}

bool StartAtLogin::choose(bool enabled, QSettings &settings) const
{
    // Nothing is remembered when the file system refused, so the setting and the entry stay in
    // agreement.
    if (!setEnabled(enabled))
        return false;
    settings.setValue(QLatin1String(decidedKey), true);
    return true;
}

} // namespace brisklet
