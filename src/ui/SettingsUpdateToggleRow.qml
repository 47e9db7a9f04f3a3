// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
import QtQuick

// The automatic update checks: a switch row in the updates' blue, a little taller.
SettingsToggleRow {
    height: 94
    systemImage: "arrow.triangle.2.circlepath"
    symbolColor: Theme.updateBlue
    symbolSize: 19
    symbolWeight: Font.DemiBold
    titleWeight: Font.DemiBold
}
