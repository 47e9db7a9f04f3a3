// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "applicationdirectory.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>

namespace brisklet {

namespace {

QStringList defaultDataDirectories()
{
    QStringList directories;
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (!QDir::isAbsolutePath(home))
        home = QDir::homePath() + QStringLiteral("/.local/share");
    directories << home;
    QString system = qEnvironmentVariable("XDG_DATA_DIRS");
    if (system.isEmpty())
        system = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString &dir : system.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        directories << dir;
    return directories;
}

struct DesktopEntry {
    QString name;
    QString windowClass;
};

// The [Desktop Entry] group's Name (in the user's language when given) and
// StartupWMClass.
DesktopEntry readEntry(const QString &path)
{
    QFile file(path);
    DesktopEntry entry;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entry;
    const QString locale = QLocale().name();                         // e.g. de_DE
    const QString language = locale.section(QLatin1Char('_'), 0, 0); // de
    QString localized;
    int localizedRank = 0;
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("Name"))
            entry.name = value;
        else if (key == QLatin1String("StartupWMClass"))
            entry.windowClass = value;
        else if (key == QStringLiteral("Name[%1]").arg(locale) && localizedRank < 2)
            localized = value, localizedRank = 2;
        else if (key == QStringLiteral("Name[%1]").arg(language) && localizedRank < 1)
            localized = value, localizedRank = 1;
    }
    if (!localized.isEmpty())
        entry.name = localized;
    return entry;
}

} // namespace

DesktopEntryDirectory::DesktopEntryDirectory(QStringList dataDirectories)
    : m_dataDirectories(dataDirectories.isEmpty() ? defaultDataDirectories() : std::move(dataDirectories))
{
}

void DesktopEntryDirectory::load() const
{
    m_loaded = true;
    for (const QString &dataDirectory : m_dataDirectories) {
        const QString root = dataDirectory + QStringLiteral("/applications");
        QDirIterator it(root, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The desktop-file id: the path below applications/ with '/' as '-'.
            QString id = QDir(root).relativeFilePath(path);
            id.chop(8);
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (m_namesById.contains(id))
                continue; // an earlier directory wins
            const DesktopEntry entry = readEntry(path);
            if (entry.name.isEmpty())
                continue;
            m_namesById.insert(id, entry.name);
            if (!entry.windowClass.isEmpty() && !m_namesByWindowClass.contains(entry.windowClass.toLower()))
                m_namesByWindowClass.insert(entry.windowClass.toLower(), entry.name);
        }
    }
}

std::optional<QString> DesktopEntryDirectory::displayName(const QString &applicationId) const
{
    if (!m_loaded)
        load();
    if (const auto it = m_namesById.constFind(applicationId); it != m_namesById.constEnd())
        return *it;
    if (const auto it = m_namesByWindowClass.constFind(applicationId.toLower()); it != m_namesByWindowClass.constEnd())
        return *it;
    return std::nullopt;
}

} // namespace brisklet
