// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "storetestsupport.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sqlite3.h>

namespace brisklet::test {

RawDatabase::RawDatabase(const QString &path)
{
    if (sqlite3_open(path.toUtf8().constData(), &m_db) != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(path));
    // Another process (the program under test) may be in the middle of a write.
    sqlite3_busy_timeout(m_db, 5000);
}

RawDatabase::~RawDatabase()
{
    sqlite3_close(m_db);
}

void RawDatabase::exec(const QString &sql)
{
    char *message = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        QTest::qFail(message, __FILE__, __LINE__);
        sqlite3_free(message);
    }
}

QList<QVariantList> RawDatabase::rows(const QString &sql, const QVariantList &bindings)
{
    sqlite3_stmt *stmt = nullptr;
    QList<QVariantList> result;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        QTest::qFail(sqlite3_errmsg(m_db), __FILE__, __LINE__);
        return result;
    }
    for (int i = 0; i < bindings.size(); ++i) {
        const QVariant &v = bindings[i];
        if (!v.isValid())
            sqlite3_bind_null(stmt, i + 1);
        else if (v.typeId() == QMetaType::QString)
            sqlite3_bind_text(stmt, i + 1, v.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
        else
            sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QVariantList row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_NULL: row << QVariant(); break;
            case SQLITE_INTEGER: row << QVariant(qint64(sqlite3_column_int64(stmt, c))); break;
            default: row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)));
            }
        }
        result << row;
    }
    // A statement that fails part way must not read as an empty answer.
    if (rc != SQLITE_DONE)
        QTest::qFail(sqlite3_errmsg(m_db), __FILE__, __LINE__);
    sqlite3_finalize(stmt);
    return result;
}

QVariantList RawDatabase::column(const QString &sql, const QVariantList &bindings)
{
    QVariantList values;
    for (const QVariantList &row : rows(sql, bindings))
        values << row.value(0);
    return values;
}

QVariant RawDatabase::scalar(const QString &sql, const QVariantList &bindings)
{
    return column(sql, bindings).value(0);
}

StoreFixture::StoreFixture()
{
    if (!m_dir.isValid())
        qFatal("no temporary directory");
}

Result<std::unique_ptr<ClipboardStore>> StoreFixture::tryOpen(ClipboardStore::Clock clock)
{
    m_store.reset();
    return ClipboardStore::open(databaseURL(), std::move(clock));
}

ClipboardStore &StoreFixture::open(ClipboardStore::Clock clock)
{
    auto store = tryOpen(std::move(clock));
    if (!store)
        qFatal("store did not open: %s", qPrintable(store.error().description()));
    m_store = std::move(store).value();
    return *m_store;
}

QString StoreFixture::writeFile(const QString &relativePath, const QByteArray &content)
{
    const QString path = m_dir.filePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return relativePath;
}

bool StoreFixture::exists(const QString &relativePath) const
{
    return QFileInfo::exists(m_dir.filePath(relativePath));
}

ClipboardItem textItem(const QString &id, const QString &text, qint64 createdAt)
{
    ClipboardItem item;
    item.id = id;
    item.createdAt = createdAt;
    item.type = ClipboardItemType::text;
    item.textContent = text;
    item.contentHash = QStringLiteral("hash:") + text;
    return item;
}

ClipboardItem imageItem(const QString &id, const QString &hash, qint64 createdAt)
{
    ClipboardItem item;
    item.id = id;
    item.createdAt = createdAt;
    item.type = ClipboardItemType::image;
    item.width = 4;
    item.height = 3;
    item.sizeBytes = 100;
    item.imagePath = QStringLiteral("Images/%1.png").arg(id);
    item.thumbnailPath = QStringLiteral("Thumbnails/%1.jpg").arg(id);
    item.imageTextStatus = ClipboardImageTextStatus::pending;
    item.contentHash = hash;
    return item;
}

QStringList ids(const QList<ClipboardItem> &items)
{
    QStringList result;
    for (const ClipboardItem &item : items)
        result << item.id;
    return result;
}

} // namespace brisklet::test
