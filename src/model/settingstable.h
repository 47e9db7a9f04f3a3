// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QList>
#include <QString>

// Every stored setting, once, in the order the README lists them:
//   X(kind, name, key, fallback, bounds, where)
// kind: bool, choice (one of the bounds' comma-separated words), megabytes (a whole
// number in the bounds "low to high") or list (comma-separated names); name: the
// property of PanelSettings, which QML binds to and C++ reads; key: where the
// configuration file keeps it; fallback: the value when the file holds none or one that
// cannot be used, as the file writes it; bounds: "" when any value of the kind will do;
// where: where the user changes it. A bool or choice is written at every change; the
// others are read from the file only.
#define BRISKLET_SETTINGS(X)                                                                                           \
    X(bool, deduplicateEntries, "settings.deduplicateEntries", "true", "", "settings page")                            \
    X(choice, autoCleanupInterval, "settings.autoCleanupInterval", "never",                                            \
      "one_hour, one_day, one_week, one_month, never", "settings page")                                                \
    X(bool, showDockIcon, "settings.showDockIcon", "true", "", "settings page (Show in application menu)")             \
    X(bool, automaticallyChecksForUpdates, "settings.automaticallyChecksForUpdates", "false", "", "settings page")     \
    X(bool, usesTwoRowClipboardLayout, "settings.usesTwoRowClipboardLayout", "false", "",                              \
      "the row toggle of the panel")                                                                                   \
    X(megabytes, maximumItemSizeMB, "settings.maximumItemSizeMB", "64", "1 to 1048576", "configuration file")          \
    X(bool, keepClipboardAlive, "settings.keepClipboardAlive", "true", "", "configuration file")                       \
    X(list, ignoredApplications, "ignore/applications", "the password managers' programs", "", "configuration file")

namespace brisklet {

// One row of the table above.
struct SettingDeclaration {
    const char *name;
    const char *key;
    const char *type;
    const char *fallback;
    const char *bounds;
    const char *where;
};

// Every stored setting, in the table's order.
const QList<SettingDeclaration> &settingDeclarations();
// The table as the README shows it (Markdown).
QString settingsMarkdown();

} // namespace brisklet
