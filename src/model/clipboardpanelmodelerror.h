// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QString>

namespace brisklet {

// Failures of the panel model's own work, with the description a caller would show.
enum class ClipboardPanelModelError { imageEncodingFailed, imageTextRecognitionFailed };

inline QString description(ClipboardPanelModelError error)
{
    switch (error) {
    case ClipboardPanelModelError::imageEncodingFailed:
        return QStringLiteral("The clipboard image could not be encoded.");
    case ClipboardPanelModelError::imageTextRecognitionFailed:
        return QStringLiteral("The clipboard image text could not be recognized.");
    }
    Q_UNREACHABLE();
}

} // namespace brisklet
