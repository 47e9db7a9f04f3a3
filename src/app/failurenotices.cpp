// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "failurenotices.h"

namespace brisklet {

bool FailureNotices::failed(const QString &reason, const QDateTime &now)
{
    const bool sameCause = m_reason == reason;
    // A clock turned back counts as time gone by.
    const bool recent =
        m_toldAt && *m_toldAt <= now && m_toldAt->msecsTo(now) < std::chrono::milliseconds(repeatInterval).count();
    if (sameCause && recent)
        return false;
    m_reason = reason;
    m_toldAt = now;
    return true;
}

bool FailureNotices::succeeded()
{
    const bool told = m_reason.has_value();
    m_reason.reset();
    m_toldAt.reset();
    return told;
}

} // namespace brisklet
