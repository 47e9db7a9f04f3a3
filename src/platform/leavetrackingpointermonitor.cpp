// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "leavetrackingpointermonitor.h"

namespace brisklet {

QPointF LeaveTrackingPointerMonitor::pointerPosition() const
{
    const QPointF position = m_server.pointerPosition();
    if (m_frozenAt) {
        if (position == *m_frozenAt)
            return nowhere;
        m_frozenAt.reset(); // the server follows the pointer again
    }
    return position;
}

void LeaveTrackingPointerMonitor::pointerLeft(const QRectF &frame)
{
    // A position outside the window is a live one: the pointer left for another window
    // the server shows.
    const QPointF position = m_server.pointerPosition();
    if (frame.contains(position))
        m_frozenAt = position;
    else
        m_frozenAt.reset();
}

} // namespace brisklet
