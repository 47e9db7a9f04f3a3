// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "clipboardstoreerror.h"

namespace brisklet {

// Each failure carries the raw text it could not accept as its payload, so description() can quote
// it back; operator== compares the case and that payload.
ClipboardStoreError ClipboardStoreError::invalidClipboardType(QString rawValue)
{
    return {Case::invalidClipboardType, std::move(rawValue)};
}

ClipboardStoreError ClipboardStoreError::invalidImageTextStatus(QString rawValue)
{
    return {Case::invalidImageTextStatus, std::move(rawValue)};
}

ClipboardStoreError ClipboardStoreError::itemNotFound(QString id)
{
    return {Case::itemNotFound, std::move(id)};
}

ClipboardStoreError ClipboardStoreError::applicationSupportDirectoryUnavailable()
{
    // No payload: payload() returns an empty string, and any two errors of this case compare
    // equal.
    return {Case::applicationSupportDirectoryUnavailable, {}};
}

QString ClipboardStoreError::description() const
{
    switch (m_case) {
    case Case::invalidClipboardType:
        return QStringLiteral("Unsupported clipboard item type '") + m_payload + QStringLiteral("'.");
    case Case::invalidImageTextStatus:
        return QStringLiteral("Unsupported image text recognition status '") + m_payload + QStringLiteral("'.");
    case Case::itemNotFound: return QStringLiteral("Clipboard item '") + m_payload + QStringLiteral("' was not found.");
    case Case::applicationSupportDirectoryUnavailable:
        return QStringLiteral("The Application Support directory could not be resolved.");
    }
    // Every enumerator returns inside the switch, so control only reaches here with a value
    // outside the enum.
    Q_UNREACHABLE();
}

StoreError StoreError::sqlite(int code, QString message)
{
    return {Domain::sqlite, code, std::move(message)};
}

StoreError StoreError::fileSystem(QString message)
{
    // File-system and JSON errors carry code 0. isBusy() and isFull() check the domain before the
    // code, so they stay false for these errors.
    return {Domain::fileSystem, 0, std::move(message)};
}

StoreError StoreError::json(QString message)
{
    return {Domain::json, 0, std::move(message)};
}

QString StoreError::description() const
{
    switch (domain) {
    // Only the converting constructor makes this domain, and it always sets storeError.
    case Domain::store: return storeError->description();
    // For example, code 19 with message "constraint failed" reads "SQLite error 19: constraint
    // failed".
    case Domain::sqlite: return QStringLiteral("SQLite error %1: %2").arg(sqliteCode).arg(message);
    case Domain::fileSystem:
    case Domain::json: return message;
    }
    Q_UNREACHABLE();
}

bool StoreError::isBusy() const
{
    constexpr int busy = 5;   // SQLITE_BUSY
    constexpr int locked = 6; // SQLITE_LOCKED
    // An extended result code keeps the primary code in its low byte, so masking lets extended
    // busy or locked codes match too. For example, 0x205 masks to 5.
    return domain == Domain::sqlite && ((sqliteCode & 0xff) == busy || (sqliteCode & 0xff) == locked);
}

bool StoreError::isFull() const
{
    constexpr int full = 13; // SQLITE_FULL
    return domain == Domain::sqlite && (sqliteCode & 0xff) == full;
}

} // namespace brisklet
