// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QLoggingCategory>

// The model's log category, "brisklet.model": warnings by default. Log lines name what
// failed and why, never clipboard content.
Q_DECLARE_LOGGING_CATEGORY(lcModel)

// "brisklet.timing", off by default (QT_LOGGING_RULES="brisklet.timing.debug=true"): a
// line, with the wall-clock milliseconds, when the search text changes, a list is
// applied, a frame is shown and the main thread was busy for 4 ms or more, for the
// search benchmark. Nothing of the clipboard's content is logged: texts by length.
Q_DECLARE_LOGGING_CATEGORY(lcTiming)
