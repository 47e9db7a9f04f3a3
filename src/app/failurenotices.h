// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

namespace brisklet {

// When a lasting failure to keep copies (a full disk fails every one) is told to the
// user: at its first occurrence, again when its cause changes, at most every
// repeatInterval while the same cause lasts, and once when copies are kept again.
class FailureNotices {
public:
    static constexpr std::chrono::minutes repeatInterval{10};

    // A copy could not be kept for `reason`: true when the user is to be told now.
    bool failed(const QString &reason, const QDateTime &now);
    // A copy was kept: true when a failure had been told, so its end is to be told too.
    bool succeeded();

private:
    std::optional<QString> m_reason; // the cause last told, while failures last
    std::optional<QDateTime> m_toldAt;
};

} // namespace brisklet
