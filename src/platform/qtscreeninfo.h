// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/screeninfo.h"

namespace brisklet {

// The screens Qt knows, in device-independent pixels; the pointer from QCursor.
class QtScreenInfo final : public ScreenInfo {
public:
    std::optional<ScreenGeometry> screenAt(QPointF point) const override;
    std::optional<ScreenGeometry> primaryScreen() const override;
    QList<ScreenGeometry> screens() const override;
};

} // namespace brisklet
