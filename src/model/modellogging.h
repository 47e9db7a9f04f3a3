// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QLoggingCategory>

// The model's log category, "brisklet.model": warnings by default. Log lines name what
// failed and why, never clipboard content.
Q_DECLARE_LOGGING_CATEGORY(lcModel)
