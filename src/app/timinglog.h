// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

class QQuickWindow;

namespace brisklet {

// With "brisklet.timing" enabled, logs every frame `window` shows and every stretch of
// 4 ms or more the main thread spent away from its event loop (the longest one tells
// how long typing could have waited). Without it, nothing is connected or started.
void installTimingLog(QQuickWindow &window);

} // namespace brisklet
