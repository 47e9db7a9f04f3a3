// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QString>

#include <optional>

namespace brisklet {

// The store's own failures, each with the readable description a caller would show.
class ClipboardStoreError {
public:
    enum class Case {
        invalidClipboardType,
        invalidImageTextStatus,
        itemNotFound,
        applicationSupportDirectoryUnavailable,
    };

    static ClipboardStoreError invalidClipboardType(QString rawValue);
    static ClipboardStoreError invalidImageTextStatus(QString rawValue);
    static ClipboardStoreError itemNotFound(QString id);
    static ClipboardStoreError applicationSupportDirectoryUnavailable();

    Case kind() const { return m_case; }
    // The unknown raw text or the missing id; empty for the payload-less case.
    const QString &payload() const { return m_payload; }
    QString description() const;

    bool operator==(const ClipboardStoreError &) const = default;

private:
    ClipboardStoreError(Case c, QString payload) : m_case(c), m_payload(std::move(payload)) {}

    Case m_case;
    QString m_payload;
};

// Any failure of a store operation: one of the store's own errors, an SQLite error,
// a file-system error or the JSON parser's error while reading stored file URLs.
struct StoreError {
    enum class Domain { store, sqlite, fileSystem, json };

    Domain domain;
    std::optional<ClipboardStoreError> storeError; // set for Domain::store
    int sqliteCode = 0;                            // set for Domain::sqlite
    QString message;                               // SQLite, file-system or parser message

    StoreError(ClipboardStoreError error) // NOLINT: a store error converts implicitly
        : domain(Domain::store)
        , storeError(std::move(error))
    {
    }
    static StoreError sqlite(int code, QString message);
    static StoreError fileSystem(QString message);
    static StoreError json(QString message);

    bool is(ClipboardStoreError::Case c) const { return storeError && storeError->kind() == c; }
    // Another connection holds the database's lock: the same operation may succeed later.
    bool isBusy() const;
    // The disk (or the user's quota) has no room for the write.
    bool isFull() const;
    QString description() const;

private:
    StoreError(Domain d, int code, QString msg) : domain(d), sqliteCode(code), message(std::move(msg)) {}
};

} // namespace brisklet
