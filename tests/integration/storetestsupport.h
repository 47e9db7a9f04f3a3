// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "store/clipboardstore.h"

#include <QTemporaryDir>
#include <QVariant>

#include <memory>

struct sqlite3;

namespace brisklet::test {

// A second, independent connection to a database file, for inspecting and crafting
// rows behind the store's back.
class RawDatabase {
public:
    explicit RawDatabase(const QString &path);
    ~RawDatabase();
    RawDatabase(const RawDatabase &) = delete;
    RawDatabase &operator=(const RawDatabase &) = delete;

    // Runs a script; fails the current test on an error.
    void exec(const QString &sql);
    // Every row of a query, each as a list of column values (NULL as an invalid QVariant).
    QList<QVariantList> rows(const QString &sql, const QVariantList &bindings = {});
    QVariantList column(const QString &sql, const QVariantList &bindings = {});
    QVariant scalar(const QString &sql, const QVariantList &bindings = {});

private:
    ::sqlite3 *m_db = nullptr;
};

// A store in a fresh temporary directory.
class StoreFixture {
public:
    StoreFixture();
    QString directory() const { return m_dir.path(); }
    QString databasePath() const { return m_dir.filePath("brisklet.sqlite"); }
    QUrl databaseURL() const { return QUrl::fromLocalFile(databasePath()); }
    ClipboardStore &store() { return *m_store; }
    // (Re)opens the store; fails the current test when opening fails.
    ClipboardStore &open(ClipboardStore::Clock clock = {});
    Result<std::unique_ptr<ClipboardStore>> tryOpen(ClipboardStore::Clock clock = {});
    void close() { m_store.reset(); }
    // Writes a small file at a path relative to the directory and returns that path.
    QString writeFile(const QString &relativePath, const QByteArray &content = "x");
    bool exists(const QString &relativePath) const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ClipboardStore> m_store;
};

ClipboardItem textItem(const QString &id, const QString &text, qint64 createdAt);
ClipboardItem imageItem(const QString &id, const QString &hash, qint64 createdAt);
QStringList ids(const QList<ClipboardItem> &items);

} // namespace brisklet::test
