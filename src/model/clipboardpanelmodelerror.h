// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QString>

namespace brisklet {

// Failures of the panel model's own work, with the description a caller would show.
enum class ClipboardPanelModelError { imageEncodingFailed };

inline QString description(ClipboardPanelModelError error)
{
    switch (error) {
    case ClipboardPanelModelError::imageEncodingFailed:
        return QStringLiteral("The clipboard image could not be encoded.");
    }
    Q_UNREACHABLE();
}

} // namespace brisklet
