// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QList>
#include <QString>

namespace brisklet {

// One stored setting as the configuration file holds it: its key, the kind of value,
// the value it has when the file holds none or one that cannot be used, the values it
// may take, and where the user changes it. PanelSettings loads its defaults from here.
struct SettingDeclaration {
    const char *key;
    const char *type;     // "bool", "choice", "megabytes" or "list"
    const char *fallback; // as the configuration file writes it
    const char *bounds;   // "" when any value of the type will do
    const char *where;
};

// Every stored setting, in the order the README lists them.
const QList<SettingDeclaration> &settingDeclarations();
// The declared fallback of a "bool" setting.
bool declaredBool(const char *key);
// The table as the README shows it (Markdown).
QString settingsMarkdown();

} // namespace brisklet
