// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QSettings>

#include <memory>

namespace brisklet {

// The user's settings: $BRISKLET_CONFIG_DIR/Brisklet.conf when that is set, else
// ~/.config/Brisklet/Brisklet.conf.
std::unique_ptr<QSettings> openSettings();

} // namespace brisklet
