// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace brisklet {

// Human names of installed applications.
class ApplicationDirectory {
public:
    ApplicationDirectory() = default;
    virtual ~ApplicationDirectory() = default;
    ApplicationDirectory(const ApplicationDirectory &) = delete;
    ApplicationDirectory &operator=(const ApplicationDirectory &) = delete;

    // The display name of the application with this id; nullopt when none is known.
    virtual std::optional<QString> displayName(const QString &applicationId) const = 0;
};

// The desktop entries (*.desktop) of the XDG data directories, matched by desktop-file
// id or by StartupWMClass; read once, on first use.
class DesktopEntryDirectory final : public ApplicationDirectory {
public:
    // `dataDirectories` in priority order; empty: $XDG_DATA_HOME then $XDG_DATA_DIRS.
    explicit DesktopEntryDirectory(QStringList dataDirectories = {});
    std::optional<QString> displayName(const QString &applicationId) const override;

private:
    void load() const;

    QStringList m_dataDirectories;
    mutable bool m_loaded = false;
    mutable QHash<QString, QString> m_namesById;
    mutable QHash<QString, QString> m_namesByWindowClass; // lower-cased class
};

} // namespace brisklet
